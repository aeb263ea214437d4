// Cost of one controller tick over the default table on a pseudo-terminal port, idle (only the
// tick's own message goes out) and while the instrument fills the line at its full rate.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PtyPort.h"
#include "bench/TickOnPort.h"
#include "control/Controller.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"

namespace {

constexpr int32_t kPortNo = 9;

}  // namespace

void tickOnPort(benchmark::State& state, int linesPerTick) {
    PtyPort port(kPortNo);
    Settings = CQuorinMetSettings{};
    Settings.ComPortNo = kPortNo;
    Controller = CQuorinMetController{};
    Tick();
    const std::string lines = readBackLines(linesPerTick);
    for (auto _ : state) {
        state.PauseTiming();
        port.drainHostOutput();
        if (!lines.empty())
            port.feed(lines);
        // Keep the watchdog quiet so every tick is a full one.
        QuorinMetDevice.TxCount = 0;
        QuorinMetDevice.RxCount = 0;
        state.ResumeTiming();
        Tick();
    }
    if (Controller.OpenPortNo != kPortNo)
        state.SkipWithError("the port did not open");
    state.counters["lines/tick"] = linesPerTick;
}

namespace {

void BM_TickIdleOnPort(benchmark::State& state) {
    tickOnPort(state, 0);
}
BENCHMARK(BM_TickIdleOnPort);

void BM_TickAtFullLineRate(benchmark::State& state) {
    tickOnPort(state, kLinesPerTick);
}
BENCHMARK(BM_TickAtFullLineRate);

}  // namespace
