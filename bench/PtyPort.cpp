// The benchmark's pseudo-terminal port.
#include "bench/PtyPort.h"

#include <sys/ioctl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/ExecutablePath.h"

namespace {

// The pseudo-terminal hands written bytes on to the port's driver asynchronously.
constexpr std::chrono::seconds kDeliveryLimit{1};

const char* const kReadBackLines[] = {
    "HVSet=12000\r", "ISense=251\r", "VSense=4125\r", "VSat=1500\r", "VSGnd=30\r",
    "VFB2=412\r",    "IAc=2500\r",   "VAc=1234\r",    "RDc=16432\r", "RAc=16501\r",
    "PLoad=103\r",   "PSat=12\r",    "Time=60500\r",
};

// The reason printed comes from errno, so call this before anything else can change it. abort runs
// no destructors.
[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::abort();
}

}  // namespace

PtyPort::PtyPort(int32_t portNo) : Link(platform::executableDir(), portNo) {
    if (!Terminal.open())
        fail("pseudo-terminal");
    // The link can only be made after the pair is open, because it points to the slave's path.
    if (!Link.pointTo(Terminal.SlavePath))
        fail(Link.Path.c_str());
}

void PtyPort::feed(const std::string& bytes) {
    int held = 0;
    ioctl(Terminal.Slave, FIONREAD, &held);
    // The unread bytes count too: with 30 still held and 200 to send, the loop waits for 230.
    // Nobody may read the slave meanwhile, or the total is not reached before the deadline.
    const int expected = held + static_cast<int>(bytes.size());
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryLimit;
    size_t sent = 0;
    while (sent < bytes.size() || held < expected) {
        // More than the driver's 4 KB buffer never arrives while nobody reads.
        if (std::chrono::steady_clock::now() > deadline)
            fail("pseudo-terminal delivery");
        // A write may take only part of the bytes, so the next one continues from sent.
        sent += Terminal.write(bytes.data() + sent, bytes.size() - sent);
        ioctl(Terminal.Slave, FIONREAD, &held);
    }
}

void PtyPort::drainHostOutput() {
    char buffer[4096];
    while (Terminal.read(buffer, sizeof buffer) > 0) {
    }
}

std::string readBackLines(int count) {
    std::string lines;
    // The lines start over after the last: a count of 20 gives all 13 and then the first 7 again,
    // and 0 gives an empty string.
    for (int i = 0; i < count; ++i)
        lines += kReadBackLines[static_cast<size_t>(i) % std::size(kReadBackLines)];
    return lines;
}
