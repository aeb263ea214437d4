// The error raised when the operating system refuses a settings or data set write.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Carries the operator's message "Unable to write to <path>"; the event loop shows it.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const std::string& path)
        : std::runtime_error("Unable to write to " + path) {}
};

}  // namespace platform
