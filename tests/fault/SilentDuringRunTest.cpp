// The instrument falls silent in the middle of a C-V run: the run waits instead of stepping the
// current into the silence, ends as silent with its samples so far, and says that the heater's
// current was not confirmed down.
#include <string>
#include <vector>

#include "../integration/ResultFile.h"
#include "FaultRun.h"
#include "control/RunOutcome.h"
#include "control/SafeStop.h"
#include "control/Session.h"
#include "platform/CNumeric.h"
#include "process/ProcessStates.h"
#include "tests/support/RunWatch.h"

namespace {

class SilentDuringRun : public FaultRun {
protected:
    ToldRunEnds Ends;
    std::vector<RunOutcome>& Told = Ends.Told;
};

// The raw set points of the ISet writes the instrument received from `from` on.
std::vector<double> setPointsFrom(const std::vector<std::string>& wire, size_t from) {
    std::vector<double> raws;
    for (size_t i = from; i < wire.size(); ++i)
        if (wire[i].rfind("ISet=", 0) == 0)
            raws.push_back(platform::parseDecimal(wire[i].c_str() + 5));
    return raws;
}

TEST_F(SilentDuringRun, TheRunEndsAsSilentWithItsSamplesAndRaisesNothingIntoTheSilence) {
    Variables.Settling.SetValue(0.5f);
    Variables.ISetMax.SetValue(50.0f);
    QuorinMetDevice.HighState = kHighCvStart;
    ASSERT_TRUE(runUntil([] { return Variables.ISet.Value >= 7.5f; }, 20000));
    // In the middle of the settling after the step: the next step would come in 400 ms.
    runFor(100);
    const int32_t samples = Variables.ISet.HistoryCount;
    const size_t sentBefore = Sim.ReceivedLines.size();
    Sim.Faults.Silent = true;

    ASSERT_TRUE(runUntilIdle(kRunSilenceMs + 10 * kTickInterval));
    ASSERT_TRUE(runUntil([] { return Variables.ISet.ChangeCount == Variables.ISet.SyncCount; },
                         5 * kTickInterval))
        << "the STOP's set point is sent into the silence all the same";
    for (const double raw : setPointsFrom(wire(), sentBefore))
        EXPECT_LE(raw, 75.0) << "no set point above the one the instrument last had";
    EXPECT_LE(setPointsFrom(wire(), sentBefore).back(), 25.0)
        << "the STOP's set point went out: 0, or ISetMin once the floor has lifted it";

    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0].End, RunEnd::Silent);
    EXPECT_EQ(Told[0].Samples, samples);
    ASSERT_EQ(Told[0].Files.size(), 3u)
        << "the record file, the table of the run's start and the figures of its samples";
    EXPECT_EQ(readResultTable(Told[0].Files[0]).size(), static_cast<size_t>(samples) + 1);
    EXPECT_NE(Told[0].Text.find("the instrument is silent"), std::string::npos) << Told[0].Text;

    ASSERT_TRUE(runUntil([] { return !SafeStop.Following; }, kSafeStopLimitMs + kTickInterval));
    EXPECT_EQ(SafeStop.Failure, "heater may still be at 7.5 mA: the instrument did not answer");
}

}  // namespace
