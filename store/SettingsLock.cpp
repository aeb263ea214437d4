// The settings file's lock file.
#include "store/SettingsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

bool SettingsLock::acquire(const std::string& settingsPath) {
    release();
    const std::string path = lockPathFor(settingsPath);
    // O_NONBLOCK and O_NOFOLLOW: whatever else stands at the name must not stall or redirect us.
    Fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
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
