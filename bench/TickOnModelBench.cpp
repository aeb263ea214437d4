// What the link's share of a tick costs on the in-memory port with the USB adapter and the 16550
// timing models: the CPU time of pollDevice, and the drain waits on the model clock, which on a
// real adapter are wall time too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "bench/PtyPort.h"
#include "link/MemoryPort.h"
#include "link/PollDevice.h"
#include "link/PortTiming.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"

namespace {

using Duration = ModelClock::Duration;

constexpr Duration kTickPeriod = std::chrono::milliseconds(20);
// The adapter's frames run on its own clock: each tick starts a third of a millisecond later
// in the frame than the one before, so the ticks meet the frames at every phase.
constexpr Duration kPhaseWalk = std::chrono::microseconds(333);
constexpr int kLinesPerTick = 20;  // the full 115200-baud line rate, as in TickOnPortBench

double microsecondsOf(Duration total, int64_t ticks) {
    return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(ticks);
}

template <typename Timing>
void tickOnModel(benchmark::State& state, int linesPerTick) {
    CQuorinMetDevice device;
    BuildDefaultTable(device);
    // Polling as it runs all day: every variable in step, one query per tick.
    for (int32_t i = 0; i < device.Count; ++i)
        device.Items[i]->SyncCount = device.Items[i]->ChangeCount;
    ModelClock clock;
    Timing timing;
    MemoryPort port(clock, timing);
    const std::string lines = readBackLines(linesPerTick);
    Duration waited{0};
    Duration longestWait{0};
    Duration onTheWire{0};
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes += static_cast<int64_t>(port.takeSent().size());
        port.instrumentSends(lines);
        const Duration start = clock.now();
        // The model never sleeps, so the call's wall time is the time it computes.
        const auto began = std::chrono::steady_clock::now();
        pollDevice(device, port);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        waited += clock.now() - start;
        longestWait = std::max(longestWait, clock.now() - start);
        onTheWire += timing.lineIdleAt() - start;
        clock.advance(start + kTickPeriod + kPhaseWalk - clock.now());
    }
    const int64_t ticks = state.iterations();
    state.counters["wait_us"] = microsecondsOf(waited, ticks);
    state.counters["max_wait_us"] = microsecondsOf(longestWait, 1);
    state.counters["wire_us"] = microsecondsOf(onTheWire, ticks);
    state.counters["bytes/tick"] = static_cast<double>(bytes) / static_cast<double>(ticks);
    state.counters["lines/tick"] = linesPerTick;
}

void BM_TickIdleOnUsbAdapter(benchmark::State& state) {
    tickOnModel<UsbSerialTiming>(state, 0);
}
BENCHMARK(BM_TickIdleOnUsbAdapter)->UseManualTime();

void BM_TickAtFullLineRateOnUsbAdapter(benchmark::State& state) {
    tickOnModel<UsbSerialTiming>(state, kLinesPerTick);
}
BENCHMARK(BM_TickAtFullLineRateOnUsbAdapter)->UseManualTime();

void BM_TickIdleOn16550(benchmark::State& state) {
    tickOnModel<Uart16550Timing>(state, 0);
}
BENCHMARK(BM_TickIdleOn16550)->UseManualTime();

void BM_TickAtFullLineRateOn16550(benchmark::State& state) {
    tickOnModel<Uart16550Timing>(state, kLinesPerTick);
}
BENCHMARK(BM_TickAtFullLineRateOn16550)->UseManualTime();

}  // namespace
