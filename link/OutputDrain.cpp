// Draining the serial output by watching the driver's queue in short sleeps.
#include "link/OutputDrain.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto kDrainStep = std::chrono::microseconds(50);
// About eleven character times at 115200 baud (87 us each): ample for the one byte written,
// short against the 20 ms cycle if the line is stuck.
constexpr auto kDrainLimit = std::chrono::milliseconds(1);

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

void drainOutput(int fd, const DrainSupport& support) {
    if (!support.OutputQueue && !support.LineStatus) {
        tcdrain(fd);
        return;
    }
    // The steady clock, not the program's tick source: tests that stop that clock must not
    // stall the port.
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    while (outputPending(fd, support) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kDrainStep);
}
