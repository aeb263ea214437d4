// quorinmet-sim: the simulated instrument on a pseudo-terminal, reachable as ports/COM<n>.
#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/FileLocations.h"
#include "platform/TickCount.h"
#include "sim/InstrumentSimulator.h"
#include "sim/PortLink.h"
#include "sim/SimulatorOptions.h"
#include "sim/WireTrace.h"

namespace {

// While streaming or flooding, a wake-up this often keeps the 50 ms blocks on time and the
// flood even.
constexpr int kStreamingWakeMs = 5;
constexpr int kIdleWakeMs = 20;

volatile std::sig_atomic_t StopRequested = 0;

void requestStop(int) {
    StopRequested = 1;
}

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    // No SA_RESTART: the signal cuts the wait in poll short.
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // Whoever reads our stdout may go away before we do.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorOptions options;
    std::string error;
    if (!parseSimulatorOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quorinmet-sim: %s\n%s", error.c_str(), simulatorUsage().c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(simulatorUsage().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("quorinmet-sim " QUORINMET_VERSION);
        return 0;
    }
    installStopHandlers();

    InstrumentSimulator simulator;
    simulator.Faults = options.Faults;
    simulator.Heater.Parameters = options.Heater;
    simulator.Heater.TemperatureC = options.Heater.AmbientC;
    simulator.NoiseScale = options.NoiseScale;
    simulator.Random.seed(options.Seed);
    simulator.Flood = options.Flood;
    if (!options.TracePath.empty()) {
        simulator.OnHostLine = openWireTrace(options.TracePath);
        if (!simulator.OnHostLine) {
            std::fprintf(stderr, "quorinmet-sim: cannot write %s: %s\n", options.TracePath.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    if (!simulator.open()) {
        std::fprintf(stderr, "quorinmet-sim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    PortLink link(options.Folder.empty() ? platform::writableFolder() : options.Folder,
                  options.PortNo);

    const uint32_t startMs = platform::monotonicTickCount();
    while (StopRequested == 0) {
        const uint32_t nowMs = platform::monotonicTickCount();
        if (options.DurationMs > 0 && nowMs - startMs >= options.DurationMs)
            break;
        simulator.service(nowMs);
        const std::string& slavePath = simulator.slavePath();
        // While unplugged the link goes away, as the device node of a pulled adapter does:
        // left dangling, it could come to name another program's pseudo-terminal.
        if (slavePath.empty() && !link.Target.empty())
            link.remove();
        if (!slavePath.empty() && slavePath != link.Target) {
            if (!link.pointTo(slavePath)) {
                std::fprintf(stderr, "quorinmet-sim: cannot link %s: %s\n", link.Path.c_str(),
                             std::strerror(errno));
                return 1;
            }
            std::printf("%s\n", slavePath.c_str());
            std::fflush(stdout);
        }
        const short events = POLLIN | (simulator.outputPending() ? POLLOUT : 0);
        pollfd wait{simulator.pollDescriptor(), events, 0};
        poll(&wait, 1, simulator.streaming() || options.Flood ? kStreamingWakeMs : kIdleWakeMs);
    }
    return 0;
}
