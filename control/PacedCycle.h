// The controller's 20 ms cycle run in a loop, for front ends without an event loop and for the
// waits before a program exits.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

enum class CycleEnd { Done, TimedOut, Interrupted };

// Ticks the controller every 20 ms, missed periods not made up, until done() holds after a
// tick, limitMs have passed (0: no limit) or *interrupted (when given) is set, which a signal
// handler may do.
CycleEnd runCycleUntil(const std::function<bool()>& done, uint32_t limitMs,
                       const volatile std::sig_atomic_t* interrupted = nullptr);
