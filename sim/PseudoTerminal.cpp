// Pseudo-terminal pair on posix_openpt, with the slave held open in raw mode.
#include "sim/PseudoTerminal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kPathLength = 128;

// The line settings the host would set, applied at creation so that the settings a host saves
// at open and restores at close are raw as well.
bool makeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSTOPB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_iflag &= ~(IXOFF | IXANY);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

bool PseudoTerminal::open() {
    close();
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Master < 0)
        return false;
    char path[kPathLength];
    if (grantpt(Master) != 0 || unlockpt(Master) != 0 ||
        ptsname_r(Master, path, sizeof path) != 0) {
        const int error = errno;
        close();
        errno = error;
        return false;
    }
    Slave = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Slave < 0 || !makeRaw(Slave)) {
        const int error = errno;
        close();
        errno = error;
        return false;
    }
    SlavePath = path;
    return true;
}

void PseudoTerminal::close() {
    if (Slave >= 0)
        ::close(Slave);
    if (Master >= 0)
        ::close(Master);
    Slave = -1;
    Master = -1;
    SlavePath.clear();
}

size_t PseudoTerminal::read(char* buffer, size_t size) {
    if (Master < 0)
        return 0;
    const ssize_t count = ::read(Master, buffer, size);
    return count > 0 ? static_cast<size_t>(count) : 0;
}

size_t PseudoTerminal::write(const char* data, size_t size) {
    if (Master < 0)
        return 0;
    const ssize_t count = ::write(Master, data, size);
    return count > 0 ? static_cast<size_t>(count) : 0;
}

void PseudoTerminal::releaseAbandonedExclusive() {
    // A real serial port forgets TIOCEXCL at its last close; a pseudo-terminal pair lives on
    // with the master, so a host that closed the port would lock out its own reopen (EBUSY
    // for anyone without CAP_SYS_ADMIN). The host holds flock for as long as it has the port
    // open: when our own flock succeeds, the port is abandoned and the flag is stale. A host
    // that closes and reopens at once still finds the flag set (unless it cleared it with
    // TIOCNXCL before closing) and gets in at its next attempt.
    if (Slave < 0 || flock(Slave, LOCK_EX | LOCK_NB) != 0)
        return;
    ioctl(Slave, TIOCNXCL);
    flock(Slave, LOCK_UN);
}
