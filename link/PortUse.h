// Who else uses a serial device, from the process table: holders, the system console, a
// session's terminal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "link/OpenFailure.h"

// The processes under procRoot ("/proc") with a descriptor open on devicePath, found by their
// fd links; processes whose fds this user may not read are not seen.
std::vector<PortHolder> portHolders(const std::string& devicePath,
                                    const std::string& procRoot = "/proc");

// Looks for a reason not to use the serial device open at fd: it is the system console or a
// virtual console, some session's controlling terminal, or another process has it open (a
// process that also holds the master side of a pseudo-terminal is its other end, not a rival).
// This process is never counted. Reason Opened when the device is free to use.
PortOpenFailure findOtherUse(int fd);

// Searches the process table under procRoot for the device with the given path and number,
// leaving out process ownPid; the console names come from consoleList (the words of
// /sys/class/tty/console/active). For tests, which build a small process table of their own.
PortOpenFailure findOtherUse(const std::string& procRoot, const std::string& devicePath,
                             dev_t device, pid_t ownPid, const std::string& consoleList);
