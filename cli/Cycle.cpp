// The paced tick loop of the command line and its interrupt flag.
#include "cli/Cycle.h"

#include <time.h>

#include <csignal>

#include "control/Controller.h"
#include "platform/TickCount.h"

namespace {

constexpr long kNsPerMs = 1000000;
constexpr long kNsPerSecond = 1000000000;

volatile std::sig_atomic_t Interrupted = 0;

void markInterrupted(int) {
    Interrupted = 1;
}

void addMs(timespec& at, long ms) {
    at.tv_nsec += ms * kNsPerMs;
    at.tv_sec += at.tv_nsec / kNsPerSecond;
    at.tv_nsec %= kNsPerSecond;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = markInterrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGINT, SIGTERM})
        sigaction(signalNumber, &action, nullptr);
    // A reader of our output that goes away must not end a run before its file is written.
    std::signal(SIGPIPE, SIG_IGN);
}

CycleEnd cycleUntil(const std::function<bool()>& done, uint32_t limitMs, bool ignoreInterrupt) {
    const uint32_t startMs = platform::monotonicTickCount();
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        if (!ignoreInterrupt && Interrupted != 0)
            return CycleEnd::Interrupted;
        Tick();
        if (done())
            return CycleEnd::Done;
        if (limitMs != 0 && platform::monotonicTickCount() - startMs >= limitMs)
            return CycleEnd::TimedOut;
        addMs(next, kTickInterval);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // A tick that ran late delays the next one; missed ones are not made up.
        if (before(next, now))
            next = now;
        // A signal cuts the sleep short; the loop looks at the flag and sleeps on if not asked to
        // stop.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0 &&
               (ignoreInterrupt || Interrupted == 0))
            continue;
    }
}
