// Open failures classified by errno, with the device's owner, group, mode and users, in words.
#include "link/OpenFailure.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/CNumeric.h"

namespace {

namespace fs = std::filesystem;

// Turns the errno of a failed open into a reason, gathers what the file system tells about the
// device, and words the result for the user. openFailureFor does the looking up and fills the
// record; openFailureText works from that record alone and does not touch the device again.
// Reasons that no errno stands for, such as the system console, have their sentences here but are
// not chosen here, and the port number they print is not filled in here either.
constexpr size_t kNameBufferSize = 4096;
constexpr const char* kRoot = "root";

PortOpenReason reasonOf(int error, bool holdersSeen) {
    switch (error) {
        case 0:
            return PortOpenReason::Opened;
        case ENOENT:
        // With ENODEV or ENXIO the name may still exist, but no device answers behind it.
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return PortOpenReason::NoSuchDevice;
        case EACCES:
        case EPERM:
            return PortOpenReason::PermissionDenied;
        case EBUSY:
            // Only an exclusive mark refuses an open; with nobody seen holding the device,
            // the program that set it has ended without clearing it.
            return holdersSeen ? PortOpenReason::InUse : PortOpenReason::AbandonedMark;
        // A non-blocking flock fails with this while another open file holds the lock, so the
        // device counts as in use even when no holder was seen.
        case EWOULDBLOCK:
            return PortOpenReason::InUse;
        case ENOTTY:
        case EISDIR:
        case EINVAL:
            return PortOpenReason::NotSerial;
        case ELOOP:
            return PortOpenReason::LinkLoop;
        default:
            return PortOpenReason::Other;
    }
}

// The link target as far as it resolves: a dangling ports/COM<n> names the unplugged adapter.
std::string followed(const std::string& path) {
    // canonical needs every part of the path to exist, so it fails for a dangling link; the link's
    // own text is then read, one step only.
    std::error_code error;
    const fs::path device = fs::canonical(path, error);
    if (!error)
        return device.string();
    const fs::path target = fs::read_symlink(path, error);
    if (error)
        return path;
    // A relative target counts from the link's folder: ports/COM3 pointing to ../ttyX gives
    // ports/../ttyX, normalized to ttyX. An absolute target replaces the folder, as the path
    // operator / drops its left side.
    return (fs::path(path).parent_path() / target).lexically_normal().string();
}

std::string userName(uid_t uid) {
    std::vector<char> buffer(kNameBufferSize);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error: the call returns 0 and leaves found null, so both are
    // tested, and the number stands in for the name. The name found points into buffer and is
    // copied into the result before buffer goes.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return platform::integerText(static_cast<int64_t>(uid));
    return found->pw_name;
}

std::string groupName(gid_t gid) {
    std::vector<char> buffer(kNameBufferSize);
    group entry{};
    group* found = nullptr;
    // Same pattern as userName: a group without an entry is shown by its number.
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return platform::integerText(static_cast<int64_t>(gid));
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

// "0660".
std::string modeText(uint32_t mode) {
    char text[8];
    // The mask drops the file type, so 020660 prints as 0660. At most four octal digits remain,
    // which fit the buffer with the ending null.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

bool readsAndWrites(uint32_t mode, uint32_t readBit, uint32_t writeBit) {
    return (mode & readBit) != 0 && (mode & writeBit) != 0;
}

// The remedy follows the mode: joining the device's group helps only when that group may read
// and write it, and joining root is no remedy to advise; otherwise say who may open it.
std::string permissionText(const PortOpenFailure& failure) {
    const std::string& device = failure.Device;
    const uint32_t mode = failure.Mode;
    // A successful stat always sets file type bits, so 0 means that there was none and that owner
    // and group are unknown.
    if (mode == 0)
        return "permission denied on " + device;
    const std::string& group = failure.Group;
    // Both bits are needed: with mode 0620 the group may only write, so it is left out of the
    // details and not advised.
    const bool groupMay = readsAndWrites(mode, S_IRGRP, S_IWGRP);
    const std::string details = " (owner " + failure.Owner + (groupMay ? ", group " + group : "") +
                                ", mode " + modeText(mode) + ")";
    // Everyone may by the mode: something else refuses (a mount without devices, a security
    // module), which no group helps against.
    if (readsAndWrites(mode, S_IROTH, S_IWOTH))
        return "permission denied on " + device + details;
    if (groupMay && group != kRoot)
        return "permission denied on " + device + ": the user must be in the group " + group +
               " that owns it (sudo adduser $USER " + group + "), then log in again";
    // Root is not held to the permission bits, so it is named when the owner lacks one of them:
    // mode 0600 names the owner, mode 0400 names root.
    const std::string& owner = readsAndWrites(mode, S_IRUSR, S_IWUSR) ? failure.Owner : kRoot;
    return "permission denied: only " + owner + " may open " + device + details;
}

std::string kindText(uint32_t mode) {
    // Only the type bits are compared. A mode of 0, from a device that could not be examined,
    // matches no case and adds nothing to the sentence.
    switch (mode & S_IFMT) {
        case S_IFREG:
            return " is a regular file";
        case S_IFDIR:
            return " is a folder";
        case S_IFIFO:
            return " is a FIFO";
        case S_IFSOCK:
            return " is a socket";
        case S_IFBLK:
            return " is a block device";
        case S_IFCHR:
            return " is a device but no terminal";
        default:
            return {};
    }
}

}  // namespace

PortOpenFailure openFailureFor(const std::string& path, int error,
                               std::vector<PortHolder> holders) {
    PortOpenFailure failure;
    failure.Error = error;
    // Must come before the move below, which empties holders; EBUSY would otherwise always read as
    // an abandoned mark.
    failure.Reason = reasonOf(error, !holders.empty());
    failure.Holders = std::move(holders);
    // A loop leads nowhere: the name tried is the one to mend.
    failure.Device = path.empty() || error == ELOOP ? path : followed(path);
    struct stat info {};
    // stat follows links, so owner, group and mode are those of the device and not of a link to
    // it. When it fails, the three fields keep their initial values, which the texts allow for.
    if (!failure.Device.empty() && stat(failure.Device.c_str(), &info) == 0) {
        failure.Owner = userName(info.st_uid);
        failure.Group = groupName(info.st_gid);
        failure.Mode = info.st_mode;
    }
    return failure;
}

std::string openFailureText(const PortOpenFailure& failure) {
    const std::string& device = failure.Device;
    switch (failure.Reason) {
        case PortOpenReason::Opened:
            return {};
        case PortOpenReason::NoSuchDevice:
            // Device is empty only when the path was, so there is no name to show and the port
            // number is explained instead.
            return device.empty() ? "no port: the port number must be 1 or more"
                                  : "no such device: " + device + " (unplugged?)";
        case PortOpenReason::PermissionDenied:
            return permissionText(failure);
        case PortOpenReason::InUse:
            return "in use by another program that holds it locked" + holderList(failure.Holders) +
                   " on " + device;
        case PortOpenReason::HeldByOther:
            return "open in another program without a lock" + holderList(failure.Holders) + " on " +
                   device + ": both would read parts of the same replies";
        case PortOpenReason::AbandonedMark:
            return device +
                   " is marked for exclusive use by no running program this user can see (left by "
                   "one that was killed?): opening it once as root clears the mark";
        case PortOpenReason::SystemConsole:
            return portName(failure) + " is " + device +
                   ", the system console: not used, to keep commands off the console";
        case PortOpenReason::ControllingTerminal: {
            // Only the first holder is named, and the test keeps an empty list from being indexed.
            const std::string of =
                failure.Holders.empty() ? std::string() : " of " + holderText(failure.Holders[0]);
            return portName(failure) + " is " + device + ", the controlling terminal" + of +
                   ": not used, to keep commands off a login session";
        }
        case PortOpenReason::NotSerial:
            return "not a serial device: " + device + kindText(failure.Mode);
        case PortOpenReason::LinkLoop:
            return "a loop of symbolic links: " + device + " never reaches a device";
        // Leaves the switch for the system's own error text below. Without a default case, a
        // compiler can warn when a new reason has no sentence.
        case PortOpenReason::Other:
            break;
    }
    return "cannot open " + device + ": " + std::strerror(failure.Error);
}
