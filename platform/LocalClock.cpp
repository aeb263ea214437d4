// The local date and time from the system clock.
#include "platform/LocalClock.h"

#include <ctime>

namespace platform {

LocalDateTime systemLocalNow() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

LocalDateTime (*LocalNow)() = &systemLocalNow;

}  // namespace platform
