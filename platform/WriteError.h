// The error raised when the operating system refuses a settings or data set write.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/ExecutablePath.h"

namespace platform {

// Carries the operator's message "Unable to write to <full path>"; the event loop shows it.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const std::string& path)
        : std::runtime_error("Unable to write to " + fullPath(path)) {}
};

}  // namespace platform
