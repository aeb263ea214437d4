// Finding the users of a serial device in the process table, with one walk of /proc.
#include "link/PortUse.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "platform/CNumeric.h"
#include "platform/RegularFile.h"

namespace {

constexpr unsigned kConsoleMajor = 5;  // /dev/console is 5:1
constexpr unsigned kConsoleMinor = 1;
constexpr unsigned kVirtualConsoleMajor = 4;  // tty0..tty63; 64 and up are ttyS<n>
constexpr unsigned kVirtualConsoleCount = 64;
constexpr unsigned kPtySlaveMajorFirst = 136;  // /dev/pts/<n>: majors 136..143
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr unsigned kMinorsPerMajor = 256;
constexpr const char* kMasterPaths[] = {"/dev/ptmx", "/dev/pts/ptmx"};
constexpr size_t kProcFileLimit = 65536;

// The files of a process vanish with it while they are read (ESRCH): that reads as empty.
std::string readText(const std::string& path) {
    std::string text;
    platform::readRegularFile(path, kProcFileLimit, text);
    return text;
}

std::string linkText(const std::string& path) {
    char buffer[4096];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isConsole(dev_t device, const std::string& devicePath, const std::string& consoleList) {
    const unsigned maj = major(device);
    const unsigned min = minor(device);
    if ((maj == kConsoleMajor && min == kConsoleMinor) ||
        (maj == kVirtualConsoleMajor && min < kVirtualConsoleCount))
        return true;
    std::istringstream names(consoleList);
    std::string name;
    while (names >> name)
        if (name == baseName(devicePath))
            return true;
    return false;
}

// The pseudo-terminal index of a slave device, or -1 for any other device.
long ptyIndex(dev_t device) {
    const unsigned maj = major(device);
    if (maj < kPtySlaveMajorFirst || maj > kPtySlaveMajorLast)
        return -1;
    return static_cast<long>((maj - kPtySlaveMajorFirst) * kMinorsPerMajor + minor(device));
}

// The process's name and its controlling terminal from /proc/<pid>/stat; false when gone.
bool readStat(const std::string& folder, std::string& name, dev_t& terminal) {
    const std::string stat = readText(folder + "/stat");
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = stat.substr(open + 1, close - open - 1);
    // After the name: state, ppid, pgrp, session, tty_nr.
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long long parent = 0, group = 0, session = 0, ttyNr = 0;
    if (!(fields >> state >> parent >> group >> session >> ttyNr))
        return false;
    const auto encoded = static_cast<unsigned long long>(ttyNr);
    terminal = makedev(static_cast<unsigned>((encoded >> 8) & 0xfff),
                       static_cast<unsigned>((encoded & 0xff) | ((encoded >> 12) & 0xfff00)));
    return true;
}

// True when the descriptor is the master side of pseudo-terminal index.
bool isMasterOf(const std::string& folder, const std::string& fdName, const std::string& target,
                long index) {
    bool master = false;
    for (const char* path : kMasterPaths)
        master = master || target == path;
    if (!master)
        return false;
    std::istringstream info(readText(folder + "/fdinfo/" + fdName));
    std::string line;
    const std::string key = "tty-index:";
    while (std::getline(info, line))
        if (line.rfind(key, 0) == 0)
            return platform::parseInteger(line.c_str() + key.size()) == index;
    return false;
}

// Whether the process has the device open, and whether it holds the pseudo-terminal's master.
void scanDescriptors(const std::string& folder, const std::string& devicePath, long index,
                     bool& holds, bool& ownsMaster) {
    DIR* fds = opendir((folder + "/fd").c_str());
    if (fds == nullptr)
        return;
    while (const dirent* entry = readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string target = linkText(folder + "/fd/" + entry->d_name);
        if (target == devicePath)
            holds = true;
        else if (index >= 0 && isMasterOf(folder, entry->d_name, target, index))
            ownsMaster = true;
    }
    closedir(fds);
}

// How one process uses the device.
struct DeviceUse {
    PortHolder Process;
    bool Controls = false;     // the device is its controlling terminal
    bool Holds = false;        // one of its descriptors names the device
    bool HoldsMaster = false;  // it also holds the master side of the pseudo-terminal
};

// Every process under procRoot that holds devicePath open or, for a device number other than
// 0, has that device as its controlling terminal.
std::vector<DeviceUse> deviceUses(const std::string& procRoot, const std::string& devicePath,
                                  dev_t device) {
    std::vector<DeviceUse> uses;
    const long index = device == 0 ? -1 : ptyIndex(device);
    DIR* processes = opendir(procRoot.c_str());
    if (processes == nullptr)
        return uses;
    while (const dirent* entry = readdir(processes)) {
        const char* end = nullptr;
        const int32_t pid = platform::parseInteger(entry->d_name, &end);
        if (end == entry->d_name || *end != '\0')
            continue;
        const std::string folder = procRoot + "/" + entry->d_name;
        DeviceUse use;
        use.Process.Pid = pid;
        dev_t terminal = 0;
        if (!readStat(folder, use.Process.Name, terminal))
            continue;
        use.Controls = device != 0 && terminal == device;
        scanDescriptors(folder, devicePath, index, use.Holds, use.HoldsMaster);
        if (use.Controls || use.Holds)
            uses.push_back(use);
    }
    closedir(processes);
    return uses;
}

}  // namespace

std::vector<PortHolder> portHolders(const std::string& devicePath, const std::string& procRoot) {
    std::vector<PortHolder> holders;
    for (const DeviceUse& use : deviceUses(procRoot, devicePath, 0))
        if (use.Holds)
            holders.push_back(use.Process);
    return holders;
}

PortOpenFailure findOtherUse(const std::string& procRoot, const std::string& devicePath,
                             dev_t device, pid_t ownPid, const std::string& consoleList) {
    PortOpenFailure found;
    found.Device = devicePath;
    if (isConsole(device, devicePath, consoleList)) {
        found.Reason = PortOpenReason::SystemConsole;
        return found;
    }
    for (const DeviceUse& use : deviceUses(procRoot, devicePath, device)) {
        if (use.Process.Pid == ownPid || !(use.Controls || (use.Holds && !use.HoldsMaster)))
            continue;
        found.Reason =
            use.Controls ? PortOpenReason::ControllingTerminal : PortOpenReason::HeldByOther;
        found.Holders = {use.Process};
        break;
    }
    return found;
}

PortOpenFailure findOtherUse(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return {};
    const std::string path = linkText("/proc/self/fd/" + platform::integerText(fd));
    return findOtherUse("/proc", path, info.st_rdev, getpid(),
                        readText("/sys/class/tty/console/active"));
}
