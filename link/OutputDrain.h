// Waiting until a written byte has left the driver, without tcdrain's kernel-tick sleep.
#pragma once

#include <chrono>

// How often the driver is asked while output is pending.
constexpr std::chrono::microseconds kDrainStep{50};
// About eleven character times at 115200 baud (87 us each): ample for the one byte written,
// short against the 20 ms cycle if the line is stuck.
constexpr std::chrono::microseconds kDrainLimit = std::chrono::milliseconds(1);

// Which driver queries tell a device's output state.
struct DrainSupport {
    bool OutputQueue = false;  // TIOCOUTQ: bytes the driver still holds
    bool LineStatus = false;   // TIOCSERGETLSR: transmitter empty (UARTs, not USB adapters)
};

// Asks the device which of the two queries it answers.
DrainSupport probeDrainSupport(int fd);

// Waits until the driver holds no output for fd and, where it can tell, the transmitter is
// empty, looking every 50 us for at most limit; falls back to tcdrain when the device answers
// neither query. Returns early when a query fails (device gone).
void drainOutput(int fd, const DrainSupport& support,
                 std::chrono::microseconds limit = kDrainLimit);

// The wait of drainOutput on any clock: asks pending() every kDrainStep until it says no or
// limit has passed. clock.now() gives a time point, clock.sleep(d) waits d (in-memory ports
// advance a model clock instead of sleeping).
template <typename Clock, typename Pending>
void waitWhilePending(Clock& clock, Pending&& pending,
                      std::chrono::microseconds limit = kDrainLimit) {
    const auto deadline = clock.now() + limit;
    while (pending() && clock.now() < deadline)
        clock.sleep(kDrainStep);
}
