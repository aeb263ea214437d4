// Speed of the polling engine's receive path: reply lines taken in against the default table,
// from memory and through a real port.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/PtyPort.h"
#include "control/Controller.h"
#include "link/PollDevice.h"
#include "link/comport.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"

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

constexpr int32_t kPortNo = 8;
// As many lines as the port's driver holds (4 KB) while nobody reads: one run takes them all.
constexpr int kLinesPerRun = 300;

// One run of the engine as the controller calls it: every line that has arrived on the port
// is read through the receive ring and evaluated, then one query goes out.
void BM_PollDeviceFromPort(benchmark::State& state) {
    PtyPort pty(kPortNo);
    int32_t portNo = kPortNo;
    comport port(portNo, kBaudRate, kByteSize, kNoParity, kOneStopBit);
    if (!port.present()) {
        state.SkipWithError("the port did not open");
        return;
    }
    CQuorinMetDevice device;
    BuildDefaultTable(device);
    for (int32_t i = 0; i < device.Count; ++i)
        device.Items[i]->SyncCount = device.Items[i]->ChangeCount;
    const std::string lines = readBackLines(kLinesPerRun);

    for (auto _ : state) {
        state.PauseTiming();
        pty.drainHostOutput();
        pty.feed(lines);
        state.ResumeTiming();
        pollDevice(device, port);
    }
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kLinesPerRun), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PollDeviceFromPort);

}  // namespace
