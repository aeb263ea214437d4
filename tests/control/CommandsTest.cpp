// The operator's actions without a window: each command's rule, its slots and its error channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "control/Commands.h"
#include "control/Controller.h"
#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/WriteError.h"
#include "process/ProcessStates.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/DataSetFile.h"
#include "store/SettingsFile.h"
#include "tests/control/AnsweringLink.h"
#include "tests/control/StartCases.h"
#include "tests/platform/TempFolder.h"

namespace {

// Runs the operator's commands against the program's global objects (Commands, Controller,
// Settings, the variable table) with no window behind them. SetUp rebuilds the default table and
// puts recording lambdas in the window slots and the error channel, so a test calls a command and
// then compares Slots and Errors as whole lists, which pins the order and the number of calls as
// well. The lambdas capture the running fixture, so they have to be installed anew for each test.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildDefaultTable(QuorinMetDevice);
        Controller.Window.ShowSettings = [this] { Slots.push_back("show settings"); };
        // Plays the Config page: taking the settings copies TakenPortNo into Settings. A 7 found
        // later in the settings file therefore proves that the command took the page's values
        // before it wrote.
        Controller.Window.TakeSettings = [this] {
            Slots.push_back("take settings");
            Settings.ComPortNo = TakenPortNo;
        };
        Commands.ReportError = [this](const std::string& message) { Errors.push_back(message); };
    }

    // A path the system refuses to write: a regular file stands where its folder should be.
    std::string unwritable(const std::string& name) {
        // Opening a path below a regular file fails with "Not a directory" whatever the user's
        // rights, so the refusal also holds for root, which permission bits would not stop.
        writeBytes(Folder.file("file"), "x");
        return Folder.file("file/" + name);
    }

    TempFolder Folder;
    std::vector<std::string> Slots;   // the window slots the commands called, in order
    std::vector<std::string> Errors;  // what reached the error channel
    int32_t TakenPortNo = 7;          // what the Config page holds
};

class StartCommand : public CommandsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartCommand, SetsTheCodesOfTheItemsAndKeepsAStateWithoutOne) {
    const StartCase& c = GetParam();
    // 99 goes into both states first, so a state that Start leaves alone still reads 99 and can be
    // told from one it has written.
    QuorinMetDevice.LowState = 99;
    QuorinMetDevice.HighState = 99;
    Commands.Start(c.LowItem, c.HighItem);
    EXPECT_EQ(QuorinMetDevice.LowState, c.LowState);
    EXPECT_EQ(QuorinMetDevice.HighState, c.HighState);
}

INSTANTIATE_TEST_SUITE_P(Items, StartCommand, ::testing::ValuesIn(kStartCases));

TEST_F(CommandsTest, StopStopsTheLowLevelAndIdlesTheHighLevelMachine) {
    QuorinMetDevice.LowState = kLowCurrentSettling;
    // A delay still running when Stop is pressed: the 700 must be cleared along with the state,
    // not left to count on in the stopped machine.
    QuorinMetDevice.LowDelay = 700;
    QuorinMetDevice.HighState = kHighCvSample;
    Commands.Stop();
    EXPECT_EQ(QuorinMetDevice.LowState, kLowStop);
    EXPECT_EQ(QuorinMetDevice.LowDelay, 0);
    EXPECT_EQ(QuorinMetDevice.HighState, kHighIdle);
}

// One press of a measurement button. HighState is the live state expected afterwards: the run's
// first state when it starts, or the 5 the test put there when it is refused.
struct MeasurementCase {
    int32_t ShownLow;
    int32_t ShownHigh;
    bool Answering;  // the instrument sent a line within the last second
    RunKind Which;
    const char* Refusal;  // empty when the run starts
    int32_t HighState;
};

// Lets GoogleTest name the case in words when a check fails, where it would otherwise print the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const MeasurementCase& c) {
    return out << "measurement " << static_cast<int>(c.Which) << " with shown states " << c.ShownLow
               << ", " << c.ShownHigh;
}

class MeasurementCommand : public CommandsTest,
                           public ::testing::WithParamInterface<MeasurementCase> {};

