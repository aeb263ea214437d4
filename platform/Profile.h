// The instrument profile the program runs for, and the rule its name follows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest profile name.
constexpr size_t kProfileNameLimit = 64;

// The profile of this run (--profile); empty: none, the files of a program without profiles.
// Set once at start, before any folder is named.
extern std::string ProfileName;

// Why the text cannot name a profile, or empty when it can. A name steers folder names, so
// only 1 to 64 letters, digits, '-', '_' and '.' are taken, not starting with '.' (no "..", no
// hidden folder, no "/", no bytes outside ASCII).
std::string profileNameProblem(std::string_view name);

}  // namespace platform
