// The profile name and its check.
#include "platform/Profile.h"

namespace platform {

std::string ProfileName;

namespace {

// Plain ranges, unlike isalnum, do not depend on the locale, and a byte above 127 matches none,
// whether char is signed or not.
bool allowedInName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

}  // namespace

std::string profileNameProblem(std::string_view name) {
    // The empty test comes first because front() on an empty view is undefined.
    bool allowed = !name.empty() && name.size() <= kProfileNameLimit && name.front() != '.';
    for (const char c : name)
        allowed = allowed && allowedInName(c);
    if (allowed)
        return {};
    return "a profile name is 1 to " + std::to_string(kProfileNameLimit) +
           " letters, digits, '-', '_' or '.', not starting with '.'";
}

}  // namespace platform
