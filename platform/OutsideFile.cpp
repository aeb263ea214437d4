// Opening, reading and writing files from outside without waiting on what stands at the path.
#include "platform/OutsideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr size_t kReadChunk = 65536;
// Every descriptor: not inherited by the programs we start, never waiting, never making a
// terminal the controlling one.
constexpr int kCommonFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

int ioFlags(FileAccess access) {
    switch (access) {
        case FileAccess::Read:
            return O_RDONLY;
        case FileAccess::Replace:
            return O_WRONLY | O_TRUNC;
        case FileAccess::Keep:
            return O_RDWR;
        case FileAccess::Create:
            return O_WRONLY;
    }
    return O_RDONLY;
}

// The open descriptor when fstat finds a regular file; else closed, and the reason.
OutsideFile regularOnly(int fd) {
    if (fd < 0)
        return OutsideFile(FileFailure::system(errno));
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return OutsideFile(FileFailure::system(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return OutsideFile(FileFailure::notRegular(info.st_mode & S_IFMT));
    }
    return OutsideFile(fd, static_cast<uint64_t>(info.st_size));
}

// A new file at an empty name; O_CREAT without O_EXCL follows a dangling link to create its
// target, and whatever appeared at the name meanwhile is opened non-blocking and refused.
OutsideFile created(const std::string& path, FileAccess access, int noFollow) {
    const int exclusive = access == FileAccess::Create ? O_EXCL : 0;
    return regularOnly(open(path.c_str(),
                            ioFlags(access) | O_CREAT | exclusive | kCommonFlags | noFollow,
                            kNewFileMode));
}

}  // namespace

OutsideFile::~OutsideFile() {
    close();
}

OutsideFile::OutsideFile(OutsideFile&& other) noexcept
    : Fd(std::exchange(other.Fd, -1)), Size(other.Size), Failure(other.Failure) {}

OutsideFile& OutsideFile::operator=(OutsideFile&& other) noexcept {
    if (this != &other) {
        close();
        Fd = std::exchange(other.Fd, -1);
        Size = other.Size;
        Failure = other.Failure;
    }
    return *this;
}

ssize_t OutsideFile::read(char* buffer, size_t size) const {
    for (;;) {
        const ssize_t got = ::read(Fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

FileFailure OutsideFile::write(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t put = ::write(Fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return FileFailure::system(errno);
        // A regular file takes at least one byte or says why not; 0 would repeat forever.
        if (put == 0)
            return FileFailure::system(EIO);
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return {};
}

FileFailure OutsideFile::close() {
    if (Fd < 0)
        return {};
    // Linux frees the descriptor even when close fails, so it is never closed twice.
    const int result = ::close(std::exchange(Fd, -1));
    return result == 0 || errno == EINTR ? FileFailure{} : FileFailure::system(errno);
}

int OutsideFile::release() {
    return std::exchange(Fd, -1);
}

OutsideFile openOutsideFile(const std::string& path, FileAccess access, FileLinks links) {
    const int noFollow = links == FileLinks::Refuse ? O_NOFOLLOW : 0;
    if (access == FileAccess::Create)
        return created(path, access, noFollow);
    const int look = open(path.c_str(), O_PATH | O_CLOEXEC | noFollow);
    if (look < 0 && errno == ENOENT && access != FileAccess::Read)
        return created(path, access, noFollow);
    OutsideFile looked = regularOnly(look);
    if (!looked.isOpen())
        return looked;
    char reopen[32];
    std::snprintf(reopen, sizeof reopen, "/proc/self/fd/%d", looked.fd());
    return regularOnly(open(reopen, ioFlags(access) | kCommonFlags));
}

FileFailure readWholeFile(const std::string& path, size_t maxBytes, std::string& bytes,
                          FileLinks links) {
    bytes.clear();
    OutsideFile file = openOutsideFile(path, FileAccess::Read, links);
    if (!file.isOpen())
        return file.failure();
    if (file.size() > maxBytes)
        return FileFailure::tooLarge(maxBytes);
    bytes.reserve(static_cast<size_t>(file.size()));
    FileFailure failure;
    for (;;) {
        // One byte beyond the bound tells a file that grew meanwhile.
        const size_t left = maxBytes - bytes.size();
        const size_t want = left < kReadChunk ? left + 1 : kReadChunk;
        const size_t old = bytes.size();
        bytes.resize(old + want);
        const ssize_t got = file.read(bytes.data() + old, want);
        bytes.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got < 0)
            failure = FileFailure::system(errno);
        else if (bytes.size() > maxBytes)
            failure = FileFailure::tooLarge(maxBytes);
        if (got <= 0 || failure.failed())
            break;
    }
    if (failure.failed())
        bytes.clear();
    return failure;
}

FileFailure writeWholeFile(const std::string& path, std::string_view bytes) {
    OutsideFile file = openOutsideFile(path, FileAccess::Replace);
    if (!file.isOpen())
        return file.failure();
    const FileFailure written = file.write(bytes);
    const FileFailure closed = file.close();
    return written.failed() ? written : closed;
}

}  // namespace platform
