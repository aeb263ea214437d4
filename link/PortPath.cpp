// Port numbers to device paths: ports/COM<n> next to the executable, else /dev/ttyS<n-1>.
#include "link/PortPath.h"

#include <sys/stat.h>

#include "platform/CNumeric.h"
#include "platform/FileLocations.h"

namespace {

constexpr const char* kPortLinkPrefix = "ports/COM";
constexpr const char* kSerialDevicePrefix = "/dev/ttyS";

}  // namespace

std::string portDevicePath(int32_t portNo) {
    return portDevicePath(portNo, platform::writableFolder());
}

std::string portDevicePath(int32_t portNo, const std::string& folder) {
    if (portNo < 1)
        return {};
    const std::string link = folder + kPortLinkPrefix + platform::integerText(portNo);
    // lstat, not stat: while the adapter behind the link is unplugged the link still names
    // it, and the open must fail rather than fall through to an unrelated /dev/ttyS port.
    struct stat info {};
    if (lstat(link.c_str(), &info) == 0)
        return link;
    return kSerialDevicePrefix + platform::integerText(portNo - 1);
}
