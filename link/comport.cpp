// The serial port on POSIX termios.
#include "link/comport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "link/LineSettings.h"

namespace {

// Limit of one write call, and the pause before its single retry.
constexpr auto kWriteLimit = std::chrono::milliseconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(1);

// Opens the device for this program alone; -1 when it is missing, not a terminal or in use,
// with the reason's errno in `error` (EBUSY for a device someone else holds).
int openExclusive(const std::string& path, int& error) {
    if (path.empty()) {
        error = ENOENT;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // TIOCEXCL makes later opens fail, but not for root; the flock stops root too. A flag
    // already set means another holder asked for exclusive use, which root would not notice.
    // A device that is no terminal fails the first ioctl.
    int heldExclusively = 0;
    if (ioctl(fd, TIOCGEXCL, &heldExclusively) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || heldExclusively != 0 || ioctl(fd, TIOCEXCL) != 0) {
        error = EBUSY;
        close(fd);
        return -1;
    }
    return fd;
}

// One read that never waits: the bytes read; "nothing arrived" (EAGAIN), "hung up" (0) and
// errors all give 0.
uint32_t readNow(int fd, uint8_t* buffer, size_t count) {
    const ssize_t n = read(fd, buffer, count);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// One write call of one byte that gives up after 10 ms: 1 when the byte was taken, else 0.
uint32_t writeWithin(int fd, uint8_t byte) {
    // The steady clock, not the program's tick source: tests that stop that clock must not
    // stall the port.
    const auto deadline = std::chrono::steady_clock::now() + kWriteLimit;
    ssize_t n = write(fd, &byte, 1);
    while (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0)
            break;
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, static_cast<int>(remaining.count()));
        // After a poll that ran to the deadline this is the last try.
        n = write(fd, &byte, 1);
    }
    return n == 1 ? 1 : 0;
}

}  // namespace

comport::comport(int32_t& portNo, uint32_t baudRate, uint8_t byteSize, uint32_t parity,
                 uint32_t stopBits)
    : Ring(std::make_unique<ReceiveRing>()) {
    Ring->reset();
    Handle = openExclusive(portDevicePath(portNo), OpenError);
    if (Handle >= 0 && tcgetattr(Handle, &SavedSettings) != 0) {
        OpenError = errno;
        close(Handle);
        Handle = -1;
    }
    if (Handle < 0) {
        portNo = -1;
        return;
    }
    AppliedSettings = lineSettings(SavedSettings, baudRate, byteSize, parity, stopBits);
    tcsetattr(Handle, TCSANOW, &AppliedSettings);
    Drain = probeDrainSupport(Handle);
}

comport::~comport() {
    if (!present())
        return;
    // Output a stuck line never sent would make close wait for the driver's closing time
    // (30 s on UARTs).
    tcflush(Handle, TCOFLUSH);
    tcsetattr(Handle, TCSANOW, &SavedSettings);
    // The exclusive flag belongs to the device, not to this descriptor: it would outlive the
    // close while anyone else holds the device open.
    ioctl(Handle, TIOCNXCL);
    close(Handle);
    Handle = -1;
}

uint32_t comport::fillEmptyRing() {
    uint8_t buffer[ReceiveRing::kSize];
    TransferCount = readNow(Handle, buffer, sizeof buffer);
    for (uint32_t i = 0; i < TransferCount; ++i)
        Ring->push(buffer[i]);
    return TransferCount;
}

uint8_t comport::readAvailable() {
    if (!present())
        return kPortAbsent;
    if (Ring->Empty == 0)
        return kDataReady;
    return fillEmptyRing() == 0 ? kNothingArrived : kDataReady;
}

uint8_t comport::readByte() {
    if (!present())
        return kPortAbsent;
    // The ring is topped up only once it has run empty, with one read of up to 64 bytes: a
    // read per byte would cost a system call per received character. Bytes still leave in the
    // order they arrived and the ring never overwrites what it holds.
    if (Ring->Empty != 0)
        fillEmptyRing();
    ReceiveCell = 0;
    Ring->pop(ReceiveCell);
    return ReceiveCell;
}

bool comport::writeByte(uint8_t byte) {
    if (!present())
        return false;
    TransferCount = writeWithin(Handle, byte);
    if (TransferCount == 0) {
        std::this_thread::sleep_for(kRetryPause);
        TransferCount = writeWithin(Handle, byte);
    }
    drainOutput(Handle, Drain);
    return TransferCount == 1;
}
