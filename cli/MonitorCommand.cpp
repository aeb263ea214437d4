// Printing the traffic as it goes.
#include "cli/MonitorCommand.h"

#include <algorithm>

#include "cli/Cycle.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "control/Session.h"
#include "control/TrafficLog.h"

namespace {

// {"us": <since the port opened>, "dir": ">" or "<", "text": <escaped as the view shows it>,
// "cut": <bool>} and, with wallClock, "unix_us": <the system clock>.
std::string jsonLine(const TrafficEntry& entry, uint64_t linkOpenedUs, bool wallClock) {
    const int64_t sinceOpenUs =
        static_cast<int64_t>(entry.MonotonicUs) - static_cast<int64_t>(linkOpenedUs);
    std::string object = "{\"us\": " + std::to_string(sinceOpenUs) + ", \"dir\": \"" +
                         (entry.Direction == LineDirection::Sent ? ">" : "<") +
                         "\", \"text\": " + jsonString(escapedText(entry.Text)) +
                         ", \"cut\": " + (entry.Cut ? "true" : "false");
    if (wallClock)
        object += ", \"unix_us\": " + std::to_string(entry.WallClockUs);
    return object + "}";
}

}  // namespace

ExitCode monitorTraffic(const Session& session, const std::string& filter, bool wallClock,
                        bool json) {
    TrafficLog log;
    log.watch();
    size_t printed = 0;
    uint64_t shown = 0;
    cycleUntil(
        [&] {
            // The lines of this tick; the log keeps more than one tick can bring.
            const size_t fresh = std::min<size_t>(log.added() - printed, log.size());
            for (size_t i = log.size() - fresh; i < log.size(); ++i) {
                const TrafficEntry& entry = log.at(i);
                if (!namesVariable(entry.Text, filter))
                    continue;
                const uint64_t openedUs = session.portOpenedUs();
                printLine(json ? jsonLine(entry, openedUs, wallClock)
                               : formatTrafficLine(entry, openedUs, wallClock));
                ++shown;
            }
            printed = log.added();
            // A reader that went away ends the monitor: the lines are all it is for.
            return !flushOutput().empty();
        },
        0);
    if (json)
        printJsonObject("{\"end\": \"interrupted\", \"lines\": " + std::to_string(shown) +
                        ", \"exit\": 0}");
    return kExitDone;
}
