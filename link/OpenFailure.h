// Why a serial port is not usable, in words the operator can act on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

enum class PortOpenReason {
    Opened,               // the port is open
    NoSuchDevice,         // no device for the port number, or it is missing (unplugged)
    PermissionDenied,     // the user may not open it (see Owner, Group and Mode)
    InUse,                // another program holds it locked or marked for its exclusive use
    HeldByOther,          // another program has it open without a lock (a terminal program)
    AbandonedMark,        // marked for exclusive use, by no program this user can see
    SystemConsole,        // the system console or a virtual console
    ControllingTerminal,  // some session's controlling terminal (a login line)
    NotSerial,            // a regular file, a folder, a FIFO, ... or a device that is no terminal
    LinkLoop,             // its symbolic links lead round in a circle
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
    std::string Owner;                // the user that owns the device, when it could be looked at
    std::string Group;                // the group that owns the device, likewise
    uint32_t Mode = 0;                // the device's st_mode (kind and permissions), 0 if unknown
    std::vector<PortHolder> Holders;  // InUse, HeldByOther, ControllingTerminal: who uses it
};

// The reason for a failed open of `path` with errno `error` (EBUSY: refused for an exclusive
// mark; EWOULDBLOCK: locked), with the device's owner, group and mode looked up on the system;
// holders are the processes seen using it.
PortOpenFailure openFailureFor(const std::string& path, int error,
                               std::vector<PortHolder> holders = {});

// The failure in one sentence: what is wrong and, where there is one, the remedy; empty for
// an open port.
std::string openFailureText(const PortOpenFailure& failure);
