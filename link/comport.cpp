// The serial port on POSIX termios.
#include "link/comport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "link/ClosingWait.h"
#include "link/LineSettings.h"
#include "link/PortUse.h"

namespace {

// Limit of one write call, and the pause before its single retry.
constexpr auto kWriteLimit = std::chrono::milliseconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(1);
// A message of the longest kind (about 20 bytes) takes under 2 ms at 115200 baud.
constexpr auto kFinalDrainLimit = std::chrono::milliseconds(5);

// The processes seen holding the device now (one walk of /proc).
std::vector<PortHolder> holdersNow(const std::string& device) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0)
        return {};
    return holdersOf("/proc", device, info.st_rdev);
}

// The processes seen holding the device besides this one.
std::vector<PortHolder> othersAmong(const std::vector<PortHolder>& holders) {
    std::vector<PortHolder> others;
    for (const PortHolder& holder : holders)
        if (holder.Pid != getpid())
            others.push_back(holder);
    return others;
}

// A real serial port forgets TIOCEXCL at its last close, but a pseudo-terminal lives on with
// its master: a program killed while it held one leaves the mark, which refuses everyone but
// root. Root may clear a mark that no other program holds; true when no mark stands in the way
// (there was none, or it is cleared).
bool clearAbandonedMark(int fd, const std::string& device, const std::vector<PortHolder>& others) {
    int marked = 0;
    if (ioctl(fd, TIOCGEXCL, &marked) != 0 || marked == 0)
        return true;
    if (!others.empty())
        return false;
    if (ioctl(fd, TIOCNXCL) != 0)
        return false;
    std::fprintf(stderr,
                 "%s: %s was marked for exclusive use by no running program (one that was killed "
                 "leaves the mark): the mark is cleared and the port used\n",
                 program_invocation_short_name, device.c_str());
    return true;
}

// Opens the device for this program alone; -1 when it is missing, no terminal, in use, the
// system console or a session's terminal, with the reason in failure. The console and terminal
// checks come before the open, which could change a console's modem lines.
int openExclusive(const std::string& path, PortOpenFailure& failure) {
    failure = checkBeforeOpen(path);
    if (failure.Reason != PortOpenReason::Opened)
        return -1;
    // O_NOCTTY: the port must never become this program's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        failure = openFailureFor(
            path, error, error == EBUSY ? holdersNow(failure.Device) : std::vector<PortHolder>{});
        return -1;
    }
    if (!isatty(fd)) {
        close(fd);
        failure = openFailureFor(path, ENOTTY);
        return -1;
    }
    // Our own descriptor is among them now: the others are the ones that count.
    const std::vector<PortHolder> others = othersAmong(holdersNow(failure.Device));
    // TIOCEXCL makes later opens fail, but not for root; the flock stops root too. A mark
    // already set means another holder asked for exclusive use, which root would not notice.
    // Neither stops a program that opened the device before us without them: both would then
    // read parts of the same bytes.
    int refusal = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        refusal = EWOULDBLOCK;
    else if (!clearAbandonedMark(fd, failure.Device, others))
        refusal = EBUSY;
    if (refusal != 0) {
        close(fd);
        failure = openFailureFor(path, refusal, others);
        return -1;
    }
    if (!others.empty()) {
        close(fd);
        failure.Reason = PortOpenReason::HeldByOther;
        failure.Holders = others;
        return -1;
    }
    ioctl(fd, TIOCEXCL);
    return fd;
}

// One read that never waits: the bytes read. "Nothing arrived" (EAGAIN) gives 0; so do end of
// file and errors such as EIO, which mean the device hung up or went away: gone is set then.
uint32_t readNow(int fd, uint8_t* buffer, size_t count, bool& gone) {
    const ssize_t n = read(fd, buffer, count);
    if (n > 0)
        return static_cast<uint32_t>(n);
    if (n == 0 || (errno != EAGAIN && errno != EINTR))
        gone = true;
    return 0;
}

// One write call of one byte that gives up after 10 ms: 1 when the byte was taken, else 0. A
// write error other than a full queue means the device has gone: gone is set then.
uint32_t writeWithin(int fd, uint8_t byte, bool& gone) {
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
        if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            gone = true;
            return 0;
        }
        // After a poll that ran to the deadline this is the last try.
        n = write(fd, &byte, 1);
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR)
        gone = true;
    return n == 1 ? 1 : 0;
}

// True when the device node has been removed while we hold it (an adapter unplugged, a
// pseudo-terminal closed: "(deleted)").
bool nodeRemoved(int fd) {
    struct stat info {};
    return fstat(fd, &info) != 0 || info.st_nlink == 0;
}

}  // namespace

comport::comport(int32_t& portNo, uint32_t baudRate, uint8_t byteSize, uint32_t parity,
                 uint32_t stopBits)
    : Ring(std::make_unique<ReceiveRing>()) {
    Ring->reset();
    const std::string path = portDevicePath(portNo);
    Handle = openExclusive(path, OpenFailure);
    if (Handle >= 0 && tcgetattr(Handle, &SavedSettings) != 0) {
        ioctl(Handle, TIOCNXCL);
        close(Handle);
        Handle = -1;
        OpenFailure = openFailureFor(path, ENOTTY);
    }
    if (Handle < 0) {
        OpenFailure.PortNo = portNo;
        portNo = -1;
        return;
    }
    AppliedSettings = lineSettings(SavedSettings, baudRate, byteSize, parity, stopBits);
    tcsetattr(Handle, TCSANOW, &AppliedSettings);
    Drain = probeDrainSupport(Handle);
    // Every watchdog restart closes the port; a usb-serial close would otherwise wait up to
    // the closing time (30 s) for bytes a stuck adapter still holds.
    setNoClosingWait(Handle);
}

comport::~comport() {
    if (!present())
        return;
    // The last message may finish; what a stuck line still holds after that is dropped, as it
    // would make close wait for the driver's closing time (30 s on UARTs).
    if (Drain.OutputQueue || Drain.LineStatus)
        drainOutput(Handle, Drain, kFinalDrainLimit);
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
    TransferCount = readNow(Handle, buffer, sizeof buffer, Gone);
    for (uint32_t i = 0; i < TransferCount; ++i)
        Ring->push(buffer[i]);
    return TransferCount;
}

uint8_t comport::readAvailable() {
    if (!present())
        return kPortAbsent;
    if (Ring->Empty == 0)
        return kDataReady;
    if (fillEmptyRing() != 0)
        return kDataReady;
    if (!Gone && nodeRemoved(Handle))
        Gone = true;
    return kNothingArrived;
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
    TransferCount = writeWithin(Handle, byte, Gone);
    if (TransferCount == 0 && !Gone) {
        std::this_thread::sleep_for(kRetryPause);
        TransferCount = writeWithin(Handle, byte, Gone);
    }
    if (TransferCount == 0)
        return false;
    drainOutput(Handle, Drain);
    return true;
}
