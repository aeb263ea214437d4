// Whole seconds since 1899-12-30 00:00 local time, kept modulo 2^32.
#pragma once

#include <cstdint>

#include "platform/LocalClock.h"

// The stamp of a local date and time: whole days since 1899-12-30 times 86400 plus the
// seconds of the day, modulo 2^32 (it wraps to 0 at 2036-02-05 06:28:16).
uint32_t dateTimeStampOf(const platform::LocalDateTime& when);
