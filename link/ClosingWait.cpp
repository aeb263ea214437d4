// TIOCSSERIAL closing_wait.
#include "link/ClosingWait.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

// Reads the driver's settings first and changes only the closing wait, so the write-back hands the
// other fields back as found.
bool setNoClosingWait(int fd) {
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return false;
    if (serial.closing_wait == ASYNC_CLOSING_WAIT_NONE)
        return true;
    serial.closing_wait = ASYNC_CLOSING_WAIT_NONE;
    return ioctl(fd, TIOCSSERIAL, &serial) == 0;
}
