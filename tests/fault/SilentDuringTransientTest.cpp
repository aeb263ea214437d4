// The instrument falls silent during a transient series: MEAS DATA fails, and the series ends
// at once without a file and with its progress back at 0.
#include <filesystem>
#include <string>
#include <vector>

#include "FaultRun.h"
#include "process/LowLevelProcess.h"
#include "process/ProcessStates.h"
#include "process/RunEvents.h"

namespace {

struct SilenceCase {
    const char* Name;
    int32_t PointsLeft;    // the instrument falls silent once no more points than these are left
    float ProgressBefore;  // Progress at that moment
};

std::ostream& operator<<(std::ostream& out, const SilenceCase& c) {
    return out << c.Name;
}

class SilentDuringTransient : public FaultRun, public ::testing::WithParamInterface<SilenceCase> {};

// A transient result file; the run's journal ("trans_journal_...part") keeps its samples.
bool anyTransientFile(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("trans", 0) == 0 &&
            entry.path().extension() == ".dat")
            return true;
    return false;
}

TEST_P(SilentDuringTransient, MeasDataFailsAndTheSeriesEndsWithoutAFile) {
    const SilenceCase& c = GetParam();
    Variables.Settling.SetValue(0.5f);
    const std::string transientFile = Settings.TransientFile;
    const int32_t recordIdx = Settings.RecordIdx;
    QuorinMetDevice.HighState = kHighTransient;
    ASSERT_TRUE(runUntil(
        [&c] {
            return QuorinMetDevice.TransientPoints > 0 &&
                   QuorinMetDevice.TransientPoints <= c.PointsLeft;
        },
        10000));
    EXPECT_EQ(Variables.Progress.Value, c.ProgressBefore);

    std::vector<RunEnd> ends;
    const int watcher = RunEvents.Add([&ends](const RunEvent& event) {
        if (event.Type == RunEventType::Ended)
            ends.push_back(event.End);
    });
    Sim.Faults.Silent = true;
    // MEAS DATA waits at most 1000 ms for its replies, and a run whose instrument sends nothing
    // for a second ends; replies already on their way may still complete one more point first.
    ASSERT_TRUE(runUntil(
        [&] {
            return QuorinMetDevice.HighState == kHighIdle && QuorinMetDevice.LowState == kLowIdle;
        },
        2 * kMeasDataTimeout + 5 * kTickInterval));
    RunEvents.Remove(watcher);
    EXPECT_EQ(ends, std::vector<RunEnd>{RunEnd::Silent}) << "the series ends as silent, once";
    EXPECT_EQ(QuorinMetDevice.TransientPoints, 0);
    EXPECT_EQ(QuorinMetDevice.PendingValues, 0);
    EXPECT_EQ(Variables.Progress.Value, 0.0f);
    EXPECT_EQ(Settings.TransientFile, transientFile) << "no name was generated";
    EXPECT_EQ(Settings.RecordIdx, recordIdx);
    EXPECT_FALSE(anyTransientFile(Folder.Path));
}

INSTANTIATE_TEST_SUITE_P(Moments, SilentDuringTransient,
                         ::testing::Values(SilenceCase{"BeforeTheFirstPoint", 100, 0.0f},
                                           SilenceCase{"AfterTenPoints", 90, 9.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
