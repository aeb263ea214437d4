// The program's levelled log: errors, the events an operator may ask about afterwards, and on
// request every line of the link, into a rotating file written off the caller's thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// From quiet to talkative; each level takes the ones before it.
enum class LogLevel { Off, Error, Warning, Info, Debug, Trace };

// The level a word names ("off", "error", "warning", "info", "debug", "trace"), or none.
std::optional<LogLevel> logLevelNamed(std::string_view word);

// Why the word names no level, for the option's message ("\"loud\" is not a log level: use
// off, error, warning, info, debug or trace"); empty when it names one.
std::string logLevelProblem(std::string_view word);

// The level the log takes; Off while no log is open. Set by startLog and stopLog only, before
// and after the program's threads run.
extern LogLevel LogThreshold;

// True when a message of the level is kept: a caller that would have to build its text first
// asks this before.
inline bool logs(LogLevel level) {
    return level != LogLevel::Off && level <= LogThreshold;
}

// Keeps the text as one line of the log when the level is taken. Never waits for the disk: the
// line is queued and written by the log's own thread (when the queue is full, the oldest
// queued line is dropped).
void writeLog(LogLevel level, std::string_view text);

// Opens the log at the level into the file at path (rotating at a few MB, a few old files
// kept), for the program of that name, which a later write failure is told under. Empty, or
// why the file cannot be used; then nothing is logged. Off opens nothing.
std::string startLog(LogLevel level, const std::string& path, const std::string& program);

// Writes out what is queued and closes the file.
void stopLog();

}  // namespace platform
