// Tests of the high-level process machine: STOP, AMBIENT RES, CV PROCESS and TRANSIENT.
#include <cmath>
#include <limits>

#include "process/ProcessStates.h"
#include "tests/process/ProcessFixture.h"

namespace processtest {
namespace {

// Drives the high and low state machines together on a fake clock. A test puts a start code into
// HighState and calls cycle() until both machines reach the states it wants, then reads the
// histories, Settings and the files in the working folder. The high level hands each wait to the
// low level through LowState and acts again once that is idle or in STOP. Tests of a single
// decision set the scratch times and call StepHighLevel directly. All of this state is global, so
// tests looping over cases call resetGlobals first and then set their values anew.
class HighLevelTest : public ProcessFixture {
protected:
    CQuorinMetDevice& d = QuorinMetDevice;
    CQuorinMetVariables& v = Variables;

    // A short settling keeps the runs small; the waits themselves are tested with the low level.
    void SetUp() override {
        ProcessFixture::SetUp();
        // In seconds, so 100 ms. resetGlobals undoes it, which is why tests that call it and then
        // run a whole process set it again.
        v.Settling.SetValue(0.1f);
    }

    // Cycles until the machines reach the given states; false when they do not.
    bool runUntil(int32_t highState, int32_t lowState, uint32_t ms = kCycle, int replies = 0) {
        for (int i = 0; i < kMaxCycles; ++i) {
            // The cycle comes before the check, so states that already match at the call do not
            // count until one cycle has run.
            cycle(ms, replies);
            if (d.HighState == highState && d.LowState == lowState)
                return true;
        }
        return false;
    }

