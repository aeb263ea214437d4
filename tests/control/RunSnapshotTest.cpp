// The variable table of a run's start, written beside its result file as a data set file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../platform/TempFolder.h"
#include "control/RunSnapshot.h"
#include "model/VariableTable.h"
#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"
#include "store/DataSetFile.h"

namespace {

class RunSnapshotTest : public ::testing::Test {
protected:
    TempFolder Folder;
    std::string PreviousFolder = std::filesystem::current_path().string();

    void SetUp() override {
        BuildDefaultTable(QuorinMetDevice);
        // Result files lie in the working folder.
        ASSERT_EQ(chdir(Folder.Path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(PreviousFolder.c_str()), 0); }

    static void started() { notify(RunEventType::Started, {}); }
    static void ended(const std::string& resultFile) { notify(RunEventType::Ended, resultFile); }
    static void notify(RunEventType type, const std::string& resultFile) {
        RunEvent event;
        event.Type = type;
        event.Run = RunKind::CurrentVoltage;
        event.ResultFile = resultFile;
        RunEvents.Notify(event);
    }
};

TEST_F(RunSnapshotTest, LoadingTheSnapshotGivesBackTheSettingsOfTheRunsStart) {
    const RunSnapshot snapshot;
    Variables.ISetMax.SetValue(40.0f);
    Variables.Settling.SetValue(1.5f);
    started();
    // The run and the operator change the table while it goes on.
    Variables.ISetMax.SetValue(900.0f);
    Variables.Settling.SetValue(7.0f);
    Variables.ISet.SetValue(35.0f);
    ended("record_0007_123.dat");

    ASSERT_TRUE(std::filesystem::is_regular_file(Folder.file("record_0007_123.dsf")));
    LoadDataSetFile(QuorinMetDevice, Folder.file("record_0007_123.dsf"));
    EXPECT_EQ(Variables.ISetMax.Value, 40.0f);
    EXPECT_EQ(Variables.Settling.Value, 1.5f);
    EXPECT_EQ(Variables.ISet.Value, 2.5f);
}

TEST_F(RunSnapshotTest, IsTheSameFileAsSavingTheTableThen) {
    const RunSnapshot snapshot;
    SaveDataSetFile(QuorinMetDevice, Folder.file("expected.dsf"));
    started();
    Variables.DeltaISet.SetValue(9.0f);
    ended("trans_0002.dat");
    EXPECT_EQ(readBytes(Folder.file("trans_0002.dsf")), readBytes(Folder.file("expected.dsf")));
}

TEST_F(RunSnapshotTest, ReplacesAnOlderFileOfTheSameNameWhole) {
    writeBytes(Folder.file("record.dsf"), "[Foreign]\r\nKey=1\r\n");
    const RunSnapshot snapshot;
    started();
    ended("record.dat");
    EXPECT_EQ(readBytes(Folder.file("record.dsf")).find("[Foreign]"), std::string::npos);
}

TEST_F(RunSnapshotTest, RunWithoutResultFileOrWithoutWatcherLeavesNoSnapshot) {
    {
        const RunSnapshot snapshot;
        started();
        ended("");
    }
    started();
    ended("record_0003.dat");
    EXPECT_EQ(Folder.entryCount(), 0u);
}

TEST_F(RunSnapshotTest, SnapshotThatCannotBeWrittenIsSkipped) {
    const RunSnapshot snapshot;
    started();
    EXPECT_NO_THROW(ended(Folder.file("no-such-folder/record_0001.dat")));
    EXPECT_EQ(Folder.entryCount(), 0u);
}

struct NameCase {
    const char* Result;
    const char* Snapshot;
};

class SnapshotName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SnapshotName, ReplacesTheResultFilesExtension) {
    EXPECT_EQ(RunSnapshot::snapshotFileFor(GetParam().Result), GetParam().Snapshot);
}

INSTANTIATE_TEST_SUITE_P(Names, SnapshotName,
                         ::testing::Values(NameCase{"record_0001_4006.dat", "record_0001_4006.dsf"},
                                           NameCase{"trans.dat", "trans.dsf"},
                                           NameCase{"out/a.b/record", "out/a.b/record.dsf"},
                                           NameCase{"/tmp/x.y.dat", "/tmp/x.y.dsf"}));

}  // namespace
