// Bounded reads of regular files.
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr size_t kReadChunk = 65536;

}  // namespace

FileRead readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
    struct stat info {};
    FileRead result = FileRead::Read;
    if (fstat(fd, &info) != 0)
        result = FileRead::Failed;
    else if (!S_ISREG(info.st_mode))
        result = FileRead::NotRegular;
    else if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        result = FileRead::TooLarge;
    while (result == FileRead::Read) {
        // One byte beyond the limit tells a file that grew meanwhile.
        const size_t room = maxBytes + 1 - bytes.size();
        const size_t want = room < kReadChunk ? room : kReadChunk;
        const size_t old = bytes.size();
        bytes.resize(old + want);
        const ssize_t got = read(fd, bytes.data() + old, want);
        bytes.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result = FileRead::Failed;
        else if (bytes.size() > maxBytes)
            result = FileRead::TooLarge;
        else if (got == 0)
            break;
    }
    close(fd);
    if (result != FileRead::Read)
        bytes.clear();
    return result;
}

}  // namespace platform
