// Cost of one controller tick over the default table with no port and no window.
#include <benchmark/benchmark.h>

#include "control/Controller.h"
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

}  // namespace
