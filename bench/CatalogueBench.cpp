// The run catalogue at a lab's scale: 100,000 runs searched and paged as a table model asks, and
// a folder of result files read in.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/LargeCatalogue.h"
#include "catalogue/Catalogue.h"
#include "catalogue/RunFromFiles.h"
#include "catalogue/Sqlite.h"
#include "control/CatalogueFollowing.h"
#include "control/Session.h"
#include "process/RunEvents.h"

namespace {

// The large catalogue, opened once.
Catalogue& largeCatalogue() {
    static std::unique_ptr<Catalogue> catalogue = [] {
        CatalogueOpening opening = Catalogue::open(largeCataloguePath());
        if (!opening.Opened)
            throw std::runtime_error(opening.Problem);
        return std::move(opening.Opened);
    }();
    return *catalogue;
}

// "All C-V runs of heater H-17 above 150 °C", counted and its first page fetched.
RunQuery hotHeaterQuery() {
    RunQuery query;
    query.Kind = "cv";
    query.Text = "H-17";
    query.Figures = {{3, ">", 150.0}};
    return query;
}

void BM_CatalogueFilteredSearch(benchmark::State& state) {
    Catalogue& catalogue = largeCatalogue();
    const RunQuery query = hotHeaterQuery();
    int64_t found = 0;
    for (auto _ : state) {
        found = catalogue.count(query);
        benchmark::DoNotOptimize(catalogue.page(query, 0, 50));
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_CatalogueFilteredSearch)->Unit(benchmark::kMillisecond);

void BM_CatalogueFigureRange(benchmark::State& state) {
    Catalogue& catalogue = largeCatalogue();
    RunQuery query;
    query.Figures = {{0, ">", 0.0595}};
    query.SortColumn = "thermal_resistance";
    int64_t found = 0;
    for (auto _ : state) {
        found = catalogue.count(query);
        benchmark::DoNotOptimize(catalogue.page(query, 0, 50));
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_CatalogueFigureRange)->Unit(benchmark::kMillisecond);

// A table model's page of 100 rows, newest first, at the start and deep in the list.
void BM_CataloguePage(benchmark::State& state) {
    Catalogue& catalogue = largeCatalogue();
    const int64_t offset = state.range(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue.page({}, offset, 100));
}
BENCHMARK(BM_CataloguePage)->Arg(0)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_CatalogueCountAll(benchmark::State& state) {
    Catalogue& catalogue = largeCatalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue.count({}));
}
BENCHMARK(BM_CatalogueCountAll)->Unit(benchmark::kMillisecond);

// A folder of 1000 or 10,000 C-V record files of 20 rows without figures files (the figures
// computed from each file), read into a new catalogue.
void BM_CatalogueRescan(benchmark::State& state) {
    const auto files = static_cast<int>(state.range(0));
    ScratchFolder folder;
    for (int f = 0; f < files; ++f) {
        std::FILE* file =
            std::fopen((folder.Path + "record_" + std::to_string(f) + ".dat").c_str(), "wb");
        std::fputs("ISet\tUDc\tIDc\tRDc\tPLoad\tRAmb\tAlpha\tTempAmb\t\r\n", file);
        for (int i = 1; i <= 20; ++i) {
            const double power = 0.5 * i;
            std::fprintf(file, "%d\t1\t1\t%.4f\t%.3f\t100\t3.93\t20\t\r\n", i,
                         100.0 + 0.16 * power + 0.001 * (f % 7), power);
        }
        std::fclose(file);
    }
    int round = 0;
    for (auto _ : state) {
        CatalogueOpening opening =
            Catalogue::open(folder.Path + "runs" + std::to_string(round++) + ".sqlite");
        const Rescan done = rescanFolder(*opening.Opened, folder.Path, {});
        if (done.Added != static_cast<size_t>(files))
            state.SkipWithError("not every file was read in");
    }
    state.counters["files"] = files;
}
BENCHMARK(BM_CatalogueRescan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The delivery of an ambient run's end on the cycle's thread, with the catalogue's follower
// (range 1) or without (range 0), while another connection holds the catalogue's write lock:
// what a locked catalogue costs the cycle.
void BM_CatalogueRunEndOnTheCycle(benchmark::State& state) {
    ScratchFolder folder;
    const std::string path = folder.Path + "runs.sqlite";
    { const CatalogueOpening made = Catalogue::open(path); }
    catalogue::SqliteDatabase other(path, false);
    other.execute("BEGIN EXCLUSIVE");
    Session session;
    std::unique_ptr<CatalogueFollowing> following;
    if (state.range(0) != 0)
        following = std::make_unique<CatalogueFollowing>(session, path);
    for (auto _ : state) {
        announceRunStarted(RunKind::AmbientRes);
        announceRunEnded(RunKind::AmbientRes, RunEnd::Completed);
        session.publishNews();
    }
    if (following)
        state.counters["pending"] = static_cast<double>(following->pending());
    other.execute("COMMIT");
}
BENCHMARK(BM_CatalogueRunEndOnTheCycle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
