// The program-wide watchers of the link traffic.
#include "link/LinkLines.h"

#include "platform/TickCount.h"

platform::Observers<LinkLine> LinkLines;

uint64_t (*LineClock)() = &platform::monotonicMicroseconds;
