// Creating, re-pointing and removing the ports/COM<n> link.
#include "sim/PortLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/CNumeric.h"

namespace {

std::string readLink(const std::string& path) {
    char buffer[4096];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

}  // namespace

PortLink::PortLink(const std::string& folder, int32_t portNo) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    Path = base + "ports/COM" + platform::integerText(portNo);
}

bool PortLink::pointTo(const std::string& target) {
    const std::string ports = Path.substr(0, Path.rfind('/'));
    if (mkdir(ports.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    // A new link under a temporary name renamed over the old one: the host never finds the
    // entry missing while it is re-pointed.
    const std::string temporary = Path + ".new" + platform::integerText(getpid());
    std::remove(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0)
        return false;
    if (rename(temporary.c_str(), Path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        errno = error;
        return false;
    }
    Target = target;
    return true;
}

void PortLink::remove() {
    if (!Target.empty() && readLink(Path) == Target)
        unlink(Path.c_str());
    Target.clear();
}
