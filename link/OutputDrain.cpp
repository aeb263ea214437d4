// Draining the serial output by watching the driver's queue in short sleeps.
#include "link/OutputDrain.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <thread>

namespace {

// The steady clock, not the program's tick source: tests that stop that clock must not stall
// the port.
struct SteadySleeper {
    static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    static void sleep(std::chrono::microseconds step) { std::this_thread::sleep_for(step); }
};

// True while the driver still holds output; false when it is empty or cannot tell any more.
bool outputPending(int fd, const DrainSupport& support) {
    if (support.OutputQueue) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0)
            return false;
        if (queued > 0)
            return true;
    }
    if (support.LineStatus) {
        unsigned int status = 0;
        if (ioctl(fd, TIOCSERGETLSR, &status) != 0)
            return false;
        if ((status & TIOCSER_TEMT) == 0)
            return true;
    }
    return false;
}

}  // namespace

DrainSupport probeDrainSupport(int fd) {
    int queued = 0;
    unsigned int status = 0;
    DrainSupport support;
    support.OutputQueue = ioctl(fd, TIOCOUTQ, &queued) == 0;
    support.LineStatus = ioctl(fd, TIOCSERGETLSR, &status) == 0;
    return support;
}

void drainOutput(int fd, const DrainSupport& support, std::chrono::microseconds limit) {
    if (!support.OutputQueue && !support.LineStatus) {
        tcdrain(fd);
        return;
    }
    SteadySleeper clock;
    waitWhilePending(
        clock, [&] { return outputPending(fd, support); }, limit);
}
