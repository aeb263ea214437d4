// Atomic replacement of a file: a synced temporary file renamed over it.
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/ExecutablePath.h"
#include "platform/OutsideFile.h"

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0666;

// The permissions the saved file keeps: the old file's, or those a new file would get.
mode_t fileMode(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return info.st_mode & 07777;
    // Only the window's thread makes files (the threads that read result files never do), so
    // reading the umask by setting it back is safe.
    const mode_t mask = umask(0);
    umask(mask);
    return kNewFileMode & ~mask;
}

// Makes the rename itself durable; the data is already safe, so a failure here is ignored.
void syncFolder(const std::string& path) {
    const std::string folder = directoryPart(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

}  // namespace

FileFailure replaceFileAtomically(const std::string& path, std::string_view bytes) {
    const mode_t mode = fileMode(path);
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return FileFailure::system(errno);
    OutsideFile file(fd, 0);
    FileFailure failure = file.write(bytes);
    if (!failure.failed() && (fchmod(fd, mode) != 0 || fsync(fd) != 0))
        failure = FileFailure::system(errno);
    const FileFailure closed = file.close();
    if (!failure.failed())
        failure = closed;
    if (!failure.failed() && rename(temporary.c_str(), path.c_str()) != 0)
        failure = FileFailure::system(errno);
    if (failure.failed()) {
        unlink(temporary.c_str());
        return failure;
    }
    syncFolder(path);
    return {};
}

}  // namespace platform
