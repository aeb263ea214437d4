// How a port number names a serial device.
#pragma once

#include <cstdint>
#include <string>

// The device that port number n names: the entry ports/COM<n> in the program's writable folder
// (platform::writableFolder: beside the executable, or ~/.config/quorinmet/) when
// it exists (normally a symbolic link to /dev/ttyUSB0, a pseudo-terminal, ...), otherwise
// /dev/ttyS<n-1>; empty for a number below 1.
std::string portDevicePath(int32_t portNo);

// Same, looking for ports/COM<n> in the given folder (with a trailing "/").
std::string portDevicePath(int32_t portNo, const std::string& folder);
