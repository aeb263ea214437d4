// The wire trace written by quorinmet-sim --trace.
#include "sim/WireTrace.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

// Opens the file for overwriting and returns a lambda whose copies share the handle, so the last
// copy to go closes it.
HostLineObserver openWireTrace(const std::string& path) {
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "w"), [](std::FILE* f) {
        // shared_ptr calls its deleter for a null pointer too, as after a failed fopen.
        if (f != nullptr)
            std::fclose(f);
    });
    if (!file)
        return {};
    return [file](const std::string& line, uint64_t firstByteUs) {
        std::fprintf(file.get(), "%" PRIu64 " %s\n", firstByteUs, line.c_str());
        std::fflush(file.get());
    };
}
