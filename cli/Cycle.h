// The controller's 20 ms cycle without a window, and the signals that interrupt it.
#pragma once

#include <cstdint>
#include <functional>

enum class CycleEnd { Done, TimedOut, Interrupted };

// From now on SIGINT and SIGTERM only mark the program as interrupted; the cycle sees it.
void installInterruptHandlers();

// Ticks the controller every 20 ms, missed periods not made up, until done() holds after a
// tick, limitMs have passed (0: no limit) or, unless ignoreInterrupt, a signal has arrived.
CycleEnd cycleUntil(const std::function<bool()>& done, uint32_t limitMs,
                    bool ignoreInterrupt = false);
