// File failures in words.
#include "platform/FileFailure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"

namespace platform {

namespace {

// Turns a FileFailure into one English sentence for the operator. The two message functions put
// the full path in front of what fileReason says. fileReason picks by Fault the one other field to
// read, Error, Type or Limit, and ignores the rest.
constexpr uint64_t kKilobyte = 1024;
constexpr uint64_t kMegabyte = kKilobyte * 1024;

std::string kindOf(uint32_t type) {
    // The mask lets a whole st_mode in as well as its type bits alone.
    switch (type & S_IFMT) {
        case S_IFDIR:
            return "a folder";
        case S_IFIFO:
            return "a FIFO";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFSOCK:
            return "a socket";
        case S_IFLNK:
            return "a symbolic link";
        default:
            return "something";
    }
}

std::string sizeText(uint64_t bytes) {
    const auto count = [](uint64_t n) { return integerText(static_cast<int64_t>(n)); };
    // Only exact multiples get the larger unit, so the bound is never rounded: 65536 gives "64
    // KB", while 1536 leaves 512 over and stays "1536 bytes".
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return count(bytes / kMegabyte) + " MB";
    if (bytes >= kKilobyte && bytes % kKilobyte == 0)
        return count(bytes / kKilobyte) + " KB";
    return count(bytes) + " bytes";
}

std::string systemText(int error) {
    // strerrordesc_np, unlike strerror, is neither translated by the locale nor shared between
    // threads; the result reader words its failures off the window's thread.
    const char* text = strerrordesc_np(error);
    // An errno unknown to the library gives null and is shown by its number.
    return text != nullptr ? text : "error " + integerText(error);
}

}  // namespace

bool FileFailure::missing() const {
    // Other refusals, such as EACCES, do not count, because a file may well stand there.
    return Fault == FileFault::System && (Error == ENOENT || Error == ENOTDIR);
}

std::string fileReason(const FileFailure& failure) {
    switch (failure.Fault) {
        case FileFault::None:
            return {};
        case FileFault::System:
            return systemText(failure.Error);
        case FileFault::NotRegular:
            return kindOf(failure.Type) + ", not a regular file";
        case FileFault::TooLarge:
            return "larger than " + sizeText(failure.Limit);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::string readFailureMessage(const std::string& path, const FileFailure& failure) {
    return "Unable to read " + fullPath(path) + ": " + fileReason(failure);
}

std::string writeFailureMessage(const std::string& path, const FileFailure& failure) {
    return "Unable to write to " + fullPath(path) + ": " + fileReason(failure);
}

}  // namespace platform
