// The signed difference of wrapping 32-bit counters and tick counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/WrapDifference.h"

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr uint32_t kUintMax = std::numeric_limits<uint32_t>::max();

TEST(WrapDifference, SignedCountersAcrossTheirWrap) {
    struct Case {
        int32_t Later;
        int32_t Earlier;
        int32_t Difference;
    };
    const Case cases[] = {
        {5, 3, 2},
        {3, 5, -2},
        {7, 7, 0},
        {kIntMin, kIntMax, 1},  // ChangeCount stepped once past INT32_MAX
        {kIntMin + 4, kIntMax - 5, 10},
        {kIntMax, kIntMin, -1},  // a copy taken after the wrap is ahead, not far behind
        {0, -1, 1},
        {-1, 0, -1},
        {kIntMax, 0, kIntMax},  // as far apart as the difference can tell
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wrapDifference(c.Later, c.Earlier), c.Difference)
            << c.Later << " - " << c.Earlier;
}

TEST(WrapDifference, TickCountsAcrossTheirWrap) {
    struct Case {
        uint32_t Later;
        uint32_t Earlier;
        int32_t Difference;
    };
    const Case cases[] = {
        {1020, 1000, 20},          {1000, 1020, -20},
        {0, kUintMax, 1},  // 49.7 days after boot
        {19, kUintMax - 20, 40},   {kUintMax, 0, -1},
        {0x80000000u, 0, kIntMin},  // 2^31 apart: beyond what the difference can tell
        {0x7FFFFFFFu, 0, kIntMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wrapDifference(c.Later, c.Earlier), c.Difference)
            << c.Later << " - " << c.Earlier;
}

}  // namespace
