// Reading a small regular file without ever blocking on what else may stand at its path.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class FileRead {
    Read,        // the whole file is in bytes
    Missing,     // nothing at the path
    NotRegular,  // a folder, a FIFO, a device, ...: never opened for reading
    TooLarge,    // larger than the limit
    Failed,      // the system refused the open or a read
};

// Reads the file at path into bytes when it is a regular file of at most maxBytes bytes;
// bytes is empty otherwise. The open never waits (a FIFO does not stall it), and a file that
// grows while it is read is cut off at the limit and reported too large.
FileRead readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);

}  // namespace platform