TEST_P(MeasurementCommand, StartsOnlyWhileBothMirroredStatesAreIdle) {
    const MeasurementCase& c = GetParam();
    Controller.ShownLowState = c.ShownLow;
    Controller.ShownHighState = c.ShownHigh;
    // The live states do not count: a Start pressed just before does not block the button.
    QuorinMetDevice.LowState = kLowStop;
    // 5 is also the marker for a refusal: a refused run must leave it in place, while an accepted
    // one overwrites it, for example with kHighCvStart.
    QuorinMetDevice.HighState = 5;
    // The link has to stay alive until StartMeasurement returns, since it owns the pseudo-terminal
    // behind the port. With Answering false the port is still open and the reply time is fresh;
    // only ReplySeen differs, so that alone brings the refusal.
    const AnsweringLink link(c.Answering);
    EXPECT_EQ(Commands.StartMeasurement(c.Which), c.Refusal);
    EXPECT_EQ(QuorinMetDevice.HighState, c.HighState);
    EXPECT_EQ(QuorinMetDevice.LowState, kLowStop);
}

// 16 with 0 and 0 with 17 show that either mirrored state blocks a run on its own. The last row
// has both states idle, so its refusal can only come from the silent instrument.
INSTANTIATE_TEST_SUITE_P(
    States, MeasurementCommand,
    ::testing::Values(
        MeasurementCase{0, 0, true, RunKind::AmbientRes, "", kHighAmbientRes},
        MeasurementCase{0, 0, true, RunKind::CurrentVoltage, "", kHighCvStart},
        MeasurementCase{0, 0, true, RunKind::Transient, "", kHighTransient},
        MeasurementCase{16, 0, true, RunKind::AmbientRes, "a process is still running", 5},
        MeasurementCase{0, 17, true, RunKind::CurrentVoltage, "a process is still running", 5},
        MeasurementCase{64, 96, true, RunKind::Transient, "a process is still running", 5},
        MeasurementCase{0, 0, false, RunKind::CurrentVoltage,
                        "the instrument does not answer: no measurement is started", 5}));

TEST_F(CommandsTest, ApplyTakesShowsAndWritesTheSettings) {
    const std::string path = Folder.file("quorinmet.ini");
    // The path must be set before Apply, which writes to the file opened here.
    QuorinMetVars.Open(path, "quorinmet");
    Controller.EditHoldOff = kEditHoldOff;

    Commands.Apply();

    EXPECT_EQ(Controller.EditHoldOff, 0);
    EXPECT_EQ(Slots, (std::vector<std::string>{"take settings", "show settings"}));
    // The line end is part of the search, so a longer number such as 70 would not match.
    EXPECT_NE(readBytes(path).find("ComPortNo=7\r\n"), std::string::npos);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(CommandsTest, CancelShowsTheSettingsAgainWithoutTakingThem) {
    Controller.EditHoldOff = kEditHoldOff;
    Commands.Cancel();
    EXPECT_EQ(Controller.EditHoldOff, 0);
    EXPECT_EQ(Slots, std::vector<std::string>{"show settings"});
    EXPECT_EQ(Settings.ComPortNo, CQuorinMetSettings{}.ComPortNo);
}

TEST_F(CommandsTest, KeysHoldTheConfigPageAndTheGridApart) {
    Commands.HoldSettingsEdit();
    EXPECT_EQ(Controller.EditHoldOff, kEditHoldOff);
    EXPECT_EQ(Controller.GridHoldOff, 0);
    // Cleared so that the check below can show that holding the grid leaves the Config page's
    // counter alone.
    Controller.EditHoldOff = 0;
    Commands.HoldGridEdit();
    EXPECT_EQ(Controller.GridHoldOff, kEditHoldOff);
    EXPECT_EQ(Controller.EditHoldOff, 0);
}

TEST_F(CommandsTest, CommitOneCellStoresThatVariableOnly) {
    Controller.GridHoldOff = kEditHoldOff;
    constexpr int kUnit = 2;
    // Records the rows whose text the command asks for: a single cell must be read once and no
    // other row touched.
    std::vector<int> asked;
    Commands.CommitGridCells(3, kUnit, [&](int variable) {
        asked.push_back(variable);
        return std::string("uA");
    });
    EXPECT_EQ(asked, std::vector<int>{3});
    EXPECT_EQ(Variables.IAcSet.Unit, "uA");
    EXPECT_EQ(Variables.GenFreq.Unit, "Hz");
    EXPECT_EQ(Controller.GridHoldOff, 0);
}

TEST_F(CommandsTest, CommitEveryCellOfAColumnStoresEveryVariable) {
    // -1 as the variable means every row, and column 0 is the name. Row 4, for example, ends up
    // named "V4". The names are put back when the next SetUp rebuilds the table.
    Commands.CommitGridCells(-1, 0, [](int variable) { return "V" + std::to_string(variable); });
    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i)
        EXPECT_EQ(QuorinMetDevice.Items[i]->VarName, "V" + std::to_string(i));
    EXPECT_FLOAT_EQ(Variables.HVConEna.Value, 1.0f) << "other columns are not stored";
}

