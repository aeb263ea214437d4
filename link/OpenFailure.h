// Why a serial device could not be opened, in words the operator can act on.
#pragma once

#include <string>
#include <vector>

enum class OpenFailureReason { NoSuchDevice, PermissionDenied, InUse, NotSerial, Other };

// A process that holds the device open.
struct PortHolder {
    int Pid = 0;
    std::string Name;  // its command name (/proc/<pid>/comm)
};

struct OpenFailure {
    OpenFailureReason Reason = OpenFailureReason::Other;
    int Error = 0;                    // the errno the open gave
    std::string Device;               // the path tried, with links followed as far as they lead
    std::string Group;                // PermissionDenied: the group that owns the device
    std::vector<PortHolder> Holders;  // InUse: the processes found holding it
};

// The reason for a failed open of `path` with errno `error`; the group and the holders are
// looked up on the system.
OpenFailure openFailureFor(const std::string& path, int error);

// The processes under procRoot (normally "/proc") with a descriptor open on `device`, found
// by their fd links; processes whose fds this user may not read are not seen.
std::vector<PortHolder> portHolders(const std::string& device,
                                    const std::string& procRoot = "/proc");

// The failure in one sentence: what is wrong and, where there is one, the remedy.
std::string openFailureText(const OpenFailure& failure);
