// The trend's ring of variable values: order, overwrite of the oldest, time across a tick wrap.
#include <gtest/gtest.h>

#include "model/VariableTable.h"
#include "process/TrendRing.h"
#include "records/QuorinMetDevice.h"

namespace {

class TrendRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        QuorinMetDevice = CQuorinMetDevice{};
        BuildDefaultTable(QuorinMetDevice);
    }

    // Pushes a row in which ISet (list index 2) holds value.
    void pushISet(TrendRing& ring, uint32_t tickMs, float value) {
        Variables.ISet.SetValue(value);
        ring.push(tickMs, QuorinMetDevice);
    }

    static constexpr size_t kISet = 2;
};

TEST_F(TrendRingTest, KeepsTheNewestRowsOldestFirst) {
    TrendRing ring(3);
    for (int i = 0; i < 5; ++i)
        pushISet(ring, 1000 + 20 * static_cast<uint32_t>(i), static_cast<float>(i));
    EXPECT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring.pushed(), 5u);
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
    EXPECT_DOUBLE_EQ(ring.seconds(1) - ring.seconds(0), 0.020);
}

TEST_F(TrendRingTest, HoldsEveryListedVariableAndZeroBeyondTheList) {
    TrendRing ring(2);
    Variables.VSense.SetValue(1.25f);
    ring.push(0, QuorinMetDevice);
    EXPECT_FLOAT_EQ(ring.value(0, 8), 1.25f);
    EXPECT_FLOAT_EQ(ring.value(0, kMaxItems - 1), 0.0f);
}

TEST_F(TrendRingTest, TenMinutesOfCyclesFitInAFewMegabytes) {
    const TrendRing ring;
    EXPECT_EQ(ring.capacity() * 20, 600000u) << "10 min of 20 ms cycles";
    EXPECT_LE(ring.bytes(), 6u * 1024 * 1024);
}

}  // namespace
