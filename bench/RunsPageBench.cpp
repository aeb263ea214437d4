// The Runs page on the catalogue of 100,000 runs: opened (the catalogue opened, the count and
// the first page asked, the table drawn), and the same after a click on an unindexed column's
// header; with the window's thread's own processor time in each. Runs offscreen unless a
// display is set.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>
#include <memory>

#include "bench/LargeCatalogue.h"
#include "ui/ErrorBox.h"
#include "ui/RunsPage.h"
#include "ui/RunsTableModel.h"

namespace {

// The page's room in the window at its designed size.
constexpr int kPageWidth = 513;
constexpr int kPageHeight = 625;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the event loop until the page's table holds what was asked, then draws the page.
void waitUntilShown(RunsPage& page) {
    while (!page.opened() || page.Model->asking() || page.Model->rowCount() == 0) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    page.grab();
}

// A new page shown on the catalogue: what the operator waits for on the first click on "Runs".
void BM_RunsPageOpen(benchmark::State& state) {
    const std::string& path = largeCataloguePath();
    double windowMs = 0;
    for (auto _ : state) {
        const double cpu = threadCpuMs();
        auto page = std::make_unique<RunsPage>();
        page->resize(kPageWidth, kPageHeight);
        page->setCatalogueFile(path);
        page->show();
        waitUntilShown(*page);
        windowMs += threadCpuMs() - cpu;
        state.PauseTiming();
        if (page->Model->total() != kLargeCatalogueRuns)
            state.SkipWithError("not every run was counted");
        page.reset();
        state.ResumeTiming();
    }
    state.counters["window_thread_ms"] =
        benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RunsPageOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on a column header to the table drawn in the new order: samples (no index, every
// row sorted) and the thermal resistance (indexed).
void BM_RunsPageSort(benchmark::State& state) {
    const char* const columns[] = {"samples", "thermal_resistance"};
    RunsPage page;
    page.resize(kPageWidth, kPageHeight);
    page.setCatalogueFile(largeCataloguePath());
    page.show();
    waitUntilShown(page);
    const int column = RunsTableModel::columnOf(columns[state.range(0)]);
    bool ascending = false;
    double windowMs = 0;
    for (auto _ : state) {
        const double cpu = threadCpuMs();
        ascending = !ascending;
        page.Table->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        waitUntilShown(page);
        windowMs += threadCpuMs() - cpu;
    }
    state.SetLabel(columns[state.range(0)]);
    state.counters["window_thread_ms"] =
        benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RunsPageSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    setErrorPresenter([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    // The catalogue is made before the first measurement, not within it.
    largeCataloguePath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
