// The lines the link sends and receives, announced to whoever watches the traffic.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Observers.h"

enum class LineDirection { Sent, Received };

// One line as it went over the wire, valid only during the notification.
struct LinkLine {
    LineDirection Direction = LineDirection::Sent;
    uint64_t MonotonicUs = 0;  // CLOCK_MONOTONIC in microseconds: sent, or its end received
    std::string_view Text;     // the line's bytes without the ending CR
    bool Cut = false;          // a received line longer than the receive buffer, cut there
};

// The program-wide watchers of the link's traffic.
extern platform::Observers<LinkLine> LinkLines;

// The clock lines are stamped with: CLOCK_MONOTONIC in microseconds unless a test points it at
// a clock of its own. Read only when someone watches.
extern uint64_t (*LineClock)();
