// The levelled log on spdlog: an asynchronous logger over the rotating LogFile.
#include "platform/Log.h"

#include <signal.h>
#include <spdlog/async.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/LogFile.h"

namespace platform {

LogLevel LogThreshold = LogLevel::Off;

namespace {

struct LevelName {
    LogLevel Level;
    const char* Word;
    spdlog::level::level_enum Spdlog;
};

constexpr std::array<LevelName, 6> kLevels = {{
    {LogLevel::Off, "off", spdlog::level::off},
    {LogLevel::Error, "error", spdlog::level::err},
    {LogLevel::Warning, "warning", spdlog::level::warn},
    {LogLevel::Info, "info", spdlog::level::info},
    {LogLevel::Debug, "debug", spdlog::level::debug},
    {LogLevel::Trace, "trace", spdlog::level::trace},
}};

// Lines waiting for the log's thread; beyond this the oldest is dropped rather than the cycle
// held. A second of the trace at the full line rate; spdlog builds every slot when the log
// opens, and 8192 of them cost the start some 6 ms.
constexpr size_t kQueuedLines = 1024;

spdlog::level::level_enum spdlogLevel(LogLevel level) {
    return kLevels[static_cast<size_t>(level)].Spdlog;
}

// The log's file as an spdlog sink; a write that fails is told once on stderr and the file
// takes nothing more.
class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    LogFileSink(LogFile file, std::string program)
        : File(std::move(file)), Program(std::move(program)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t line;
        formatter_->format(message, line);
        if (const std::string problem = File.append({line.data(), line.size()}); !problem.empty())
            std::fprintf(stderr, "%s: the log stops: %s\n", Program.c_str(), problem.c_str());
    }
    void flush_() override {}

private:
    LogFile File;
    std::string Program;
};

// The logger holds its pool weakly: the pool lives here, and its thread ends with it.
std::shared_ptr<spdlog::details::thread_pool> Pool;
std::shared_ptr<spdlog::async_logger> Logger;

}  // namespace

std::optional<LogLevel> logLevelNamed(std::string_view word) {
    for (const LevelName& level : kLevels)
        if (word == level.Word)
            return level.Level;
    return std::nullopt;
}

std::string logLevelProblem(std::string_view word) {
    if (logLevelNamed(word))
        return {};
    std::string words;
    for (size_t i = 0; i < kLevels.size(); ++i)
        words += std::string(i == 0                    ? ""
                             : i + 1 == kLevels.size() ? " or "
                                                       : ", ") +
                 kLevels[i].Word;
    return "\"" + std::string(word) + "\" is not a log level: use " + words;
}

void writeLog(LogLevel level, std::string_view text) {
    if (logs(level))
        Logger->log(spdlogLevel(level), text);
}

std::string startLog(LogLevel level, const std::string& path, const std::string& program) {
    stopLog();
    if (level == LogLevel::Off)
        return {};
    LogFile file(path);
    if (std::string problem = file.open(); !problem.empty())
        return problem;
    // The log's thread takes no signal: they stay with the threads that wait for them.
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    Pool = std::make_shared<spdlog::details::thread_pool>(kQueuedLines, 1);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    auto sink = std::make_shared<LogFileSink>(std::move(file), program);
    sink->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    Logger = std::make_shared<spdlog::async_logger>(program, std::move(sink), Pool,
                                                    spdlog::async_overflow_policy::overrun_oldest);
    Logger->set_level(spdlogLevel(level));
    LogThreshold = level;
    return {};
}

void stopLog() {
    LogThreshold = LogLevel::Off;
    if (!Logger)
        return;
    // The pool's thread writes out the queue before it ends.
    Logger.reset();
    Pool.reset();
}

}  // namespace platform
