// Who else uses a serial device and whether it is the system console, found without opening it:
// one walk of the process table, the device number and the kernel's list of consoles.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "link/OpenFailure.h"

// The device numbers of the system console besides /dev/console and the virtual consoles.
using ConsoleDeviceSource = std::vector<dev_t> (*)();
// Where they come from: activeConsoleDevices, or a test's own list.
extern ConsoleDeviceSource ConsoleDevices;

// The devices named in /sys/class/tty/console/active (ttyS0, hvc0, ...), by their numbers.
std::vector<dev_t> activeConsoleDevices();

// True for /dev/console, a virtual console or a device that ConsoleDevices names.
bool isSystemConsole(dev_t device);

// The sessions whose controlling terminal the device is, from /proc/<pid>/stat under procRoot
// ("/proc"): one small read a process.
std::vector<PortHolder> controllersOf(const std::string& procRoot, dev_t device);

// The processes with a descriptor on devicePath, save its other end: a process that also holds the
// master side of the same pseudo-terminal (device), as the simulator does. Processes whose
// descriptors this user may not read are not seen.
std::vector<PortHolder> holdersOf(const std::string& procRoot, const std::string& devicePath,
                                  dev_t device);

// Looks at what path names before anything opens it (an open may change a console's modem
// lines): missing, a loop of links, no character device, the system console, some session's
// controlling terminal. Opened when none of these holds, with the device's owner, group and mode
// filled in.
PortOpenFailure checkBeforeOpen(const std::string& path, const std::string& procRoot = "/proc");
