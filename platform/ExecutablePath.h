// Where the running executable lives, and simple file-system questions about paths.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable (from /proc/self/exe); empty if it cannot be read.
std::string executablePath();

// Folder of the running executable, with a trailing "/".
std::string executableDir();

// The executable's file name without its folder.
std::string executableName();

// True when a file (or anything else) exists at the path.
bool fileExists(const std::string& path);

// The path made absolute against the working folder and normalised ("a/../b" gives
// "<working folder>/b"), so that a message tells the operator where; unchanged on failure.
std::string fullPath(const std::string& path);

// The folder part of a path including its trailing "/", or empty for a bare name.
std::string directoryPart(const std::string& path);

}  // namespace platform
