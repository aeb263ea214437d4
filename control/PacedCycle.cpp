// The paced tick loop.
#include "control/PacedCycle.h"

#include <time.h>

#include "control/Controller.h"
#include "platform/TickCount.h"

namespace {

constexpr long kNsPerMs = 1000000;
constexpr long kNsPerSecond = 1000000000;

void addMs(timespec& at, long ms) {
    at.tv_nsec += ms * kNsPerMs;
    at.tv_sec += at.tv_nsec / kNsPerSecond;
    at.tv_nsec %= kNsPerSecond;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

CycleEnd runCycleUntil(const std::function<bool()>& done, uint32_t limitMs,
                       const volatile std::sig_atomic_t* interrupted) {
    const auto isInterrupted = [interrupted] {
        return interrupted != nullptr && *interrupted != 0;
    };
    const uint32_t startMs = platform::monotonicTickCount();
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        if (isInterrupted())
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
               !isInterrupted())
            continue;
    }
}
