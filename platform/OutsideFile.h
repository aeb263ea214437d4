// The one way the program opens a file from outside (result files, data sets, settings, the
// About text, saves and exports): never waiting at the open, never reading or writing through a
// FIFO, a device or a socket, never checking a path and then opening it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileFailure.h"

namespace platform {

// What a file is opened for. Every access takes a regular file only; whatever else stands at
// the path fails with FileFault::NotRegular and is not opened at all.
enum class FileAccess {
    Read,     // an existing regular file, read only
    Replace,  // a regular file emptied, or a new one (0666 less the umask), write only
    Keep,     // a regular file as it is, or a new empty one, for reading and writing
    Create,   // a new file only, write only: anything at the name (even a dangling link) fails
              // with EEXIST, so an existing file is never replaced
};

// Whether a symbolic link at the end of the path is followed. Refuse opens no link: a link
// there fails as not a regular file (a link in the folders above is followed).
enum class FileLinks { Follow, Refuse };

// An open regular file, closed with the object; when the open failed it holds no descriptor
// and failure() says why.
class OutsideFile {
public:
    OutsideFile() = default;
    explicit OutsideFile(FileFailure failure) : Failure(failure) {}
    OutsideFile(int fd, uint64_t size) : Fd(fd), Size(size) {}
    ~OutsideFile();
    OutsideFile(OutsideFile&& other) noexcept;
    OutsideFile& operator=(OutsideFile&& other) noexcept;
    OutsideFile(const OutsideFile&) = delete;
    OutsideFile& operator=(const OutsideFile&) = delete;

    bool isOpen() const { return Fd >= 0; }
    // The descriptor (close-on-exec, non-blocking, never a controlling terminal), or -1.
    int fd() const { return Fd; }
    // The file's size in bytes when it was opened (0 after Replace).
    uint64_t size() const { return Size; }
    // Why the open failed; FileFault::None while the file is open.
    const FileFailure& failure() const { return Failure; }

    // Reads up to size bytes, going on after an interruption: the count, 0 at the end of the
    // file, or -1 with errno set.
    ssize_t read(char* buffer, size_t size) const;
    // Writes all bytes, going on after interruptions and short writes; the refused write's
    // errno (ENOSPC, EFBIG, ...) as a failure, or none.
    FileFailure write(std::string_view bytes) const;
    // Closes the file: the close's own failure (a full disk may show only here), or none.
    FileFailure close();
    // Hands the descriptor over to the caller, who closes it (fdopen, a QFile, ...).
    int release();

private:
    int Fd = -1;
    uint64_t Size = 0;
    FileFailure Failure;
};

// Opens the file at path for the access. What stands at the path is looked at through an
// O_PATH descriptor, which opens nothing (a serial port would raise its modem lines at an open,
// a FIFO would wait for its other end); only a regular file is then opened, through that same
// descriptor (/proc/self/fd), so it is the file that was looked at and not whatever took the
// name meanwhile. A new file is created with O_CREAT, non-blocking, and looked at again.
OutsideFile openOutsideFile(const std::string& path, FileAccess access,
                            FileLinks links = FileLinks::Follow);

// Reads the whole regular file at path into bytes, at most maxBytes: a larger file (or one that
// grows beyond the bound while it is read) fails with FileFault::TooLarge. bytes is empty on
// every failure.
FileFailure readWholeFile(const std::string& path, size_t maxBytes, std::string& bytes,
                          FileLinks links = FileLinks::Follow);

// Makes bytes the whole content of the file at path (FileAccess::Replace): the first failure of
// the open, the writes or the close, or none.
FileFailure writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace platform