TEST_F(CommandsTest, CommittedValueCountsAsShownInTheGrid) {
    const int32_t sent = Variables.ISet.SyncCount;
    Commands.CommitGridCells(2, kColValue, [](int) { return std::string("12.50"); });
    EXPECT_FLOAT_EQ(Variables.ISet.Value, 12.5f);
    // Equal counts mean the grid already shows this change. SyncCount is compared separately
    // because the instrument has not had the value yet.
    EXPECT_EQ(Variables.ISet.GridCount, Variables.ISet.ChangeCount);
    EXPECT_EQ(Variables.ISet.SyncCount, sent) << "the change stays pending for the instrument";
}

TEST_F(CommandsTest, NewAndDefaultRebuildTheTableOnlyNewRenamesTheFile) {
    Settings.DataSetFile = "/data/mine.dsf";
    Variables.ISet.SetColumnText(2, "uA");
    Commands.DefaultTable();
    EXPECT_EQ(Variables.ISet.Unit, "mA");
    EXPECT_EQ(Settings.DataSetFile, "/data/mine.dsf");

    // DefaultTable has just restored "mA", so the unit is changed again; otherwise the check after
    // NewDataSet would pass without a rebuild.
    Variables.ISet.SetColumnText(2, "uA");
    Commands.NewDataSet();
    EXPECT_EQ(Variables.ISet.Unit, "mA");
    EXPECT_EQ(Settings.DataSetFile, kDefaultDataSetFile);
    EXPECT_EQ(Slots, (std::vector<std::string>{"show settings", "show settings"}));
}

TEST_F(CommandsTest, SaveAsThenLoadBringsTheTableBack) {
    const std::string path = Folder.file("bench.dsf");
    Variables.ISet.SetColumnText(2, "uA");
    Commands.SaveDataSetAs(path);
    EXPECT_EQ(Settings.DataSetFile, path);
    EXPECT_EQ(Slots, std::vector<std::string>{"show settings"});

    Commands.DefaultTable();
    // Proves that "uA" is gone from memory, so that finding it after the load can only be due to
    // the file.
    ASSERT_EQ(Variables.ISet.Unit, "mA");
    Settings.DataSetFile = "elsewhere.dsf";
    Commands.LoadDataSet(path);
    EXPECT_EQ(Variables.ISet.Unit, "uA");
    EXPECT_EQ(Settings.DataSetFile, path);
    Variables.ISet.SetColumnText(2, "A");
    // SaveDataSet takes no path and must write to the one LoadDataSet has just stored in Settings.
    // Had it written elsewhere, the load below would bring back "uA" instead of "A".
    Commands.SaveDataSet();
    Commands.LoadDataSet(path);
    EXPECT_EQ(Variables.ISet.Unit, "A");
    EXPECT_TRUE(Errors.empty());
}

// Run again: the run's snapshot becomes the table, the data set file name stays; what cannot be
// read, or a process running on the table's settings, leaves the table as it is and says why.
TEST_F(CommandsTest, RunSettingsComeFromTheSnapshotOrTheTableStaysAndItIsSaid) {
    const std::string snapshot = Folder.file("record_0001.dsf");
    Variables.ISet.SetColumnText(2, "uA");
    SaveDataSetFile(QuorinMetDevice, snapshot);
    Commands.DefaultTable();
    // DefaultTable has called "show settings"; from here on Slots holds only what LoadRunSettings
    // does.
    Slots.clear();
    Settings.DataSetFile = "bench.dsf";
    writeBytes(Folder.file("foreign.dsf"), "[Other]\r\nValue=1\r\n");
    std::filesystem::create_directory(Folder.file("folder.dsf"));
    // The length is given because the text begins with a zero byte, where a plain C string would
    // end and leave the file empty.
    writeBytes(Folder.file("binary.dsf"), std::string("\0\xff\x01[", 4));

    struct Refused {
        std::string Path;
        const char* Says;
    };
    for (const Refused& c :
         {Refused{Folder.file("gone.dsf"), "does not exist"},
          Refused{Folder.file("folder.dsf"), "folder.dsf"},
          Refused{Folder.file("foreign.dsf"), "holds the value of no variable"},
          Refused{Folder.file("binary.dsf"), "holds the value of no variable"}}) {
        SCOPED_TRACE(c.Path);
        EXPECT_NE(Commands.LoadRunSettings(c.Path).find(c.Says), std::string::npos);
        EXPECT_EQ(Variables.ISet.Unit, "mA");
    }
    // The snapshot itself is good, so this refusal comes from the running process alone.
    Controller.ShownHighState = 1;
    EXPECT_EQ(Commands.LoadRunSettings(snapshot),
              "a process is still running: the table keeps the settings it runs with");
    EXPECT_EQ(Variables.ISet.Unit, "mA");
    Controller.ShownHighState = 0;
    EXPECT_TRUE(Slots.empty()) << "nothing to show while the table stays";

    EXPECT_EQ(Commands.LoadRunSettings(snapshot), "");
    EXPECT_EQ(Variables.ISet.Unit, "uA");
    EXPECT_EQ(Settings.DataSetFile, "bench.dsf");
    EXPECT_EQ(Slots, std::vector<std::string>{"show settings"});
}

