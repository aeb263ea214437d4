// A full disk as every process sees it, root too: the file size limit, for as long as it lives.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

// While alive, a write that would make a file longer than the limit fails with EFBIG; SIGXFSZ,
// which would otherwise end the process, is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &Saved) != 0)
            throw std::runtime_error("getrlimit failed");
        SavedHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = Saved;
        limited.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
            signal(SIGXFSZ, SavedHandler);
            throw std::runtime_error("setrlimit failed");
        }
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        signal(SIGXFSZ, SavedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit Saved{};
    sighandler_t SavedHandler = SIG_DFL;
};
