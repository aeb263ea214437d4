// Open failures classified by errno, with the device's group and its holders, and their words.
#include "link/OpenFailure.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "link/PortUse.h"
#include "platform/CNumeric.h"

namespace {

namespace fs = std::filesystem;

PortOpenReason reasonOf(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return PortOpenReason::NoSuchDevice;
        case EACCES:
        case EPERM:
            return PortOpenReason::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK:
            return PortOpenReason::InUse;
        case ENOTTY:
        case EISDIR:
        case EINVAL:
            return PortOpenReason::NotSerial;
        default:
            return PortOpenReason::Other;
    }
}

// The link target as far as it resolves: a dangling ports/COM<n> names the unplugged adapter.
std::string followed(const std::string& path) {
    std::error_code error;
    const fs::path device = fs::canonical(path, error);
    if (!error)
        return device.string();
    const fs::path target = fs::read_symlink(path, error);
    if (error)
        return path;
    return (fs::path(path).parent_path() / target).lexically_normal().string();
}

std::string groupOwning(const std::string& device) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0)
        return {};
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr)
        return platform::integerText(static_cast<int32_t>(info.st_gid));
    return found->gr_name;
}

// "minicom (pid 1200)".
std::string holderText(const PortHolder& holder) {
    return holder.Name + " (pid " + platform::integerText(static_cast<int64_t>(holder.Pid)) + ")";
}

// ": ModemManager (pid 812), minicom (pid 1200)", or empty when none was seen.
std::string holderList(const std::vector<PortHolder>& holders) {
    std::string text;
    for (size_t i = 0; i < holders.size(); ++i)
        text += (i == 0 ? ": " : ", ") + holderText(holders[i]);
    return text;
}

std::string portName(const PortOpenFailure& failure) {
    return "COM" + platform::integerText(failure.PortNo);
}

}  // namespace

PortOpenFailure openFailureFor(const std::string& path, int error) {
    PortOpenFailure failure;
    failure.Error = error;
    failure.Reason = reasonOf(error);
    failure.Device = path.empty() ? path : followed(path);
    if (failure.Reason == PortOpenReason::PermissionDenied)
        failure.Group = groupOwning(failure.Device);
    if (failure.Reason == PortOpenReason::InUse)
        failure.Holders = portHolders(failure.Device);
    return failure;
}

std::string openFailureText(const PortOpenFailure& failure) {
    const std::string& device = failure.Device;
    switch (failure.Reason) {
        case PortOpenReason::Opened:
            return {};
        case PortOpenReason::NoSuchDevice:
            return device.empty() ? "no port: the port number must be 1 or more"
                                  : "no such device: " + device + " (unplugged?)";
        case PortOpenReason::PermissionDenied: {
            const std::string group = failure.Group.empty() ? "dialout" : failure.Group;
            return "permission denied on " + device + ": the user must be in the group " + group +
                   " that owns it (sudo adduser $USER " + group + "), then log in again";
        }
        case PortOpenReason::InUse:
            return "in use by another program" + holderList(failure.Holders) + " on " + device;
        case PortOpenReason::HeldByOther:
            return "open in another program without a lock" + holderList(failure.Holders) + " on " +
                   device + ": both would read parts of the same replies";
        case PortOpenReason::SystemConsole:
            return portName(failure) + " is " + device +
                   ", the system console: not used, to keep commands off the console";
        case PortOpenReason::ControllingTerminal: {
            const std::string of =
                failure.Holders.empty() ? std::string() : " of " + holderText(failure.Holders[0]);
            return portName(failure) + " is " + device + ", the controlling terminal" + of +
                   ": not used, to keep commands off a login session";
        }
        case PortOpenReason::NotSerial:
            return "not a serial device: " + device;
        case PortOpenReason::Other:
            break;
    }
    return "cannot open " + device + ": " + std::strerror(failure.Error);
}
