// Port numbers to device paths: ports/COM<n> next to the executable, else /dev/ttyS<n-1>.
#include "link/PortPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/CNumeric.h"
#include "platform/FileLocations.h"

namespace {

constexpr const char* kPortLinkPrefix = "ports/COM";
constexpr const char* kSerialDevicePrefix = "/dev/ttyS";
constexpr const char* kPortsFolder = "ports";
constexpr const char* kPortLinkName = "COM";

}  // namespace

std::string PortDeviceOverride;

std::string portDevicePath(int32_t portNo) {
    if (!PortDeviceOverride.empty() && portNo >= 1)
        return PortDeviceOverride;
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

std::string linkPortToDevice(int32_t portNo, const std::string& device, const std::string& folder) {
    if (portNo < 1)
        return "the port number must be 1 or more";
    const std::string ports = folder + kPortsFolder;
    std::error_code error;
    std::filesystem::create_directories(ports, error);
    const std::string link = folder + kPortLinkPrefix + platform::integerText(portNo);
    // A link made beside it and renamed over it: the port is never without a link meanwhile.
    const std::string fresh = link + ".new";
    unlink(fresh.c_str());
    if (symlink(device.c_str(), fresh.c_str()) != 0 || rename(fresh.c_str(), link.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        unlink(fresh.c_str());
        return "cannot link " + link + ": " + reason;
    }
    return {};
}

std::vector<NumberedPortLink> portLinksIn(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<NumberedPortLink> links;
    std::error_code error;
    for (fs::directory_iterator entry(folder + kPortsFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::string digits =
            name.rfind(kPortLinkName, 0) == 0 ? name.substr(std::strlen(kPortLinkName)) : "";
        // A port number has at most 9 digits; the link's name spells it without a sign.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code notALink;
        const int32_t portNo = platform::parseInteger(digits.c_str());
        if (portNo >= 1 && entry->is_symlink(notALink))
            links.push_back({portNo, entry->path().string()});
    }
    std::sort(links.begin(), links.end(), [](const NumberedPortLink& a, const NumberedPortLink& b) {
        return a.PortNo < b.PortNo;
    });
    return links;
}

std::vector<std::string> stableNamesOf(const std::string& deviceNode,
                                       const std::string& byIdFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    const fs::path node = fs::canonical(deviceNode, error);
    if (error)
        return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(byIdFolder, error)) {
        std::error_code unresolved;
        if (fs::canonical(entry.path(), unresolved) == node && !unresolved)
            names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
