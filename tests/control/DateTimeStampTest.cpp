// The date-time stamp: whole seconds since 1899-12-30, modulo 2^32.
#include <gtest/gtest.h>

#include "control/DateTimeStamp.h"

namespace {

struct StampCase {
    platform::LocalDateTime when;
    uint32_t stamp;
};

TEST(DateTimeStamp, WholeSecondsSinceTheEpochDay) {
    const StampCase cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0u},
        {{1899, 12, 31, 0, 0, 0}, 86400u},
        {{1900, 3, 1, 0, 0, 0}, 61u * 86400u},  // 1900 is no leap year
        {{2026, 12, 16, 0, 0, 0}, 46372u * 86400u},
        {{2026, 12, 15, 23, 59, 59}, 46372u * 86400u - 1u},
        {{2026, 12, 16, 12, 34, 56}, 46372u * 86400u + 45296u},
        // The stamp wraps to 0 exactly 2^32 seconds after the epoch.
        {{2036, 2, 5, 6, 28, 15}, 0xFFFFFFFFu},
        {{2036, 2, 5, 6, 28, 16}, 0u},
        {{2036, 2, 5, 6, 28, 17}, 1u},
    };
    for (const StampCase& c : cases)
        EXPECT_EQ(dateTimeStampOf(c.when), c.stamp)
            << c.when.Year << "-" << c.when.Month << "-" << c.when.Day << " " << c.when.Hour << ":"
            << c.when.Minute << ":" << c.when.Second;
}

}  // namespace
