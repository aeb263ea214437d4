// Reading result files, large and hostile, and thinning a long curve for drawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/ResultFiles.h"
#include "process/CurveThinning.h"
#include "process/ResultFileReader.h"

namespace {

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
