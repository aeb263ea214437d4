// Speed of the polling engine's receive path: reply lines taken in against the default table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/QuorinMetDevice.h"
#include "link/PollDevice.h"
#include "model/VariableTable.h"

namespace {

// One HI pass of replies and one LO reply, as the instrument sends them, plus a line that
// names no variable.
const char* const kReplyLines[] = {
    "HVSet =12000\r", "ISense =251\r", "VSense =4125\r", "VSat =1500\r", "IAc =2500\r",
    "VAc =1234\r",    "RDc =16432\r",  "RAc =16501\r",   "PLoad =103\r", "PSat =12\r",
    "Time =60500\r",  "ISet =250\r",   "OK\r",
};

void BM_ReceiveReplyLines(benchmark::State& state) {
    CQuorinMetDevice device;
    BuildDefaultTable(device);
    for (int32_t i = 0; i < device.Count; ++i)
        device.Items[i]->SyncCount = device.Items[i]->ChangeCount;
    std::string input;
    for (const char* line : kReplyLines)
        input += line;
    const int64_t linesPerRound = static_cast<int64_t>(std::size(kReplyLines));

    for (auto _ : state) {
        for (const char c : input)
            receiveChar(device, static_cast<uint8_t>(c));
        benchmark::DoNotOptimize(device.RxCount);
    }
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * linesPerRound), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveReplyLines);

}  // namespace
