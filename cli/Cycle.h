// The signals that interrupt the command line's cycle.
#pragma once

#include <cstdint>
#include <functional>

#include "control/PacedCycle.h"

// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT only mark the program as interrupted; the
// cycle sees it. SIGPIPE is ignored: output that cannot be written is told at the end
// (cli/Output.h), and a reader that went away does not end a run.
void installInterruptHandlers();

// True once one of those signals has arrived.
bool interrupted();

// runCycleUntil of the controller, ended early by those signals unless ignoreInterrupt.
CycleEnd cycleUntil(const std::function<bool()>& done, uint32_t limitMs,
                    bool ignoreInterrupt = false);
