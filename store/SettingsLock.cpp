// The settings file's lock file.
#include "store/SettingsLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/OutsideFile.h"

bool SettingsLock::acquire(const std::string& settingsPath) {
    release();
    const std::string path = lockPathFor(settingsPath);
    // Whatever else stands at the name (a FIFO, a link) must not stall or redirect us.
    Fd = platform::openOutsideFile(path, platform::FileAccess::Keep, platform::FileLinks::Refuse)
             .release();
    if (Fd < 0)
        return true;
    if (flock(Fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // The descriptor stays open without the lock: /proc then shows every copy that uses the file.
    if (errno == EWOULDBLOCK)
        return false;
    release();
    return true;
}

void SettingsLock::release() {
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
}
