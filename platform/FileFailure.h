// Why a file could not be read or written, and the one message that tells the operator so.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class FileFault {
    None,        // nothing went wrong
    System,      // the system refused a call: Error holds its errno
    NotRegular,  // a folder, FIFO, device, socket or (not followed) link stands at the path
    TooLarge,    // the file is larger than the reader takes: Limit holds the bound
};

// One failure of a file operation. The window, the command line and every save word it through
// fileReason and the two messages below, so they all say the same.
struct FileFailure {
    FileFault Fault = FileFault::None;
    int Error = 0;       // System: errno of the refused call (ENOSPC, EACCES, ...)
    uint32_t Type = 0;   // NotRegular: the S_IFMT bits of what stands at the path
    uint64_t Limit = 0;  // TooLarge: the bound in bytes

    static FileFailure system(int error) { return {FileFault::System, error, 0, 0}; }
    static FileFailure notRegular(uint32_t type) { return {FileFault::NotRegular, 0, type, 0}; }
    static FileFailure tooLarge(uint64_t limit) { return {FileFault::TooLarge, 0, 0, limit}; }

    bool failed() const { return Fault != FileFault::None; }
    // Nothing stands at the path, or a folder on the way to it is missing.
    bool missing() const;
};

// The reason in words, in English whatever the locale: the system's text for the errno ("No
// space left on device"), "a FIFO, not a regular file", "larger than 200 MB".
std::string fileReason(const FileFailure& failure);

// "Unable to read <full path>: <reason>".
std::string readFailureMessage(const std::string& path, const FileFailure& failure);

// "Unable to write to <full path>: <reason>", the text every refused save shows.
std::string writeFailureMessage(const std::string& path, const FileFailure& failure);

}  // namespace platform
