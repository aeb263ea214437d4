// Evaluation, scaling, history and display text of a variable record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/QuorinMetDataItem.h"

namespace {

// Checks how one variable record judges, scales, records and shows its value. An item is prepared
// by Init, followed by SetLimits or SetDiscLabels. Assignments through SetValue, SetValueText and
// RawToValue then update Value and raise ChangeCount, with Status and ValueClip following from the
// limits. ValueToRaw goes the other way and counts no change. DisplayText draws on ValueClip for
// continuous variables and on the labels for discrete ones. Some tests write fields directly to
// get round that evaluation.
CQuorinMetDataItem limited(float minClip, float maxClip, float minOvl, float maxOvl) {
    CQuorinMetDataItem item;
    item.Init("X", "", 0, "%0.1f", 0, kPriorityLo, 1);
    item.SetLimits("%0.1f", minClip, maxClip, minOvl, maxOvl, 0, 1, 0);
    return item;
}

// Status 3 means that both the clip and the overload test hit. With the ranges used below, -1
// reaches the lower overload limit and is also under the clip limit 0, while 15 is past 10 but
// short of 20 and reports the clip alone.
struct EvaluateCase {
    float value;
    int32_t status;
    float clip;
};

TEST(DataItemEvaluate, LimitsCountAsBeyond) {
    // Clip range 0..10 inside overload range -1..20; a value equal to a limit counts as beyond it.
    const EvaluateCase cases[] = {
        {5, 0, 5},
        {0, kStatusClip, 0},
        {10, kStatusClip, 10},
        {-1, 3, 0},
        {20, 3, 10},
        {-5, 3, 0},
        {25, 3, 10},
        {-0.5f, kStatusClip, 0},
        {15, kStatusClip, 10},
    };
    for (const EvaluateCase& c : cases) {
        CQuorinMetDataItem item = limited(0, 10, -1, 20);
        item.SetValue(c.value);
        EXPECT_EQ(item.Status, c.status) << c.value;
        EXPECT_EQ(item.ValueClip, c.clip) << c.value;
    }
}

// Ordered comparisons with NaN are false, so the lower tests must have the form !(value > limit)
// to catch it. Written as value <= limit they would let a NaN through with Status 0.
TEST(DataItemEvaluate, NanFiresOnlyTheLowerTests) {
    CQuorinMetDataItem item = limited(0, 10, -1, 20);
    item.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(item.Status, 3);
    EXPECT_EQ(item.ValueClip, 0.0f);
}

// With 10 as lower and 5 as upper limit, 7 is beyond both. The result 5 shows that the upper limit
// is applied last; the opposite order would leave 10.
TEST(DataItemEvaluate, InvertedClipRangeEndsAtUpperLimit) {
    CQuorinMetDataItem item = limited(10, 5, -100, 100);
    item.SetValue(7);
    EXPECT_EQ(item.Status, kStatusClip);
    EXPECT_EQ(item.ValueClip, 5.0f);
}

TEST(DataItemEvaluate, OverloadWithoutClipWhenClipLimitIsAboveOverloadLimit) {
    // IAcSet: clip up to 199.9, overload from 120.
    CQuorinMetDataItem item = limited(0, 199.9f, -10, 120);
    item.SetValue(150);
    EXPECT_EQ(item.Status, kStatusOverload);
    EXPECT_EQ(item.ValueClip, 150.0f);
}

TEST(DataItemChange, EveryAssignmentCounts) {
    CQuorinMetDataItem item = limited(0, 10, -1, 20);
    EXPECT_EQ(item.ChangeCount, 1);
    // Assigning the value it already has still counts, because the counter follows assignments and
    // not differences.
    item.SetValue(item.Value);
    EXPECT_EQ(item.ChangeCount, 2);
    item.SetValueText("");
    EXPECT_EQ(item.ChangeCount, 3);
    EXPECT_EQ(item.Value, 0.0f);
    item.SetValueText("  7.25 mA");
    EXPECT_EQ(item.Value, 7.25f);
    item.SetValueText("abc");
    EXPECT_EQ(item.Value, 0.0f);
    EXPECT_EQ(item.ChangeCount, 5);
    item.ValueToRaw();
    EXPECT_EQ(item.ChangeCount, 5);
}

// 1e39 fits a double but not a float, whose largest value is about 3.4e38, so the test has to be
// made against the float range. Such text leaves Value and ChangeCount alone, unlike "abc" above,
// which assigns 0.
TEST(DataItemChange, OverflowingTextIsNoValue) {
    CQuorinMetDataItem item = limited(0, 10, -1, 20);
    item.SetValue(4);
    const int32_t changes = item.ChangeCount;
    for (const char* text : {"1e999", "-1e999", "1e39"}) {
        item.SetValueText(text);
        EXPECT_EQ(item.Value, 4.0f) << text;
        EXPECT_EQ(item.ChangeCount, changes) << text;
    }
    item.ValueToRaw();
    EXPECT_EQ(item.ValueRaw, 4);
}

// Signed overflow is undefined in C++, so the step past INT32_MAX has to be computed in a way that
// wraps.
TEST(DataItemChange, CounterWrapsWithoutOverflow) {
    CQuorinMetDataItem item;
    item.ChangeCount = INT32_MAX;
    item.SetValue(1);
    EXPECT_EQ(item.ChangeCount, INT32_MIN);
}

TEST(DataItemInit, RestartsCountersAndKeepsOtherFields) {
    CQuorinMetDataItem item;
    // The fields start out nonzero so that a reset by Init can be told from a field it leaves
    // alone.
    item.ValueNom = 3;
    item.Uploads = 4;
    item.DiscVals = 2;
    item.ValueRaw = 99;
    item.SyncCount = 7;
    item.Init("ISet", "mA", -1, "%0.1f", 2.5f, kPriorityLo, 1);
    EXPECT_EQ(item.Value, 2.5f);
    EXPECT_EQ(item.ValueInit, 2.5f);
    EXPECT_EQ(item.ValueRaw, 0);
    EXPECT_EQ(item.DiscVals, 0);
    EXPECT_EQ(item.ChangeCount, 1);
    EXPECT_EQ(item.SyncCount, 0);
    EXPECT_EQ(item.ValueNom, 3.0f);
    EXPECT_EQ(item.Uploads, 4);
}

struct RawCase {
    float value;
    int32_t decWeight;
    int32_t raw;
};

TEST(DataItemScaling, ValueToRawRoundsHalfUpAfterStepwiseScaling) {
    const RawCase cases[] = {
        {2.5f, -1, 25},   {26.999f, -3, 26999}, {1.26f, -1, 13}, {2.5f, 0, 3},  {0.5f, 0, 1},
        {1.5f, 0, 2},     {-2.3f, 0, -2},       {-0.7f, 0, -1},  {-0.5f, 0, 0}, {-2.5f, 0, -2},
        {1234.0f, 2, 12}, {3.5f, -2, 350},      {0.001f, -3, 1}, {0, -3, 0},
    };
    for (const RawCase& c : cases) {
        CQuorinMetDataItem item;
        item.Init("X", "", c.decWeight, "%g", c.value, 0, 0);
        EXPECT_EQ(item.ValueToRaw(), c.raw) << c.value << " at " << c.decWeight;
        EXPECT_EQ(item.ValueRaw, c.raw);
    }
}

// Casting a NaN or an out-of-range float to int32_t is undefined, so the range must be settled
// before the cast.
TEST(DataItemScaling, ValueToRawSaturatesAndMapsNanToZero) {
    CQuorinMetDataItem item;
    item.Init("X", "", -3, "%g", 1e30f, 0, 0);
    EXPECT_EQ(item.ValueToRaw(), std::numeric_limits<int32_t>::max());
    item.Value = -1e30f;
    EXPECT_EQ(item.ValueToRaw(), std::numeric_limits<int32_t>::min());
    item.Value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(item.ValueToRaw(), 0);
    item.Value = std::numeric_limits<float>::infinity();
    EXPECT_EQ(item.ValueToRaw(), std::numeric_limits<int32_t>::max());
    item.DecWeight = std::numeric_limits<int32_t>::min();  // from a hostile data set file
    // Ten of the requested multiplications already take 1 to 10^10, past the int32_t range, so the
    // result is the upper bound.
    item.Value = 1;
    EXPECT_EQ(item.ValueToRaw(), std::numeric_limits<int32_t>::max());
}

TEST(DataItemScaling, RawToValueScalesStepwiseInFloat) {
    CQuorinMetDataItem item;
    item.Init("HVSet", "V", -3, "%0.3f", 0, kPriorityHi, 1);
    item.SetLimits("%06.3f", 0, 26.999f, -0.001f, 27, kOvlFlash, 3, 0);
    item.ValueRaw = 26999;
    item.RawToValue();
    // Three rounded steps give 26.998998..., just below the float nearest to 26.999.
    EXPECT_LT(item.Value, 26.999f);
    EXPECT_EQ(item.Value, static_cast<float>(
                              static_cast<float>(static_cast<float>(26999.0f * 0.1) * 0.1) * 0.1));
    // The rounding matters here: a value equal to a limit counts as beyond it, so a result of
    // exactly 26.999 would have been reported as clipped.
    EXPECT_EQ(item.Status, 0);
    EXPECT_EQ(item.ChangeCount, 2);

    item.DecWeight = 2;
    item.ValueRaw = -7;
    item.RawToValue();
    EXPECT_EQ(item.Value, -700.0f);
}

// Once 100 samples are held, further ones are dropped, so the 101st, with value 100, is lost.
// ClearHistory resets the count alone and leaves the old samples in the array.
TEST(DataItemHistory, KeepsTheFirstHundredSamples) {
    CQuorinMetDataItem item;
    item.Init("X", "", 0, "%g", 0, 0, 0);
    for (int i = 0; i < 101; ++i) {
        item.Value = static_cast<float>(i);
        item.PushHistory();
    }
    EXPECT_EQ(item.HistoryCount, 100);
    EXPECT_EQ(item.History[99], 99.0f);
    item.ClearHistory();
    EXPECT_EQ(item.HistoryCount, 0);
    EXPECT_EQ(item.History[5], 5.0f);
}

struct DisplayCase {
    float value;
    const char* text;
};

// A label shows only while the value is close to its number: 0.05 still reads as 0, but 0.1 is
// already outside, and a value near neither number gives empty text.
TEST(DataItemDisplay, DiscreteLabelsUseAStrictWindow) {
    const DisplayCase cases[] = {
        {0, "OFF"}, {0.05f, "OFF"}, {0.1f, ""}, {0.5f, ""}, {0.95f, "ON"}, {1, "ON"}, {2, ""},
    };
    for (const DisplayCase& c : cases) {
        CQuorinMetDataItem item;
        item.Init("HVConEna", "", 0, "%0.0f", c.value, kPriorityLo, 1);
        // The labels must come after Init, which sets DiscVals back to 0.
        item.SetDiscLabels(2, "OFF", "ON");
        EXPECT_EQ(item.DisplayText(), c.text) << c.value;
    }
}

TEST(DataItemDisplay, ContinuousShowsTheClippedValueWithFormatMet) {
    CQuorinMetDataItem item;
    item.Init("ISet", "mA", -1, "%0.1f", 2.5f, kPriorityLo, 1);
    item.SetLimits("%06.1f", 0, 1199.9f, -10, 1200, kOvlFlash, 0x3F, 0);
    EXPECT_EQ(item.DisplayText(), "0002.5");
    item.SetValue(5000);
    EXPECT_EQ(item.DisplayText(), "1199.9");
    item.FormatMet = "";
    EXPECT_EQ(item.DisplayText(), "");
}

}  // namespace
