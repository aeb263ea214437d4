// Open failures classified by errno, with the device's group and its holders from /proc.
#include "link/OpenFailure.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/CNumeric.h"

namespace {

namespace fs = std::filesystem;

OpenFailureReason reasonOf(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return OpenFailureReason::NoSuchDevice;
        case EACCES:
        case EPERM:
            return OpenFailureReason::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK:
            return OpenFailureReason::InUse;
        case ENOTTY:
        case EISDIR:
        case EINVAL:
            return OpenFailureReason::NotSerial;
        default:
            return OpenFailureReason::Other;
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

std::string commandName(const fs::path& process) {
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

OpenFailure openFailureFor(const std::string& path, int error) {
    OpenFailure failure;
    failure.Error = error;
    failure.Reason = reasonOf(error);
    failure.Device = path.empty() ? path : followed(path);
    if (failure.Reason == OpenFailureReason::PermissionDenied)
        failure.Group = groupOwning(failure.Device);
    if (failure.Reason == OpenFailureReason::InUse)
        failure.Holders = portHolders(failure.Device);
    return failure;
}

std::vector<PortHolder> portHolders(const std::string& device, const std::string& procRoot) {
    std::vector<PortHolder> holders;
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator(procRoot, error)) {
        const std::string pid = process.path().filename().string();
        if (!isNumber(pid))
            continue;
        std::error_code unreadable;
        for (const fs::directory_entry& fd :
             fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            if (fs::read_symlink(fd.path(), gone).string() == device) {
                holders.push_back({std::stoi(pid), commandName(process.path())});
                break;
            }
        }
    }
    return holders;
}

std::string openFailureText(const OpenFailure& failure) {
    const std::string& device = failure.Device;
    switch (failure.Reason) {
        case OpenFailureReason::NoSuchDevice:
            return device.empty() ? "no port: the port number must be 1 or more"
                                  : "no such device: " + device + " (unplugged?)";
        case OpenFailureReason::PermissionDenied: {
            const std::string group = failure.Group.empty() ? "dialout" : failure.Group;
            return "permission denied on " + device + ": the user must be in the group " + group +
                   " that owns it (sudo adduser $USER " + group + "), then log in again";
        }
        case OpenFailureReason::InUse: {
            std::string text = "in use by another program";
            for (size_t i = 0; i < failure.Holders.size(); ++i) {
                text += i == 0 ? ": " : ", ";
                text += failure.Holders[i].Name + " (pid " +
                        platform::integerText(failure.Holders[i].Pid) + ")";
            }
            return text + " on " + device;
        }
        case OpenFailureReason::NotSerial:
            return "not a serial device: " + device;
        case OpenFailureReason::Other:
            break;
    }
    return "cannot open " + device + ": " + std::strerror(failure.Error);
}
