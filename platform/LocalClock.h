// The local date and time, replaceable so tests can fix the calendar.
#pragma once

namespace platform {

// A broken-down local date and time (month 1..12, day 1..31).
struct LocalDateTime {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// The current local date and time from the system clock and time zone.
LocalDateTime systemLocalNow();

// The clock every part reads; tests point it at their own calendar.
extern LocalDateTime (*LocalNow)();

}  // namespace platform
