// The monotonic millisecond tick count.
#include "platform/TickCount.h"

#include <ctime>

namespace platform {

uint32_t monotonicTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Summed in 64 bits before the cast keeps the low 32: 4294967297 ms becomes 1, so a later
    // count can be the smaller number.
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// A constant address, set before any dynamic initialiser runs.
uint32_t (*TickSource)() = &monotonicTickCount;

}  // namespace platform
