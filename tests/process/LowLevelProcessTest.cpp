// Tests of the low-level process machine: trip, waits, STOP and MEAS DATA.
#include <cmath>
#include <limits>

#include "process/ProcessStates.h"
#include "tests/process/ProcessFixture.h"

namespace processtest {
namespace {

// Drives the low-level state machine one call at a time and checks the state, the remaining wait
// and the set point that each call leaves. A test writes the globals through d and v, picks a
// LowState and calls stepAt, which runs StepLowLevel alone, so HighState stays as the test set it.
// STOP depends on that: with HighState 0 it passes on to idle within the call, otherwise it stays
// visible. Tests that loop over rows reset the globals for each row, because the last tick and the
// wait carry over between calls.
class LowLevelTest : public ProcessFixture {
protected:
    CQuorinMetDevice& d = QuorinMetDevice;
    CQuorinMetVariables& v = Variables;

    // One step at the given tick count.
    void stepAt(uint32_t now) {
        // The clock has to move before the step, which takes its elapsed time from the tick of the
        // previous call.
        FakeNow = now;
        StepLowLevel(d);
    }
};

// The limits are compared strictly, so the rows use std::nextafter for the smallest float above a
// limit; just above 1000 that is a step of about 0.00006.
struct TripCase {
    const char* name;
    float iSense;
    float pLoad;
    int32_t lowState;
    bool trips;
};

// Defaults: ISetMax 1000, PLoadMax 2000.
const TripCase kTripCases[] = {
    {"both exactly at their limits", 1000.0f, 2000.0f, 34, false},
    {"current just above", std::nextafter(1000.0f, 2000.0f), 0.0f, 34, true},
    {"power just above", 0.0f, std::nextafter(2000.0f, 3000.0f), 34, true},
    {"both above but idle", 1500.0f, 3000.0f, 0, false},
    {"current above during a wait for MEAS DATA", 1200.0f, 0.0f, 65, true},
};

// The wait starts at 500 and 100 ms pass, so a row without a trip ends at 400, even in idle, while
// a trip clears the wait at once.
TEST_F(LowLevelTest, SafetyTripIsStrictAndNeverFromIdle) {
    for (const TripCase& c : kTripCases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        v.ISense.SetValue(c.iSense);
        v.PLoad.SetValue(c.pLoad);
        d.LowState = c.lowState;
        d.LowDelay = 500;
        d.HighState = 96;  // STOP holds, so a trip stays visible as 16
        stepAt(100);
        if (c.trips) {
            EXPECT_EQ(d.LowState, kLowStop);
            EXPECT_EQ(d.LowDelay, 0);
        } else {
            EXPECT_EQ(d.LowState, c.lowState);
            EXPECT_EQ(d.LowDelay, 400);
        }
    }
}

// Idle only masks the excess and does not clear it: the same 1500 that was ignored at tick 20
// trips at tick 40, once a state is set.
TEST_F(LowLevelTest, ExcessTripsAsSoonAsAStateIsSet) {
    v.ISense.SetValue(1500.0f);
    stepAt(20);
    EXPECT_EQ(d.LowState, kLowIdle);
    d.LowState = kLowCurrentSettling;
    d.HighState = 112;
    stepAt(40);
    EXPECT_EQ(d.LowState, kLowStop);
}

// The trip must clear the 4000 ms wait as well as set STOP; only then can STOP act in the same
// call, zero ISet and go idle.
TEST_F(LowLevelTest, TripWithHighLevelIdlePassesStopInTheSameCall) {
    v.ISet.SetValue(300.0f);
    v.PLoad.SetValue(2500.0f);
    d.LowState = kLowCurrentSettled;
    d.LowDelay = 4000;
    stepAt(20);
    EXPECT_EQ(d.LowState, kLowIdle);
    EXPECT_EQ(d.LowDelay, 0);
    EXPECT_EQ(v.ISet.Value, 0.0f);
}

TEST_F(LowLevelTest, StopLeavesASetPointAtOrBelowISetMinAlone) {
    for (float iSet : {2.5f, 1.0f}) {  // ISetMin is 2.5
        resetGlobals();
        v.ISet.SetValue(iSet);
        // Taken after the test's own SetValue, so that even a rewrite of the same value would show
        // as a change.
        const int32_t changes = v.ISet.ChangeCount;
        d.LowState = kLowStop;
        stepAt(20);
        EXPECT_EQ(v.ISet.Value, iSet);
        EXPECT_EQ(v.ISet.ChangeCount, changes);
        EXPECT_EQ(d.LowState, kLowIdle);
    }
}

// Holding delays only the step to idle; the set point is already at 0 while STOP waits for
// HighState to return to 0.
TEST_F(LowLevelTest, StopHoldsWhileTheHighLevelIsBusy) {
    v.ISet.SetValue(50.0f);
    d.LowState = kLowStop;
    d.HighState = 100;
    for (uint32_t t = 20; t <= 100; t += 20) {
        stepAt(t);
        EXPECT_EQ(d.LowState, kLowStop);
    }
    EXPECT_EQ(v.ISet.Value, 0.0f);
    d.HighState = 0;
    stepAt(120);
    EXPECT_EQ(d.LowState, kLowIdle);
}

TEST_F(LowLevelTest, StopDuringASettlingWaitDropsTheWait) {
    v.ISet.SetValue(40.0f);
    d.LowState = kLowCurrentSettling;
    stepAt(20);
    ASSERT_EQ(d.LowState, kLowCurrentSettled);
    ASSERT_EQ(d.LowDelay, 5000);
    // What the window's Stop command does between cycles.
    d.LowState = kLowStop;
    // Without this the rest of the 5000 ms would still be counted down before STOP could act.
    d.LowDelay = 0;
    d.HighState = 0;
    stepAt(40);
    EXPECT_EQ(d.LowState, kLowIdle);
    EXPECT_EQ(v.ISet.Value, 0.0f);
}

// The settling time is in seconds and the wait in milliseconds: 0.0125 gives 12.5, cut to 12, and
// -0.0125 gives -12, not -13.
struct SettlingCase {
    float settling;
    int32_t wait;
};

// Truncated toward zero; values an int32 cannot hold are clamped, NaN gives no wait.
const SettlingCase kSettlingCases[] = {
    {5.0f, 5000},
    {0.0125f, 12},
    {0.0f, 0},
    {0.0019f, 1},
    {1000000.0f, 1000000000},
    {-0.0125f, -12},
    {1e30f, std::numeric_limits<int32_t>::max()},
    {-1e30f, std::numeric_limits<int32_t>::min()},
    {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
    {std::numeric_limits<float>::quiet_NaN(), 0},
};

TEST_F(LowLevelTest, SettlingWaitIsSettlingTimes1000Truncated) {
    for (int32_t entry : {kLowAmbientSettling, kLowCurrentSettling}) {
        for (const SettlingCase& c : kSettlingCases) {
            SCOPED_TRACE(testing::Message() << "state " << entry << " settling " << c.settling);
            resetGlobals();
            v.Settling.SetValue(c.settling);
            d.LowState = entry;
            stepAt(0);
            EXPECT_EQ(d.LowDelay, c.wait);
            EXPECT_EQ(d.LowState,
                      entry == kLowAmbientSettling ? kLowAmbientSettled : kLowCurrentSettled);
        }
    }
}

TEST_F(LowLevelTest, AmbientSettlingWithZeroSettlingGoesIdleOnTheNextCall) {
    v.Settling.SetValue(0.0f);
    v.ISet.SetValue(100.0f);
    d.LowState = kLowAmbientSettling;
    stepAt(20);
    EXPECT_EQ(v.ISet.Value, 0.0f);
    EXPECT_EQ(d.LowState, kLowAmbientSettled);
    EXPECT_EQ(d.LowDelay, 0);
    stepAt(40);
    EXPECT_EQ(d.LowState, kLowIdle);
}

TEST_F(LowLevelTest, CurrentSettlingLeavesISetAlone) {
    v.ISet.SetValue(100.0f);
    d.LowState = kLowCurrentSettling;
    stepAt(20);
    EXPECT_EQ(v.ISet.Value, 100.0f);
}

// The call that uses up a wait does nothing else: 100 - 70 leaves 30, the next 40 ms bring it to 0
// with the state unchanged, and only the call at 1130 goes idle.
TEST_F(LowLevelTest, WaitCountsRealElapsedTimeAndTheStateActsOneCallLater) {
    v.Settling.SetValue(0.1f);  // 100 ms
    d.LowState = kLowCurrentSettling;
    stepAt(1000);
    ASSERT_EQ(d.LowDelay, 100);
    stepAt(1070);
    EXPECT_EQ(d.LowDelay, 30);
    stepAt(1110);  // 40 ms more than is left: floored at 0, the call ends there
    EXPECT_EQ(d.LowDelay, 0);
    EXPECT_EQ(d.LowState, kLowCurrentSettled);
    stepAt(1130);
    EXPECT_EQ(d.LowState, kLowIdle);
}

// A negative wait still counts as a wait, so it costs one call to reset it to 0 before the state
// can act.
TEST_F(LowLevelTest, NegativeWaitRunsOutOnTheNextCall) {
    v.Settling.SetValue(-2.0f);
    d.LowState = kLowCurrentSettling;
    stepAt(20);
    ASSERT_EQ(d.LowDelay, -2000);
    stepAt(40);
    EXPECT_EQ(d.LowDelay, 0);
    EXPECT_EQ(d.LowState, kLowCurrentSettled);
}

TEST_F(LowLevelTest, WaitAcrossATickCountWrapLastsItsTime) {
    v.Settling.SetValue(0.1f);
    d.LowState = kLowAmbientSettling;
    stepAt(0xFFFFFFF0u);
    ASSERT_EQ(d.LowDelay, 100);
    // Unsigned subtraction carries over the wrap: 16 ms up to 2^32 and 64 ms after it make 80.
    stepAt(0x00000040u);  // 80 ms later
    EXPECT_EQ(LowLevelScratch.LowElapsed, 80);
    EXPECT_EQ(d.LowDelay, 20);
    stepAt(0x00000053u);  // 19 ms
    EXPECT_EQ(d.LowDelay, 1);
    stepAt(0x00000054u);
    EXPECT_EQ(d.LowDelay, 0);
    EXPECT_EQ(d.LowState, kLowAmbientSettled);
}

TEST_F(LowLevelTest, FirstCallTakesTheWholeTickCountAsElapsed) {
    // LowLastTick is 0 at program start; past 2^31 ms of uptime the difference reads negative.
    for (uint32_t uptime : {5000u, 0x80000010u}) {
        resetGlobals();
        stepAt(uptime);
        EXPECT_EQ(LowLevelScratch.LowElapsed, static_cast<int32_t>(uptime));
        EXPECT_EQ(LowLevelScratch.LowLastTick, uptime);
        EXPECT_EQ(d.LowState, kLowIdle);
        EXPECT_EQ(d.LowDelay, 0);
    }
}

// Subtracting -2^31 from the largest int32 would overflow, so the result has to stay at the
// maximum instead of turning negative.
TEST_F(LowLevelTest, NegativeElapsedTimeNeverOverflowsAWait) {
    d.LowState = 34;
    d.LowDelay = std::numeric_limits<int32_t>::max();
    stepAt(0x80000000u);  // elapsed reads as -2^31
    EXPECT_EQ(d.LowDelay, std::numeric_limits<int32_t>::max());
}

// The leftover count of 3 is replaced, not added to, and the entry tick is kept as the start for
// the time-out.
TEST_F(LowLevelTest, MeasDataEntryExpectsEightReplies) {
    d.LowState = kLowMeasData;
    d.PendingValues = 3;
    stepAt(5000);
    EXPECT_EQ(d.LowState, kLowMeasDataWait);
    EXPECT_EQ(d.PendingValues, 8);
    EXPECT_EQ(LowLevelScratch.LowStateStart, 5000u);
}

// start is the tick of the entry call and inState the milliseconds until the second call; a
// time-out needs more than 1000 of them and also clears the pending count.
struct MeasCase {
    const char* name;
    uint32_t start;
    uint32_t inState;
    int32_t pending;
    int32_t state;
    int32_t pendingAfter;
};

const MeasCase kMeasCases[] = {
    {"replies complete early", 1000, 200, 0, kLowIdle, 0},
    {"still waiting at 1000 ms", 1000, 1000, 1, kLowMeasDataWait, 1},
    {"last reply in the 1000th ms", 1000, 1000, 0, kLowIdle, 0},
    {"time-out after 1000 ms", 1000, 1001, 1, kLowStop, 0},
    {"complete in the time-out cycle", 1000, 1500, 0, kLowIdle, 0},
    {"wait across the wrap", 0xFFFFFE00u, 1000, 3, kLowMeasDataWait, 3},
    {"time-out across the wrap", 0xFFFFFE00u, 1001, 3, kLowStop, 0},
    {"complete across the wrap", 0xFFFFFE00u, 900, 0, kLowIdle, 0},
};

TEST_F(LowLevelTest, MeasDataTestsTheCountBeforeTheTimeOut) {
    for (const MeasCase& c : kMeasCases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        d.HighState = 114;  // so that STOP stays visible
        d.LowState = kLowMeasData;
        stepAt(c.start);
        // Set only after the entry call, which would overwrite it with 8.
        d.PendingValues = c.pending;
        stepAt(c.start + c.inState);
        EXPECT_EQ(d.LowState, c.state);
        EXPECT_EQ(d.PendingValues, c.pendingAfter);
    }
}

// The machine acts on exact codes, not on the upper four bits that name a state: 66 lies next to
// the MEAS DATA wait at 65, yet it stays for 2000 ms without timing out.
TEST_F(LowLevelTest, UnlistedCodesStayUntilStop) {
    for (int32_t code : {17, 34, 49, 51, 66, 200}) {
        resetGlobals();
        d.LowState = code;
        for (uint32_t t = 20; t <= 2000; t += 20)
            stepAt(t);
        EXPECT_EQ(d.LowState, code);
    }
}

}  // namespace
}  // namespace processtest
