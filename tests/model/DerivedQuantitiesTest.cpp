// The set-point floor, the heater resistance and the temperature estimate.
#include <gtest/gtest.h>

#include <limits>

#include "model/DerivedQuantities.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"

namespace {

// Checks UpdateDerived, which reads and writes the program-wide Variables. It raises the two
// current set points to ISetMin, copies the selected resistance into Resistance and works out
// TempEst from it. Each test sets the inputs, runs the update and looks at values and change
// counters, since the counters tell an assignment from an untouched field.
class DerivedQuantities : public ::testing::Test {
protected:
    // The rebuild restores the default values, so a NaN or a set point left by an earlier test
    // cannot leak into the next one.
    void SetUp() override { BuildDefaultTable(device_); }
    CQuorinMetDevice device_;
    CQuorinMetVariables& v = Variables;
};

TEST_F(DerivedQuantities, FloorsBothSetPointsToISetMinOnly) {
    v.ISet.SetValue(0);
    v.IAcSet.SetValue(1);
    v.ISetMin.SetValue(2.5f);
    UpdateDerived();
    EXPECT_EQ(v.ISet.Value, 2.5f);
    EXPECT_EQ(v.IAcSet.Value, 2.5f);

    const int32_t iset = v.ISet.ChangeCount;
    UpdateDerived();
    EXPECT_EQ(v.ISet.ChangeCount, iset) << "a set point equal to ISetMin is not reassigned";

    // 5000 is above the upper clip limit of ISet, but Value keeps it; clipping affects ValueClip
    // only.
    v.ISet.SetValue(5000);
    UpdateDerived();
    EXPECT_EQ(v.ISet.Value, 5000.0f) << "no upper limit here";
}

// One comparison cannot serve both cases: value < floor is false for either NaN, and !(value >=
// floor) is true for either. A NaN floor therefore has to be ruled out separately.
TEST_F(DerivedQuantities, NaNFloorLeavesTheSetPointsAlone) {
    v.ISet.SetValue(40);
    v.IAcSet.SetValue(30);
    v.ISetMin.Value = std::numeric_limits<float>::quiet_NaN();
    const int32_t iset = v.ISet.ChangeCount;
    const int32_t iacset = v.IAcSet.ChangeCount;
    UpdateDerived();
    EXPECT_EQ(v.ISet.Value, 40.0f);
    EXPECT_EQ(v.IAcSet.Value, 30.0f);
    EXPECT_EQ(v.ISet.ChangeCount, iset) << "no write of ISet goes out";
    EXPECT_EQ(v.IAcSet.ChangeCount, iacset);

    v.ISet.Value = std::numeric_limits<float>::quiet_NaN();
    v.ISetMin.SetValue(2.5f);
    UpdateDerived();
    EXPECT_EQ(v.ISet.Value, 2.5f) << "a NaN set point is still floored";
}

TEST_F(DerivedQuantities, ResistanceFollowsTheSelectedSource) {
    v.RDc.SetValue(101);
    v.RAc.SetValue(102);
    const struct {
        float source;
        float resistance;
    } cases[] = {{0, 101}, {1, 102}, {7, 102}, {-1, 102}};
    // Only source 0 selects RDc; 7 and -1 fall to RAc just as 1 does.
    for (const auto& c : cases) {
        v.ResSource.SetValue(c.source);
        UpdateDerived();
        EXPECT_EQ(v.Resistance.Value, c.resistance) << c.source;
    }
}

TEST_F(DerivedQuantities, TemperatureEstimate) {
    v.RDc.SetValue(139.3f);
    v.ResSource.SetValue(0);
    v.RAmb.SetValue(100);
    v.Alpha.SetValue(3.93f);
    v.TempAmb.SetValue(25);
    UpdateDerived();
    // Alpha is in thousandths per degree: (139.3 / 100 - 1) / 0.00393 = 100 degrees above the
    // ambient 25.
    EXPECT_NEAR(v.TempEst.Value, 125.0f, 0.01f);

    // A zero ambient resistance or a zero Alpha would be a divisor, and a resistance of 0 or below
    // gives no usable ratio. In these cases the estimate falls back to TempAmb.
    const struct {
        float resistance, ambient, alpha;
    } guarded[] = {{139.3f, 0, 3.93f}, {0, 100, 3.93f}, {-5, 100, 3.93f}, {139.3f, 100, 0}};
    for (const auto& g : guarded) {
        v.RDc.SetValue(g.resistance);
        v.RAmb.SetValue(g.ambient);
        v.Alpha.SetValue(g.alpha);
        UpdateDerived();
        EXPECT_EQ(v.TempEst.Value, v.TempAmb.Value);
    }
}

TEST_F(DerivedQuantities, ResistanceAndEstimateCountAChangeOnEveryRun) {
    // The first run settles any flooring, so that the second one has no reason to touch the set
    // points.
    UpdateDerived();
    const int32_t resistance = v.Resistance.ChangeCount;
    const int32_t estimate = v.TempEst.ChangeCount;
    const int32_t iset = v.ISet.ChangeCount;
    const int32_t iacset = v.IAcSet.ChangeCount;
    UpdateDerived();
    EXPECT_EQ(v.Resistance.ChangeCount, resistance + 1);
    EXPECT_EQ(v.TempEst.ChangeCount, estimate + 1);
    EXPECT_EQ(v.ISet.ChangeCount, iset);
    EXPECT_EQ(v.IAcSet.ChangeCount, iacset);
}

}  // namespace
