// The wire trace written by quorinmet-sim --trace.
#include "sim/WireTrace.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>

uint64_t monotonicMicroseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

HostLineObserver openWireTrace(const std::string& path) {
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "w"), [](std::FILE* f) {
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
