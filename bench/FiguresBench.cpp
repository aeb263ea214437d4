// The time to compute all heater figures of a run: a 400-point C-V run, a 100-point transient
// and a 20,000-point one, the most the Plot page fits of a result file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "figures/RunFigures.h"

namespace {

constexpr double kRAmb = 100.0;
constexpr double kAlpha = 3.93;
constexpr double kTempAmb = 25.0;

// A C-V record of points samples up to 1 W: 40 K/W with a little curvature, 0.02 Ohm of noise.
ResultTable cvRun(int points) {
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.02);
    ResultTable table;
    table.Names = {"ISet", "PLoad", "Resistance", "RAmb", "Alpha", "TempAmb"};
    table.Columns.assign(6, {});
    for (int i = 0; i < points; ++i) {
        const double power = 1000.0 * i / (points - 1);
        const double rise = 0.04 * power + 1e-6 * power * power;
        table.Columns[0].push_back(i);
        table.Columns[1].push_back(std::round(power));
        table.Columns[2].push_back(kRAmb * (1 + kAlpha / 1000 * rise) + noise(random));
        table.Columns[3].push_back(kRAmb);
        table.Columns[4].push_back(kAlpha);
        table.Columns[5].push_back(kTempAmb);
    }
    return table;
}

// A transient of samples 50 ms apart: 3.5 s towards 118 Ohm, 0.02 Ohm of noise; the time
// constant stays the same share of the span, so only the number of samples changes the work.
ResultTable transientRun(int samples = 100) {
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 0.02);
    ResultTable table;
    table.Names = {"Time", "RDc"};
    table.Columns.assign(2, {});
    const double step = 5.0 / samples;
    for (int i = 0; i < samples; ++i) {
        const double t = step * (i + 1);
        table.Columns[0].push_back(t);
        table.Columns[1].push_back(118 - 18 * std::exp(-t / 3.5) + noise(random));
    }
    return table;
}

void BM_FiguresOfCvRun400Points(benchmark::State& state) {
    const ResultTable table = cvRun(400);
    for (auto _ : state)
        benchmark::DoNotOptimize(currentVoltageFigures(table, {}, {}));
}
BENCHMARK(BM_FiguresOfCvRun400Points)->Unit(benchmark::kMillisecond);

void BM_FiguresOfTransient100Points(benchmark::State& state) {
    const ResultTable table = transientRun();
    const HeaterConstants constants{kRAmb, kAlpha, kTempAmb, {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(transientFigures(table, constants));
}
BENCHMARK(BM_FiguresOfTransient100Points)->Unit(benchmark::kMillisecond);

// The most samples the Plot page fits of a result file.
void BM_FiguresOfTransient20000Points(benchmark::State& state) {
    const ResultTable table = transientRun(20'000);
    const HeaterConstants constants{kRAmb, kAlpha, kTempAmb, {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(transientFigures(table, constants));
}
BENCHMARK(BM_FiguresOfTransient20000Points)->Unit(benchmark::kMillisecond);

}  // namespace
