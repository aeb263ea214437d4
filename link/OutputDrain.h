// Waiting until a written byte has left the driver, without tcdrain's kernel-tick sleep.
#pragma once

// Which driver queries tell a device's output state.
struct DrainSupport {
    bool OutputQueue = false;  // TIOCOUTQ: bytes the driver still holds
    bool LineStatus = false;   // TIOCSERGETLSR: transmitter empty (UARTs, not USB adapters)
};

// Asks the device which of the two queries it answers.
DrainSupport probeDrainSupport(int fd);

// Waits until the driver holds no output for fd and, where it can tell, the transmitter is
// empty, looking every 50 us for at most 1 ms; falls back to tcdrain when the device answers
// neither query. Returns early when a query fails (device gone).
void drainOutput(int fd, const DrainSupport& support);
