// The date-time stamp, counted in whole integers so that no second is lost to rounding.
#include "control/DateTimeStamp.h"

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

uint32_t dateTimeStampOf(const platform::LocalDateTime& when) {
    static const int64_t kEpochDays = daysFromCivil(1899, 12, 30);
    const int64_t days = daysFromCivil(when.Year, when.Month, when.Day) - kEpochDays;
    const int64_t seconds = days * 86400 + when.Hour * 3600 + when.Minute * 60 + when.Second;
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds));
}
