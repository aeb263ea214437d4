// Reading result files, large and hostile, and thinning a long curve for drawing.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CNumeric.h"
#include "process/CurveThinning.h"
#include "process/ResultFileReader.h"

namespace {

// A file in a scratch folder, removed at the end of the program.
class ScratchFile {
public:
    ScratchFile(const std::string& name, const std::function<void(std::FILE*)>& write) {
        char folder[] = "/tmp/quorinmet-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        Folder = folder;
        Path = Folder + "/" + name;
        std::FILE* file = std::fopen(Path.c_str(), "wb");
        if (file == nullptr)
            throw std::runtime_error("cannot write " + Path);
        write(file);
        std::fclose(file);
    }
    ~ScratchFile() {
        unlink(Path.c_str());
        rmdir(Folder.c_str());
    }
    std::string Folder;
    std::string Path;
};

// A valid record file just under the 200 MB bound: five columns of three decimals. The value
// cap ends the reading after 2 million rows, the rest is reported.
const ScratchFile& largeValidFile() {
    static const ScratchFile file("large.dat", [](std::FILE* out) {
        std::fputs("Time\tISet\tISense\tVSense\tRDc\t\r\n", out);
        char line[128];
        uint64_t written = 0;
        for (uint64_t row = 0; written < kMaxResultFileBytes - sizeof line; ++row) {
            const int length =
                platform::formatC(line, sizeof line, "%.3f\t%.3f\t%.4f\t%.5f\t%.3f\t\r\n",
                                  row * 0.001, (row % 1000) * 0.025, (row % 1000) * 0.02503,
                                  (row % 1000) * 0.0025178, 100.0 + (row % 977) * 0.01);
            std::fwrite(line, 1, static_cast<size_t>(length), out);
            written += static_cast<uint64_t>(length);
        }
    });
    return file;
}

// 200,000 column names on the first line, 1.9 MB, and one row.
const ScratchFile& manyColumnsFile() {
    static const ScratchFile file("columns.dat", [](std::FILE* out) {
        for (int i = 0; i < 200'000; ++i)
            std::fprintf(out, "V%05d\t", i);
        std::fputs("\r\n", out);
        for (int i = 0; i < 200'000; ++i)
            std::fputs("1\t", out);
        std::fputs("\r\n", out);
    });
    return file;
}

// A header of 190 MB of one-letter names.
const ScratchFile& hugeHeaderFile() {
    static const ScratchFile file("header.dat", [](std::FILE* out) {
        const std::string block(1 << 20, '\0');
        std::string names;
        while (names.size() < (1 << 20))
            names += "a\t";
        for (int i = 0; i < 190; ++i)
            std::fwrite(names.data(), 1, 1 << 20, out);
        std::fputs("\r\n", out);
    });
    return file;
}

void readFile(benchmark::State& state, const ScratchFile& file) {
    size_t rows = 0;
    for (auto _ : state) {
        const ResultFileRead read = readResultFile(file.Path);
        rows = read.Table.rows();
        benchmark::DoNotOptimize(read.Problem.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ReadLargeValidFile(benchmark::State& state) {
    readFile(state, largeValidFile());
}
BENCHMARK(BM_ReadLargeValidFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadTwoHundredThousandColumns(benchmark::State& state) {
    readFile(state, manyColumnsFile());
}
BENCHMARK(BM_ReadTwoHundredThousandColumns)->Unit(benchmark::kMicrosecond);

void BM_ReadHugeHeader(benchmark::State& state) {
    readFile(state, hugeHeaderFile());
}
BENCHMARK(BM_ReadHugeHeader)->Unit(benchmark::kMicrosecond);

// Two million rows of a time series thinned to a plot 1000 pixels wide: the whole range and a
// zoom on a tenth of it.
void BM_ThinTwoMillionRows(benchmark::State& state) {
    constexpr size_t kRows = 2'000'000;
    std::vector<double> x(kRows);
    std::vector<double> y(kRows);
    for (size_t i = 0; i < kRows; ++i) {
        x[i] = static_cast<double>(i) * 0.001;
        y[i] = std::sin(static_cast<double>(i) * 1e-4) + static_cast<double>(i % 13) * 0.01;
    }
    const double high = x.back() / static_cast<double>(state.range(0));
    for (auto _ : state) {
        const CurvePoints points = thinCurve(x.data(), y.data(), kRows, 0.0, high, 1000);
        benchmark::DoNotOptimize(points.X.data());
    }
}
BENCHMARK(BM_ThinTwoMillionRows)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
