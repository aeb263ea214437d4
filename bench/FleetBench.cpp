// What publishing to the fleet's broker costs the cycle's thread: a cycle's news delivered
// through a session with the fleet's publisher, while the broker cannot be reached.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "control/Session.h"
#include "fleet/FleetPublishing.h"
#include "platform/TickCount.h"

namespace {

uint32_t FakeNow = 0;
uint32_t fakeNow() {
    return FakeNow;
}

// The 34 variables of the default table, each changed every cycle: the most a cycle tells.
ValuesChanged everyValueChanged(float value) {
    ValuesChanged changed;
    for (int32_t i = 0; i < 34; ++i)
        changed.Values.push_back({i, "Variable" + std::to_string(i), value});
    return changed;
}

// Range 0: no publisher; 1: a publisher whose broker (port 1 of the loopback) refuses every
// connection, so the queue fills and drops. A values message goes out every tenth cycle (5 a
// second of 20 ms cycles).
void BM_FleetCycleNews(benchmark::State& state) {
    Session session;
    // After the session, which starts the records afresh with the system's clock.
    platform::TickSource = &fakeNow;
    // Something must listen for the session to deliver anything.
    const int listener = session.subscribe([](const SessionEvent&) {});
    std::unique_ptr<FleetPublishing> publishing;
    if (state.range(0) != 0) {
        FleetSettings settings;
        parseBrokerAddress("127.0.0.1:1", settings);
        publishing = std::make_unique<FleetPublishing>(session, settings, "bench", "0");
    }
    float value = 0;
    for (auto _ : state) {
        FakeNow += 20;
        session.tell(everyValueChanged(value += 1.0f));
        session.tell(CycleEnded{FakeNow, {}});
        session.publishNews();
    }
    if (publishing)
        state.counters["dropped"] = static_cast<double>(publishing->broker().Dropped);

    session.unsubscribe(listener);
    platform::TickSource = &platform::monotonicTickCount;
}
BENCHMARK(BM_FleetCycleNews)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
