// Why a serial port is not usable, in words the operator can act on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

enum class PortOpenReason {
    Opened,               // the port is open
    NoSuchDevice,         // no device for the port number, or it is missing (unplugged)
    PermissionDenied,     // the user may not open it (see Group)
    InUse,                // another program opened it for its own use (refused, or locked)
    HeldByOther,          // another program has it open without a lock (a terminal program)
    SystemConsole,        // the system console or a virtual console
    ControllingTerminal,  // some session's controlling terminal (a login line)
    NotSerial,            // the device is no serial line
    Other,                // the system refused the open for another reason (see Error)
};

// A process that uses the device.
struct PortHolder {
    pid_t Pid = 0;
    std::string Name;  // its command name
};

// The reason record the port keeps while it is not open.
struct PortOpenFailure {
    PortOpenReason Reason = PortOpenReason::Opened;
    int Error = 0;                    // the errno the open gave, else 0
    int32_t PortNo = 0;               // the port number tried
    std::string Device;               // the path tried, with links followed as far as they lead
    std::string Group;                // PermissionDenied: the group that owns the device
    std::vector<PortHolder> Holders;  // InUse, HeldByOther, ControllingTerminal: who uses it
};

// The reason for a failed open of `path` with errno `error`; the group and the holders are
// looked up on the system.
PortOpenFailure openFailureFor(const std::string& path, int error);

// The failure in one sentence: what is wrong and, where there is one, the remedy; empty for
// an open port.
std::string openFailureText(const PortOpenFailure& failure);
