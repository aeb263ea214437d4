// The command line's interrupt flag and its cycle.
#include "cli/Cycle.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t Interrupted = 0;

void markInterrupted(int) {
    Interrupted = 1;
}

}  // namespace

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = markInterrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signalNumber, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool interrupted() {
    return Interrupted != 0;
}

CycleEnd cycleUntil(const std::function<bool()>& done, uint32_t limitMs, bool ignoreInterrupt) {
    return runCycleUntil(done, limitMs, ignoreInterrupt ? nullptr : &Interrupted);
}
