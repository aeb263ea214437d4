// Who else uses a serial device: other holders, the system console, a session's terminal.
#pragma once

#include <sys/types.h>

#include <string>

// Why the port is not open, for the link diagnostics.
enum class PortOpenReason {
    Opened,               // the port is open
    NoDevice,             // the port number names no device
    OpenFailed,           // missing, or the system refused the open (see Error)
    NotATerminal,         // the device is no serial line
    Locked,               // another program opened it for exclusive use
    HeldByOther,          // another program has it open without a lock (a terminal program)
    SystemConsole,        // the system console or a virtual console
    ControllingTerminal,  // some session's controlling terminal (a login line)
};

struct PortOpenFailure {
    PortOpenReason Reason = PortOpenReason::Opened;
    // The program that holds the device or whose terminal it is, and its process id; empty and
    // 0 when the reason names none.
    std::string HolderName;
    pid_t HolderPid = 0;
    // errno of a refused open, else 0.
    int Error = 0;

    // One line for the operator: "in use by minicom (process 1234)", "the system console", ...
    std::string text() const;
};

// Looks for a reason not to use the serial device open at fd: it is the system console or a
// virtual console, some session's controlling terminal, or another process has it open (a
// process that also holds the master side of a pseudo-terminal is its other end, not a rival).
// This process is never counted. Reason Opened when the device is free to use.
PortOpenFailure findOtherUse(int fd);

// Searches the process table under procRoot ("/proc") for the device with the given path and
// number, leaving out process ownPid; the console names come from consoleList (the words of
// /sys/class/tty/console/active). For tests, which build a small process table of their own.
PortOpenFailure findOtherUse(const std::string& procRoot, const std::string& devicePath,
                             dev_t device, pid_t ownPid, const std::string& consoleList);
