// The error raised when the operating system refuses a settings or data set write.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/FileFailure.h"

namespace platform {

// Carries the operator's message "Unable to write to <full path>: <reason>"; the event loop
// shows it.
class WriteError : public std::runtime_error {
public:
    WriteError(const std::string& path, const FileFailure& failure)
        : std::runtime_error(writeFailureMessage(path, failure)), Failure(failure) {}

    // Why the write was refused.
    FileFailure Failure;
};

}  // namespace platform