// Save, Save As, Apply and Close with the file refused: the full path goes to the error channel
// once, and what follows the write (showing the settings again) is skipped.
struct RefusedCase {
    const char* Name;
    const char* File;
    void (*Command)(const std::string& path);
    // Slots expected despite the refused write. Apply still lists "show settings", while Save As,
    // which shows them after a successful write, lists nothing.
    std::vector<std::string> Slots;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
    return out << c.Name;
}

class RefusedWriteCommand : public CommandsTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedWriteCommand, ReportsTheFullPathAndSkipsTheRest) {
    const RefusedCase& c = GetParam();
    const std::string path = unwritable(c.File);
    QuorinMetVars.Open(path, "quorinmet");  // gives the settings values their defaults
    // Save writes to this name, Save As to its argument, Apply and Close to the file opened above.
    // All are the same path, so one expected message fits every case.
    Settings.DataSetFile = path;

    EXPECT_NO_THROW(c.Command(path));

    EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to " + path + ": Not a directory"});
    EXPECT_EQ(Slots, c.Slots);
    EXPECT_EQ(readBytes(Folder.file("file")), "x");
}

// The last argument names each test after its case, so Name must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedWriteCommand,
    ::testing::Values(
        RefusedCase{"Save", "set.dsf", [](const std::string&) { Commands.SaveDataSet(); }, {}},
        RefusedCase{"SaveAs",
                    "other.dsf",
                    [](const std::string& path) { Commands.SaveDataSetAs(path); },
                    {}},
        RefusedCase{"Apply",
                    "quorinmet.ini",
                    [](const std::string&) { Commands.Apply(); },
                    {"take settings", "show settings"}},
        RefusedCase{"Close",
                    "quorinmet.ini",
                    [](const std::string&) { Commands.Close(); },
                    {"take settings"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CommandsTest, RefusedWriteWithoutAReceiverReachesTheCaller) {
    // With no receiver the error is not swallowed: the command lets WriteError through to its
    // caller.
    Commands.ReportError = nullptr;
    Settings.DataSetFile = unwritable("set.dsf");
    EXPECT_THROW(Commands.SaveDataSet(), platform::WriteError);
    EXPECT_TRUE(Slots.empty());
}

TEST_F(CommandsTest, CloseTakesAndWritesTheSettings) {
    const std::string path = Folder.file("quorinmet.ini");
    QuorinMetVars.Open(path, "quorinmet");
    Commands.Close();
    EXPECT_EQ(Slots, std::vector<std::string>{"take settings"});
    EXPECT_NE(readBytes(path).find("ComPortNo=7\r\n"), std::string::npos);
}

TEST_F(CommandsTest, GroupChoiceSelectsThePanelsGroup) {
    Commands.ChooseGroup(3);
    EXPECT_EQ(Settings.ActPage, 3);
}

TEST_F(CommandsTest, ValueOfAVariableFoundByItsExactName) {
    CQuorinMetDataItem* iset = FindVariable("ISet");
    // The result must be the table's own variable, not a copy, since SetValue changes it through
    // this pointer. The assertion also ends the test before a null pointer is used.
    ASSERT_EQ(iset, &Variables.ISet);
    EXPECT_EQ(FindVariable("iset"), nullptr);
    EXPECT_EQ(FindVariable("NoSuchVariable"), nullptr);
    const int32_t changes = iset->ChangeCount;
    Commands.SetValue(*iset, 7.5);
    EXPECT_FLOAT_EQ(Variables.ISet.Value, 7.5f);
    EXPECT_NE(Variables.ISet.ChangeCount, changes);
}

}  // namespace
