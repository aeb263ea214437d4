// The current fuzz input as an unlinked temporary file, reached through /proc/self/fd.
#include "fuzz/FuzzInputFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Unlinked at once and reopened by path through /proc, so no run, however it ends, leaves a
// file behind.
int inputFd() {
    static const int fd = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/fuzzXXXXXX";
        const int created = mkstemp(pattern.data());
        if (created < 0) {
            std::perror("fuzz input file");
            std::abort();
        }
        unlink(pattern.c_str());
        return created;
    }();
    return fd;
}

}  // namespace

const std::string& fuzzInputPath() {
    static const std::string path = "/proc/self/fd/" + std::to_string(inputFd());
    return path;
}

void setFuzzInputFile(const uint8_t* data, size_t size) {
    const int fd = inputFd();
    // A file that silently kept old bytes would make every later input meaningless.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("fuzz input file");
        std::abort();
    }
}
