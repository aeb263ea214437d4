// Finding the users of a serial device with one walk of /proc, and the system console.
#include "link/PortUse.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
// /proc/<pid>/stat, an fdinfo and the sysfs entries are all well under this; a bound near their
// size keeps the reads cheap (about 100 processes are read before every open).
constexpr size_t kProcFileLimit = 4096;
constexpr const char* kActiveConsoles = "/sys/class/tty/console/active";
constexpr const char* kTtyClass = "/sys/class/tty/";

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

// "4:64" as a device number; 0 when the text is no such pair.
dev_t deviceNumber(const std::string& text) {
    const char* end = nullptr;
    const int32_t maj = platform::parseInteger(text.c_str(), &end);
    if (end == text.c_str() || *end != ':')
        return 0;
    const char* minorText = end + 1;
    const int32_t min = platform::parseInteger(minorText, &end);
    if (end == minorText || maj < 0 || min < 0)
        return 0;
    return makedev(static_cast<unsigned>(maj), static_cast<unsigned>(min));
}

}  // namespace

ConsoleDeviceSource ConsoleDevices = &activeConsoleDevices;

std::vector<dev_t> activeConsoleDevices() {
    std::vector<dev_t> devices;
    std::istringstream names(readText(kActiveConsoles));
    for (std::string name; names >> name;)
        if (name.find('/') == std::string::npos)
            if (const dev_t device = deviceNumber(readText(kTtyClass + name + "/dev")); device != 0)
                devices.push_back(device);
    return devices;
}

bool isSystemConsole(dev_t device) {
    const unsigned maj = major(device);
    const unsigned min = minor(device);
    if ((maj == kConsoleMajor && min == kConsoleMinor) ||
        (maj == kVirtualConsoleMajor && min < kVirtualConsoleCount))
        return true;
    const std::vector<dev_t> consoles = ConsoleDevices();
    return std::find(consoles.begin(), consoles.end(), device) != consoles.end();
}

namespace {

// Calls visit(pid, folder) for every process under procRoot.
template <typename Visit>
void forEachProcess(const std::string& procRoot, Visit visit) {
    DIR* processes = opendir(procRoot.c_str());
    if (processes == nullptr)
        return;
    while (const dirent* entry = readdir(processes)) {
        const char* end = nullptr;
        const int32_t pid = platform::parseInteger(entry->d_name, &end);
        if (end != entry->d_name && *end == '\0')
            visit(pid, procRoot + "/" + entry->d_name);
    }
    closedir(processes);
}

}  // namespace

std::vector<PortHolder> controllersOf(const std::string& procRoot, dev_t device) {
    std::vector<PortHolder> controllers;
    forEachProcess(procRoot, [&](pid_t pid, const std::string& folder) {
        PortHolder process{pid, {}};
        dev_t terminal = 0;
        if (readStat(folder, process.Name, terminal) && terminal == device)
            controllers.push_back(process);
    });
    return controllers;
}

std::vector<PortHolder> holdersOf(const std::string& procRoot, const std::string& devicePath,
                                  dev_t device) {
    std::vector<PortHolder> holders;
    const long index = ptyIndex(device);
    forEachProcess(procRoot, [&](pid_t pid, const std::string& folder) {
        bool holds = false;
        bool holdsMaster = false;
        scanDescriptors(folder, devicePath, index, holds, holdsMaster);
        PortHolder process{pid, {}};
        dev_t terminal = 0;
        if (holds && !holdsMaster && readStat(folder, process.Name, terminal))
            holders.push_back(process);
    });
    return holders;
}

PortOpenFailure checkBeforeOpen(const std::string& path, const std::string& procRoot) {
    struct stat info {};
    if (path.empty())
        return openFailureFor(path, ENOENT);
    if (stat(path.c_str(), &info) != 0)
        return openFailureFor(path, errno);
    PortOpenFailure found = openFailureFor(path, 0);
    if (!S_ISCHR(info.st_mode)) {
        found.Reason = PortOpenReason::NotSerial;
        return found;
    }
    if (isSystemConsole(info.st_rdev)) {
        found.Reason = PortOpenReason::SystemConsole;
        return found;
    }
    const std::vector<PortHolder> controllers = controllersOf(procRoot, info.st_rdev);
    if (!controllers.empty()) {
        found.Reason = PortOpenReason::ControllingTerminal;
        found.Holders = {controllers.front()};
    }
    return found;
}
