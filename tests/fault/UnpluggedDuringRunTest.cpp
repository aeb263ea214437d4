// The instrument unplugged during a C-V run: the run ends at once with its record file of the
// samples so far, the program keeps ticking and reopens the port when the instrument is back.
#include <string>

#include "../integration/ResultFile.h"
#include "FaultRun.h"
#include "process/ProcessStates.h"
#include "store/DataSetFile.h"

namespace {

struct UnplugCase {
    const char* Name;
    uint32_t UnplugAtMs;   // time into the run
    uint32_t BackAfterMs;  // 0: the instrument stays away
};

std::ostream& operator<<(std::ostream& out, const UnplugCase& c) {
    return out << c.Name;
}

class UnpluggedDuringRun : public FaultRun, public ::testing::WithParamInterface<UnplugCase> {
protected:
    void SetUp() override {
        FaultRun::SetUp();
        // Every restart of the link rebuilds the table; the operator's data set brings the
        // run's settling time and current limit back each time.
        Variables.Settling.SetValue(0.5f);
        Variables.ISetMax.SetValue(20.0f);
        Settings.DataSetFile = Folder.file("run.dsf");
        Settings.LoadDataSet = 1;
        SaveDataSetFile(QuorinMetDevice, Settings.DataSetFile);
    }

    void unplugFor(uint32_t backAfterMs) {
        Sim.Faults.UnplugAfterMs = 1;
        Sim.Faults.ReopenAfterMs = backAfterMs;
        ASSERT_TRUE(runUntil([this] { return Sim.slavePath().empty(); }, 100));
        Sim.Faults.UnplugAfterMs = 0;  // a reopened instrument stays
    }
};

TEST_P(UnpluggedDuringRun, PortIsReopenedAndTheRunEndsWithItsRecordFile) {
    const UnplugCase& c = GetParam();
    QuorinMetDevice.HighState = kHighCvStart;
    runFor(c.UnplugAtMs);
    ASSERT_NE(QuorinMetDevice.HighState, kHighIdle) << "the run is still going when unplugged";
    const int startUps = StartUps;
    const int32_t samples = Variables.ISet.HistoryCount;
    unplugFor(c.BackAfterMs);

    // The run ends on the lost link with the samples it has, before any restart rebuilds the
    // table under it.
    ASSERT_TRUE(runUntilIdle(60000)) << "HighState " << QuorinMetDevice.HighState;
    EXPECT_GT(StartUps, startUps) << "the watchdog restarted the link";
    EXPECT_EQ(Variables.Progress.Value, 0.0f);
    ASSERT_EQ(Settings.RecordFile, "record_0001.dat");
    const Table table = readResultTable(Folder.file("record_0001.dat"));
    ASSERT_EQ(table.size(), static_cast<size_t>(samples) + 1) << "header and the samples so far";
    EXPECT_EQ(table.front().size(), 34u);
    EXPECT_NE(readBytes(Folder.file("quorinmet.ini")).find("ComPortNo="), std::string::npos)
        << "each restart wrote the settings";

    if (c.BackAfterMs == 0) {
        const int restarts = StartUps;
        runFor(5000);
        EXPECT_EQ(Controller.OpenPortNo, -1);
        EXPECT_GE(StartUps - restarts, 2) << "a new attempt every 2 s and a tick";
        return;
    }
    ASSERT_TRUE(
        runUntil([] { return Controller.OpenPortNo != -1 && Variables.ISense.Downloads > 10; },
                 c.BackAfterMs + 4 * kLinkHoldOff + 10000))
        << "polled again after the reopen";
    runFor(1000);
    EXPECT_TRUE(isAtStartCurrent(Variables.ISense.Value)) << Variables.ISense.Value;
}

INSTANTIATE_TEST_SUITE_P(Moments, UnpluggedDuringRun,
                         ::testing::Values(UnplugCase{"InTheAmbientSettling", 200, 1000},
                                           UnplugCase{"BetweenCurrentSteps", 1500, 3000},
                                           UnplugCase{"LongerThanTheRunLasts", 1500, 20000},
                                           UnplugCase{"ForGood", 1500, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
