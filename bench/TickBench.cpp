// Cost of one controller tick over the default table with no port and no window.
#include <benchmark/benchmark.h>

#include "control/Controller.h"
#include "control/Session.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"

namespace {

void BM_HeadlessTick(benchmark::State& state) {
    Settings = CQuorinMetSettings{};
    Settings.ComPortNo = 0;  // no device: the port stays absent
    Controller = CQuorinMetController{};
    Tick();
    for (auto _ : state) {
        // Keep the watchdog quiet so every tick is a full one (poll, derive, processes, stamp).
        Controller.OpenPortNo = 1;
        Controller.LinkHoldOff = 0;
        QuorinMetDevice.TxCount = 0;
        QuorinMetDevice.RxCount = 0;
        Tick();
    }
    benchmark::DoNotOptimize(Controller.DateTimeStamp);
}
BENCHMARK(BM_HeadlessTick);

// The same tick in a session with one subscriber: the news looked at and delivered after it, with
// a value changed in every tick (the polling engine takes in a few each tick).
void BM_HeadlessTickWithSubscriber(benchmark::State& state) {
    Session session;
    Settings.ComPortNo = 0;
    int64_t events = 0;
    session.subscribe([&events](const SessionEvent&) { ++events; });
    session.tick();
    float current = 2.5f;
    for (auto _ : state) {
        Controller.OpenPortNo = 1;
        Controller.LinkHoldOff = 0;
        QuorinMetDevice.TxCount = 0;
        QuorinMetDevice.RxCount = 0;
        Variables.ISense.SetValue(current += 0.1f);
        session.tick();
    }
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_HeadlessTickWithSubscriber);

}  // namespace
