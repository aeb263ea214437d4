// How a port number names a serial device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A device every port number names instead of its own, when not empty: a front end's explicit
// choice (the command line's --device).
extern std::string PortDeviceOverride;

// The device that port number n names: PortDeviceOverride when set, else the entry ports/COM<n>
// in the program's writable folder (platform::writableFolder: beside the executable, or
// ~/.config/quorinmet/) when it exists (normally a symbolic link to /dev/ttyUSB0, a
// pseudo-terminal, ...), otherwise /dev/ttyS<n-1>; empty for a number below 1.
std::string portDevicePath(int32_t portNo);

// Same, looking for ports/COM<n> in the given folder (with a trailing "/").
std::string portDevicePath(int32_t portNo, const std::string& folder);

// Points ports/COM<n> in the folder (with a trailing "/") at the device, replacing the link
// in one step; the folder ports/ is created. Empty on success, else why it failed.
std::string linkPortToDevice(int32_t portNo, const std::string& device, const std::string& folder);

// A port link found in a folder's ports/.
struct NumberedPortLink {
    int32_t PortNo = 0;  // n of ports/COM<n>
    std::string Path;    // the link's own path
};

// The links ports/COM<n> in the folder (with a trailing "/"), by port number; entries that are
// not symbolic links or not named COM<n> with n >= 1 are left out.
std::vector<NumberedPortLink> portLinksIn(const std::string& folder);

// The stable names /dev/serial/by-id/... (under byIdFolder) that lead to the device node.
std::vector<std::string> stableNamesOf(const std::string& deviceNode,
                                       const std::string& byIdFolder = "/dev/serial/by-id/");
