// The operating system's millisecond tick count, replaceable so tests can drive time.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock, truncated to 32 bits (wraps about every 49.7 days).
uint32_t monotonicTickCount();

// Microseconds of the monotonic clock (CLOCK_MONOTONIC); other programs on the machine read the
// same clock.
uint64_t monotonicMicroseconds();

// The tick source every time-dependent part reads; tests point it at their own clock.
extern uint32_t (*TickSource)();

// The current tick count from TickSource.
inline uint32_t GetTickCount() {
    return TickSource();
}

}  // namespace platform