    // The Stop command of the window.
    void pressStop() {
        d.HighState = 0;
        d.LowState = kLowStop;
        d.LowDelay = 0;
    }
};

TEST_F(HighLevelTest, StopPassesSeventeenAndLetsTheLowLevelGoIdle) {
    d.HighState = kHighStop;
    cycle();
    EXPECT_EQ(d.HighState, kHighStopDone);
    EXPECT_EQ(d.LowState, kLowStop);
    // The low level steps before the high level within a cycle. Here it still sees 17 and holds
    // STOP, and the high level then goes idle; only the following cycle can release the low level.
    cycle();
    EXPECT_EQ(d.HighState, kHighIdle);
    EXPECT_EQ(d.LowState, kLowStop);  // STOP held while HighState was 17
    cycle();
    EXPECT_EQ(d.LowState, kLowIdle);
}

TEST_F(HighLevelTest, ActsOnlyWhileTheLowLevelIsIdleOrInStop) {
    const struct {
        int32_t lowState;
        bool acts;
    } cases[] = {{0, true}, {16, true}, {17, false}, {33, false}, {50, false}, {65, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lowState);
        resetGlobals();
        d.LowState = c.lowState;
        // This state serves as a probe because its whole action is one visible step to idle.
        d.HighState = kHighStopDone;
        // Called without the low level, which could otherwise change the chosen LowState before
        // the high level looks at it.
        StepHighLevel(d, 0);
        EXPECT_EQ(d.HighState, c.acts ? kHighIdle : kHighStopDone);
    }
}

TEST_F(HighLevelTest, UnlistedCodesStayUntilStop) {
    // Such a code is not turned into idle and asks nothing of the low level, so both machines stay
    // as they are for all 100 cycles.
    for (int32_t code : {18, 82, 101, 116, 255}) {
        resetGlobals();
        d.HighState = code;
        for (int i = 0; i < 100; ++i)
            cycle();
        EXPECT_EQ(d.HighState, code);
        EXPECT_EQ(d.LowState, kLowIdle);
    }
}

TEST_F(HighLevelTest, AmbientResSettlesAtTheFlooredCurrentAndTakesTheResistance) {
    // Values well away from 2.0 and a history that is not empty, so the checks after the first
    // cycle show that the start replaced them.
    v.ISet.SetValue(300.0f);
    v.IAcSet.SetValue(50.0f);
    v.ISet.HistoryCount = 7;
    d.HighState = kHighAmbientRes;
    cycle();
    EXPECT_EQ(d.HighState, kHighAmbientResTake);
    EXPECT_EQ(d.LowState, kLowCurrentSettling);
    EXPECT_EQ(v.ISet.Value, 2.0f);
    EXPECT_EQ(v.IAcSet.Value, 2.0f);
    EXPECT_EQ(v.ISet.HistoryCount, 0);

    // The two resistances differ, so RAmb tells which of them was taken.
    v.RAc.SetValue(107.5f);  // ResSource 1 takes RAc
    v.RDc.SetValue(99.0f);
    ASSERT_TRUE(runToIdle(100));
    EXPECT_EQ(v.RAmb.Value, 107.5f);
    // ISetMin (2.5) is above 2.0, so the floor raised both before the measurement.
    EXPECT_EQ(v.ISet.Value, 2.5f);
    EXPECT_EQ(v.IAcSet.Value, 2.5f);
    // An ambient run leaves its result in RAmb alone.
    EXPECT_EQ(dataFileCount(), 0);
}

TEST_F(HighLevelTest, AmbientResWaitsForTheSettling) {
    v.Settling.SetValue(1.0f);
    v.RDc.SetValue(80.0f);
    // Source 0 takes RDc, the counterpart to the RAc case above.
    v.ResSource.SetValue(0.0f);
    d.HighState = kHighAmbientRes;
    cycle();
    int cycles = 0;
    while (d.HighState != kHighIdle && cycles < 1000) {
        cycle();
        ++cycles;
    }
    // A Settling of 1.0 must last at least 1000 ms on the fake clock. The cycle that started the
    // process is not counted.
    EXPECT_GE(cycles * static_cast<int>(kCycle), 1000);
    EXPECT_EQ(v.RAmb.Value, 80.0f);
}

TEST_F(HighLevelTest, CvRunStepsPastISetMaxOnceAndRecordsThatSample) {
    v.ISetMax.SetValue(10.0f);
    // The limit is compared before the step: at 8.5 the current is still below 10, so one more
    // step is made, and 11.5 is sampled before the run ends.
    v.DeltaISet.SetValue(3.0f);
    d.HighState = kHighCvStart;
    ASSERT_TRUE(runToIdle(1000));

    // First sample at ISetMin after the ambient settling, then one per step; 11.5 is past 10.
    const float expected[] = {2.5f, 5.5f, 8.5f, 11.5f};
    ASSERT_EQ(v.ISet.HistoryCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v.ISet.History[i], expected[i]) << i;
    EXPECT_EQ(v.Progress.Value, 0.0f);
    EXPECT_EQ(Settings.RecordIdx, 1);
    // The trailing 0 is the time stamp, which is on by default.
    EXPECT_EQ(Settings.RecordFile, "record_0001_0.dat");
    // Four samples and the header.
    EXPECT_EQ(lineCount(Settings.RecordFile), 5);
    EXPECT_EQ(dataFileCount(), 1);

    // STOP takes the current down and the floor brings it to ISetMin.
    cycle();
    cycle();
    EXPECT_EQ(d.LowState, kLowIdle);
    EXPECT_EQ(v.ISet.Value, 2.5f);
}

TEST_F(HighLevelTest, CvRunStartingAtOrAboveISetMaxTakesOneSample) {
    // The floor puts ISet at 20, already above ISetMax. The first sample is taken before the limit
    // is looked at, so the run still has one row to write.
    v.ISetMin.SetValue(20.0f);
    v.ISetMax.SetValue(10.0f);
    d.HighState = kHighCvStart;
    ASSERT_TRUE(runToIdle(1000));
    EXPECT_EQ(v.ISet.HistoryCount, 1);
    EXPECT_EQ(v.ISet.History[0], 20.0f);
    EXPECT_EQ(lineCount(Settings.RecordFile), 2);
}

TEST_F(HighLevelTest, CvRunWithoutPositiveISetMaxEndsWithoutAFile) {
    // A NaN makes every ordering comparison false, so it ends the run only where the condition
    // asks for a value above zero; ruling out values at or below zero would let it through.
    for (float iSetMax : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(iSetMax);
        resetGlobals();
        v.Settling.SetValue(0.1f);
        v.ISetMax.SetValue(iSetMax);
        d.HighState = kHighCvStart;
        ASSERT_TRUE(runToIdle(1000));
        EXPECT_EQ(d.LowState, kLowStop);
        // The sample is in memory by the time the run ends, but no name is generated for it and
        // the index stays at 0.
        EXPECT_EQ(v.ISet.HistoryCount, 1);
        EXPECT_EQ(Settings.RecordIdx, 0);
        EXPECT_EQ(dataFileCount(), 0);
    }
}

TEST_F(HighLevelTest, CvRunWithZeroStepEndsOnlyByTheTimeLimit) {
    // ISet stays at the 0 of the ambient settling, above ISetMin, so no step ends the run.
    v.ISetMin.SetValue(-1.0f);
    v.DeltaISet.SetValue(0.0f);
    d.HighState = kHighCvStart;
    cycle(1000);
    // Read after the first cycle, which started the process, so the difference below covers the
    // run itself.
    const uint32_t start = FakeNow;
    // Steps of one second keep a run of 1000 seconds within the cycle limit of runUntil.
    ASSERT_TRUE(runUntil(kHighCvWrite, kLowStop, 1000));
    EXPECT_GE(HighLevelScratch.ProcessTime, kCvProcessTimeLimit);
    // The time is checked only at a step, so the run may end a little after the limit; 10 seconds
    // are allowed for that.
    EXPECT_LT(FakeNow - start, static_cast<uint32_t>(kCvProcessTimeLimit) + 10000u);
    EXPECT_EQ(v.ISet.Value, 0.0f);
    ASSERT_TRUE(runToIdle(10));
    // The history fills up before the time is over. The run carries on regardless, and the file
    // gets the samples that were kept.
    EXPECT_EQ(v.ISet.HistoryCount, kHistorySize);
    EXPECT_EQ(lineCount(Settings.RecordFile), kHistorySize + 1);
}

TEST_F(HighLevelTest, CvRunWithZeroStepAtISetMinEndsAfterTheFirstStep) {
    // The floor leaves ISet exactly at ISetMin, which state 99 takes for a current taken down.
    v.DeltaISet.SetValue(0.0f);
    d.HighState = kHighCvStart;
    ASSERT_TRUE(runToIdle(1000));
    EXPECT_EQ(v.ISet.HistoryCount, 1);
    EXPECT_EQ(lineCount(Settings.RecordFile), 2);
}

TEST_F(HighLevelTest, CvTimeLimitIsOneMillionMillisecondsAcrossTheWrap) {
    const struct {
        uint32_t start;
        uint32_t elapsed;
        int32_t next;
    } cases[] = {
        {5000, 999999, kHighCvSettled},
        {5000, 1000000, kHighCvWrite},
        {0xFFFF0000u, 999999, kHighCvSettled},
        {0xFFFF0000u, 1000000, kHighCvWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        resetGlobals();
        HighLevelScratch.ProcessStart = c.start;
        // 0xFFFF0000 lies 65536 ms before the wrap, so 1000000 ms later the clock reads 934464.
        // Only a wrapping subtraction still gives the elapsed time.
        FakeNow = c.start + c.elapsed;
        d.HighState = kHighCvStep;
        StepHighLevel(d, 0);
        EXPECT_EQ(HighLevelScratch.ProcessTime, static_cast<int32_t>(c.elapsed));
        EXPECT_EQ(d.HighState, c.next);
        // At the limit the step asks for STOP and the file comes next; 1 ms earlier it asks for
        // another settling.
        EXPECT_EQ(d.LowState, c.next == kHighCvWrite ? kLowStop : kLowCurrentSettling);
    }
}

struct ProgressCase {
    const char* name;
    float iSetMax;
    float iSetBefore;
    float pLoad;
    float pLoadMax;
    double progress;
};

// Progress is the larger of two shares. The current share of the first case is 500 / 1000, or 50,
// and its power share is the root of 800 / 2000, about 63.2, which wins. In the second case the
// root of 20 / 2000 gives 10, so 50 stays. The root puts power, which grows with the square of the
// current at a fixed resistance, on the scale of the current. The result is not cut at 100.
const ProgressCase kProgressCases[] = {
    {"power share above current share", 1000, 497.5f, 800, 2000, 100 * std::sqrt(0.4)},
    {"power share below current share", 1000, 497.5f, 20, 2000, 50},
    {"no power limit", 1000, 497.5f, 800, 0, 50},
    {"negative power limit", 1000, 497.5f, 800, -100, 50},
    {"negative power has no share", 1000, 497.5f, -800, 2000, 50},
    {"step past ISetMax", 100, 98.0f, 0, 2000, 100.5},
};

TEST_F(HighLevelTest, CvStepRaisesISetAndSetsTheProgress) {
    for (const ProgressCase& c : kProgressCases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        v.ISetMax.SetValue(c.iSetMax);
        v.ISet.SetValue(c.iSetBefore);
        v.PLoad.SetValue(c.pLoad);
        v.PLoadMax.SetValue(c.pLoadMax);
        d.HighState = kHighCvStep;
        StepHighLevel(d, 0);
        // 2.5 is the default DeltaISet. The progress uses the raised current, so 497.5 gives 50
        // and not 49.75.
        EXPECT_EQ(v.ISet.Value, c.iSetBefore + 2.5f);
        EXPECT_NEAR(v.Progress.Value, c.progress, 1e-4);
        EXPECT_EQ(d.LowState, kLowCurrentSettling);
        EXPECT_EQ(d.HighState, kHighCvSettled);
    }
}

TEST_F(HighLevelTest, CvRunStoppedByTheTripWritesTheSamplesSoFar) {
    v.DeltaISet.SetValue(10.0f);
    d.HighState = kHighCvStart;
    // Settling after the step that follows the third sample.
    for (int i = 0; i < kMaxCycles && v.ISet.HistoryCount < 3; ++i)
        cycle();
    // Waits for the settled state of the next step, where the high level has a sample still to
    // take.
    ASSERT_TRUE(runUntil(kHighCvSettled, kLowCurrentSettled));
    v.ISense.SetValue(1100.0f);
    // One cycle does both: the low level trips on the current, enters STOP and sets ISet to 0,
    // then the high level finds the current taken down and moves on to writing.
    cycle();
    EXPECT_EQ(d.LowState, kLowStop);
    EXPECT_EQ(d.HighState, kHighCvWrite);
    EXPECT_EQ(v.ISet.Value, 0.0f);
    ASSERT_TRUE(runToIdle(10));
    // The reading that caused the trip is not recorded.
    EXPECT_EQ(v.ISet.HistoryCount, 3);
    EXPECT_EQ(lineCount(Settings.RecordFile), 4);
    EXPECT_EQ(v.Progress.Value, 0.0f);
    cycle();
    EXPECT_EQ(d.LowState, kLowIdle);
    EXPECT_EQ(v.ISet.Value, 2.5f);
}

TEST_F(HighLevelTest, TransientFullSeriesTakes101PointsAndKeeps100) {
    v.ISet.SetValue(40.0f);
    d.HighState = kHighTransient;
    int requests = 0;
    int points = 0;
    float lastProgress = -1;
    bool progressInOrder = true;
    // Spells out the steps of a cycle so that the test can look at the state between the low and
    // the high level and can clear the request flag.
    for (int i = 0; i < kMaxCycles && d.HighState != kHighIdle; ++i) {
        FakeNow += kCycle;
        receiveReplies(kAllReplies);
        if (d.MeasDataRequest != 0) {  // the engine sends it and clears the flag
            ++requests;
            d.MeasDataRequest = 0;
        }
        UpdateDerived();
        StepLowLevel(d);
        // Has to be worked out before StepHighLevel, which may change both states. The high level
        // acts only with LowState at idle or STOP, so this marks the cycles in which a point is
        // taken.
        const bool pointStep = d.HighState == kHighTransientPoint && d.LowState <= kLowStop;
        if (pointStep) {
            EXPECT_EQ(v.ISet.Value, 42.5f);
        }
        StepHighLevel(d, 0);
        if (pointStep) {
            ++points;
            // The last point leaves this state, so its progress is not compared. Starting from -1,
            // the others must show 0, 1, 2 and so on up to 99.
            if (d.HighState == kHighTransientPoint) {
                progressInOrder = progressInOrder && v.Progress.Value == lastProgress + 1;
                lastProgress = v.Progress.Value;
            }
        }
    }
    EXPECT_EQ(d.HighState, kHighIdle);
    // One request serves the whole series; it is not repeated for each point.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(points, 101);
    EXPECT_TRUE(progressInOrder);
    EXPECT_EQ(lastProgress, 99.0f);  // the 101st point shows 100, then the end sets 0
    EXPECT_EQ(v.Progress.Value, 0.0f);
    EXPECT_EQ(v.LoopQueryTime.Value, 10.0f);
    EXPECT_EQ(HighLevelScratch.TransTimeout, 10000u);
    EXPECT_EQ(v.ISet.Value, 40.0f);  // stepped back
    EXPECT_EQ(v.ISense.HistoryCount, kHistorySize);
    EXPECT_EQ(Settings.TransientFile, "trans_0001_0.dat");
    EXPECT_EQ(lineCount(Settings.TransientFile), kHistorySize + 1);
    EXPECT_EQ(Settings.RecordFile, CQuorinMetSettings{}.RecordFile);
}

TEST_F(HighLevelTest, TransientPastItsTimeOutWritesTheFileAndStepsBack) {
    // Each point takes two 100 ms cycles, so the 51st comes 10200 ms after the start.
    d.HighState = kHighTransient;
    ASSERT_TRUE(runToIdle(kMaxCycles, 100, kAllReplies));
    // The 50th point falls at 10000 ms, which is not yet past the limit, so the run goes on and
    // the 51st is still taken and kept.
    EXPECT_EQ(v.ISense.HistoryCount, 51);
    EXPECT_EQ(lineCount(Settings.TransientFile), 52);
    EXPECT_EQ(v.ISet.Value, 2.5f);
    EXPECT_EQ(v.Progress.Value, 0.0f);
    EXPECT_EQ(d.TransientPoints, 0);
    EXPECT_EQ(d.PendingValues, 0);
}

TEST_F(HighLevelTest, TransientTimeOutIsAnUnsignedStrictComparison) {
    const struct {
        const char* name;
        uint32_t start;
        uint32_t now;
        int32_t next;
    } cases[] = {
        {"exactly at the limit", 1000, 11000, kHighTransientPoint},
        {"past the limit", 1000, 11001, kHighTransientEnd},
        {"at the limit across the wrap", 0xFFFFF000u, 0xFFFFF000u + 10000u, kHighTransientPoint},
        {"past the limit across the wrap", 0xFFFFF000u, 0xFFFFF000u + 10001u, kHighTransientEnd},
        {"a clock before the start reads as far past", 1000, 999, kHighTransientEnd},
    };
    // 0xFFFFF000 lies 4096 ms before the wrap, so 10000 ms later the clock reads 5904 and the
    // unsigned difference is still 10000. In the last case 999 - 1000 becomes 4294967295, which
    // ends the run at once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        HighLevelScratch.ProcessStart = c.start;
        HighLevelScratch.TransTimeout = 10000;
        d.TransientPoints = 40;
        d.PendingValues = 0;
        d.HighState = kHighTransientPoint;
        FakeNow = c.now;
        StepHighLevel(d, 0);
        EXPECT_EQ(d.HighState, c.next);
        // Going on uses up one of the 40 points and asks the low level for the next; the time-out
        // drops the rest.
        EXPECT_EQ(d.TransientPoints, c.next == kHighTransientPoint ? 39 : 0);
        EXPECT_EQ(d.LowState, c.next == kHighTransientPoint ? kLowMeasData : kLowIdle);
    }
}

TEST_F(HighLevelTest, TransientWhoseMeasDataFailsEndsWithoutAFile) {
    const struct {
        const char* name;
        bool trip;
    } cases[] = {{"too few replies", false}, {"safety trip", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        v.Settling.SetValue(0.1f);
        v.ISet.SetValue(40.0f);
        d.HighState = kHighTransient;
        for (int i = 0; i < kMaxCycles && v.ISense.HistoryCount < 5; ++i)
            cycle(kCycle, kAllReplies);
        ASSERT_TRUE(runUntil(kHighTransientPoint, kLowMeasDataWait, kCycle, kAllReplies));
        // Progress counts from 0, so 4 belongs to the fifth point, and the failure below hits the
        // sixth.
        ASSERT_EQ(v.Progress.Value, 4.0f);
        if (c.trip) {
            v.ISense.SetValue(1300.0f);
            cycle(kCycle, kAllReplies);
            // Takes the high reading away again so that it cannot trip the cycles that follow.
            v.ISense.SetValue(0.0f);
        } else {
            ASSERT_TRUE(runUntil(kHighIdle, kLowStop));  // the replies stop
        }
        EXPECT_EQ(d.HighState, kHighIdle);
        EXPECT_EQ(v.Progress.Value, 0.0f);
        EXPECT_EQ(d.TransientPoints, 0);
        EXPECT_EQ(d.PendingValues, 0);
        EXPECT_EQ(d.MeasDataRequest, 1);  // never sent here, and not withdrawn
        // The failed point still pushes its sample, but the run ends without writing a file.
        EXPECT_EQ(v.ISense.HistoryCount, 6);
        cycle();
        cycle();
        EXPECT_EQ(d.LowState, kLowIdle);
        EXPECT_EQ(v.ISet.Value, 2.5f);  // taken down by STOP and floored, not stepped back to 40
        EXPECT_EQ(Settings.RecordIdx, 0);
        EXPECT_EQ(dataFileCount(), 0);
    }
}

TEST_F(HighLevelTest, StopDuringAnyProcessEndsItWithoutAFile) {
    const struct {
        const char* name;
        int32_t start;
        int32_t high;
        int32_t low;
    } cases[] = {
        {"ambient res settling", kHighAmbientRes, kHighAmbientResTake, kLowCurrentSettled},
        {"cv ambient settling", kHighCvStart, kHighCvSample, kLowAmbientSettled},
        {"cv step settling", kHighCvStart, kHighCvSettled, kLowCurrentSettled},
        {"transient settling", kHighTransient, kHighTransientStart, kLowCurrentSettled},
        {"transient meas data", kHighTransient, kHighTransientPoint, kLowMeasDataWait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        v.Settling.SetValue(0.1f);
        d.HighState = c.start;
        ASSERT_TRUE(runUntil(c.high, c.low));
        // A marker: the processes set Progress to 0 when they end by themselves, so finding 37
        // afterwards shows that no step of theirs ran after the stop.
        v.Progress.SetValue(37.0f);
        pressStop();
        // Time enough for a step left behind by the process to show itself. Unlike a trip during a
        // CV run, the Stop command must not lead to the samples being written.
        for (int i = 0; i < 50; ++i)
            cycle();
        EXPECT_EQ(d.HighState, kHighIdle);
        EXPECT_EQ(d.LowState, kLowIdle);
        EXPECT_EQ(v.Progress.Value, 37.0f);
        EXPECT_EQ(Settings.RecordIdx, 0);
        EXPECT_EQ(dataFileCount(), 0);
    }
}

}  // namespace
}  // namespace processtest
