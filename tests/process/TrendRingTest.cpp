// The trend's ring of variable values: order, overwrite of the oldest, time across a tick wrap.
#include <gtest/gtest.h>

#include <vector>

#include "process/TrendRing.h"

namespace {

// Pins down how the ring keeps rows of variable values pushed with millisecond ticks: readers
// index from the oldest kept row, and a full ring drops its oldest. Small rings are filled and
// read back; the default one is only measured.
class TrendRingTest : public ::testing::Test {
protected:
    // Pushes a row of the 34 variables in which ISet (list index 2) holds value.
    void pushISet(TrendRing& ring, uint32_t tickMs, float value) {
        std::vector<float> values(34, 0.0f);
        values[kISet] = value;
        ring.push(tickMs, values);
    }

    static constexpr size_t kISet = 2;
};

TEST_F(TrendRingTest, KeepsTheNewestRowsOldestFirst) {
    TrendRing ring(3);
    for (int i = 0; i < 5; ++i)
        pushISet(ring, 1000 + 20 * static_cast<uint32_t>(i), static_cast<float>(i));
    EXPECT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring.pushed(), 5u);
    // Five pushes into three rows drop values 0 and 1, so row 0 holds 2. Its time is 0.04 s,
    // counted from the first push at 1000 ms and not from the oldest row kept.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(ring.value(i, kISet), static_cast<float>(i + 2));
        EXPECT_DOUBLE_EQ(ring.seconds(i), 0.02 * static_cast<double>(i + 2));
    }
    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
    EXPECT_EQ(ring.pushed(), 5u) << "readers still see which rows are new";
}

TEST_F(TrendRingTest, TimeRunsOnAcrossTheTickCountWrap) {
    TrendRing ring(4);
    pushISet(ring, 0xFFFFFFF0u, 1);
    pushISet(ring, 0x00000004u, 2);
    // From 0xFFFFFFF0 it is 16 ms to the wrap and 4 ms beyond, 20 ms in unsigned arithmetic.
    EXPECT_DOUBLE_EQ(ring.seconds(1) - ring.seconds(0), 0.020);
}

TEST_F(TrendRingTest, HoldsEveryListedVariableAndZeroBeyondTheList) {
    TrendRing ring(2);
    std::vector<float> values(34, 0.0f);
    values[8] = 1.25f;
    values[33] = -2.5f;
    ring.push(0, values);
    ring.push(20, std::vector<float>(kMaxItems + 5, 7.0f));
    EXPECT_FLOAT_EQ(ring.value(0, 8), 1.25f);
    EXPECT_FLOAT_EQ(ring.value(0, 33), -2.5f);
    EXPECT_FLOAT_EQ(ring.value(0, kMaxItems - 1), 0.0f);
    EXPECT_FLOAT_EQ(ring.value(1, kMaxItems - 1), 7.0f) << "values beyond the ring's width dropped";
}

TEST_F(TrendRingTest, TenMinutesOfCyclesFitInAFewMegabytes) {
    const TrendRing ring;
    // 600000 / 20 asks for 30000 rows by default.
    EXPECT_EQ(ring.capacity() * 20, 600000u) << "10 min of 20 ms cycles";
    EXPECT_LE(ring.bytes(), 6u * 1024 * 1024);
}

}  // namespace
