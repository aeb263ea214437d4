// Printing the traffic as it goes.
#include "cli/MonitorCommand.h"

#include <algorithm>
#include <cstdio>

#include "cli/Cycle.h"
#include "control/Controller.h"
#include "control/TrafficLog.h"

ExitCode monitorTraffic(const std::string& filter, bool wallClock) {
    TrafficLog log;
    log.watch();
    size_t printed = 0;
    cycleUntil(
        [&] {
            // The lines of this tick; the log keeps more than one tick can bring.
            const size_t fresh = std::min<size_t>(log.added() - printed, log.size());
            for (size_t i = log.size() - fresh; i < log.size(); ++i) {
                const TrafficEntry& entry = log.at(i);
                if (namesVariable(entry.Text, filter))
                    std::printf(
                        "%s\n",
                        formatTrafficLine(entry, Controller.PortOpenedUs, wallClock).c_str());
            }
            printed = log.added();
            std::fflush(stdout);
            return false;
        },
        0);
    return kExitDone;
}
