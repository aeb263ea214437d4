// What the log costs the 20 ms cycle: a tick at the full line rate with the log off, at info
// and at trace (every line formatted and queued), and one line handed to the log.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/TickOnPort.h"
#include "control/ProgramLog.h"
#include "control/Session.h"
#include "platform/Log.h"

namespace {

// A state folder of its own under /tmp, removed at the end.
class BenchStateFolder {
public:
    BenchStateFolder() {
        std::string pattern = "/tmp/quorinmet-bench-XXXXXX";
        Path = mkdtemp(pattern.data()) != nullptr ? pattern : "/tmp";
        setenv("XDG_STATE_HOME", Path.c_str(), 1);
    }
    ~BenchStateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string Path;
};

void BM_TickAtFullLineRateLogged(benchmark::State& state) {
    const BenchStateFolder folder;
    ProgramLog log("quorinmet-bench", static_cast<platform::LogLevel>(state.range(0)));
    if (!log.problem().empty())
        state.SkipWithError(log.problem().c_str());
    // The log follows a session as in the programs (at Off it does not subscribe).
    Session session;
    const ProgramLog::Following following(log, session);
    tickOnPort(state, kLinesPerTick);
}
BENCHMARK(BM_TickAtFullLineRateLogged)
    ->Arg(static_cast<int>(platform::LogLevel::Off))
    ->Arg(static_cast<int>(platform::LogLevel::Info))
    ->Arg(static_cast<int>(platform::LogLevel::Trace));

// One line handed to the log: the caller's whole cost (the write happens on the log's thread).
void BM_LogLine(benchmark::State& state) {
    const BenchStateFolder folder;
    const auto level = static_cast<platform::LogLevel>(state.range(0));
    platform::startLog(level, folder.Path + "/bench.log", "quorinmet-bench");
    const std::string line = "    1234.567 < RDc=1002  a received line of the usual length";
    for (auto _ : state)
        platform::writeLog(platform::LogLevel::Trace, line);
    platform::stopLog();
}
BENCHMARK(BM_LogLine)
    ->Arg(static_cast<int>(platform::LogLevel::Off))
    ->Arg(static_cast<int>(platform::LogLevel::Trace));

}  // namespace
