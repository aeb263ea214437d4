// What a run keeps and tells: its journal row by row, the table of its start beside its result
// file, and the words of its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "control/RunOutcome.h"
#include "control/Session.h"
#include "model/VariableTable.h"
#include "process/DataFile.h"
#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/DataSetFile.h"
#include "tests/support/RunWatch.h"
#include "tests/support/TestSession.h"

namespace {

// Plays runs by sending their events by hand and checks the files and the outcome they leave. The
// start opens a journal and fixes the table to be saved, each sample adds a row, and the end
// either names a result file, which gets a snapshot and figures beside it, or names none, and a
// journal with rows is kept. The session does the recording, and its news must be published before
// Told holds the outcome, which ended() sees to. The result file itself is not the recorder's
// work: tests that need its bytes write it before the end.
class RunRecorderTest : public ::testing::Test {
protected:
    // Result files lie in the working folder, as the journal does.
    RunFolders Folders;
    TempFolder& Folder = Folders.Folder;
    TempFolder& DataHome = Folders.DataHome;
    ToldRunEnds Ends;
    std::vector<RunOutcome>& Told = Ends.Told;

    void SetUp() override {
        BuildDefaultTable(QuorinMetDevice);
        Folders.enter();
    }
    void TearDown() override { Folders.leave(); }

    static void started() { notify(RunEventType::Started, {}); }
    // The end, and the session's news of it delivered.
    static void ended(const std::string& resultFile) {
        notify(RunEventType::Ended, resultFile);
        // There is no active session after a test has ended it, and then there is no news to
        // deliver.
        if (Session* session = Session::active())
            session->publishNews();
    }
    // The index stays -1 for events that carry no sample.
    static void notify(RunEventType type, const std::string& resultFile, int32_t index = -1) {
        RunEvent event;
        event.Type = type;
        event.Run = RunKind::CurrentVoltage;
        event.ResultFile = resultFile;
        event.SampleIndex = index;
        RunEvents.Notify(event);
    }
    // A sample of the table as it stands, as the machine records it.
    static void sample() { notify(RunEventType::Sample, {}, PushAllHistory(QuorinMetDevice)); }
    // The bytes the result file of the run so far holds.
    static std::string resultBytes() {
        std::string bytes = DataHeaderText(QuorinMetDevice, 0);
        // All variables are pushed together, so the first one's history count gives the number of
        // rows for the whole table.
        for (int32_t i = 0; i < QuorinMetDevice.Items[0]->HistoryCount; ++i)
            bytes += DataRowText(QuorinMetDevice, i, 0);
        return bytes;
    }
    // Returns the first .part file met, or an empty string. Folder order is not defined, so this
    // is meant for a folder with a single journal.
    std::string onlyJournal(const std::string& folder) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".part")
                return entry.path().string();
        return {};
    }
};

TEST_F(RunRecorderTest, LoadingTheSnapshotGivesBackTheSettingsOfTheRunsStart) {
    Variables.ISetMax.SetValue(40.0f);
    Variables.Settling.SetValue(1.5f);
    started();
    // The run and the operator change the table while it goes on.
    Variables.ISetMax.SetValue(900.0f);
    Variables.Settling.SetValue(7.0f);
    Variables.ISet.SetValue(35.0f);
    ended("record_0007_123.dat");

    // The snapshot takes the result file's name with the ending changed and lies in the same
    // folder.
    ASSERT_TRUE(std::filesystem::is_regular_file(Folder.file("record_0007_123.dsf")));
    // Loading overwrites the live table, which holds 900, 7 and 35 by now, so the values checked
    // below can only come from the file.
    LoadDataSetFile(QuorinMetDevice, Folder.file("record_0007_123.dsf"));
    EXPECT_EQ(Variables.ISetMax.Value, 40.0f);
    EXPECT_EQ(Variables.Settling.Value, 1.5f);
    // Not set before the start, so this is the value the default table was built with.
    EXPECT_EQ(Variables.ISet.Value, 2.5f);
}

TEST_F(RunRecorderTest, IsTheSameFileAsSavingTheTableThen) {
    // Saved before the start from the same table. The change to DeltaISet during the run must not
    // show in the byte comparison.
    SaveDataSetFile(QuorinMetDevice, Folder.file("expected.dsf"));
    started();
    Variables.DeltaISet.SetValue(9.0f);
    ended("trans_0002.dat");
    EXPECT_EQ(readBytes(Folder.file("trans_0002.dsf")), readBytes(Folder.file("expected.dsf")));
}

TEST_F(RunRecorderTest, ReplacesAnOlderFileOfTheSameNameWholeWhenNamesCarryNoIndex) {
    Settings.AddRecordIdx = 0;
    writeBytes(Folder.file("record.dsf"), "[Foreign]\r\nKey=1\r\n");
    started();
    ended("record.dat");
    // The old section is gone, so the file was replaced and not merged into.
    EXPECT_EQ(readBytes(Folder.file("record.dsf")).find("[Foreign]"), std::string::npos);
}

TEST_F(RunRecorderTest, RunWithoutResultFileOrWithoutWatcherLeavesNoSnapshot) {
    started();
    ended("");
    EXPECT_EQ(Folder.entryCount(), 0u) << "a journal without a row is not kept";
    // Without a session nobody records the runs.
    endTestSession();
    started();
    ended("record_0003.dat");
    EXPECT_EQ(Folder.entryCount(), 0u);
}

TEST_F(RunRecorderTest, SnapshotThatCannotBeWrittenIsSkippedAndTold) {
    started();
    // The failed snapshot must not throw out of the end of the run; it is passed on in the
    // outcome's file problem.
    EXPECT_NO_THROW(ended(Folder.file("no-such-folder/record_0001.dat")));
    EXPECT_EQ(Folder.entryCount(), 0u);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_NE(Told[0].FileProblem.find("Unable to write to"), std::string::npos);
}

TEST_F(RunRecorderTest, SomethingAtTheSnapshotsNameIsLeftAloneAndTold) {
    std::filesystem::create_directory(Folder.file("record_0004.dsf"));
    started();
    ended("record_0004.dat");
    EXPECT_TRUE(std::filesystem::is_directory(Folder.file("record_0004.dsf")));
    ASSERT_EQ(Told.size(), 1u);
    // The result file is listed because the end event named it, although this test writes none.
    // The snapshot is missing from the list because a folder holds its name.
    EXPECT_EQ(Told[0].Files, (std::vector<std::string>{Folder.file("record_0004.dat"),
                                                       Folder.file("record_0004.json")}));
    EXPECT_NE(Told[0].FileProblem.find("record_0004.dsf exists"), std::string::npos);
}

// Whatever stands at the figures file's name stays as it was, and the end says so; only a
// regular file under a name every run reuses (no index) is replaced, whole.
TEST_F(RunRecorderTest, TheFiguresFileNeverReplacesWhatIsNotOurs) {
    struct Case {
        const char* Name;
        int32_t AddRecordIdx;
        bool Replaced;
    };
    for (const Case& c : {Case{"folder", 1, false}, Case{"link", 1, false}, Case{"file", 1, false},
                          Case{"file", 0, true}}) {
        SCOPED_TRACE(std::string(c.Name) + (c.AddRecordIdx ? " with index" : " without index"));
        const std::string figures = Folder.file("record_0005.json");
        // Clears what the case before left. For a link this removes the link itself and not its
        // target.
        std::filesystem::remove_all(figures);
        if (std::string(c.Name) == "folder")
            std::filesystem::create_directory(figures);
        else if (std::string(c.Name) == "link")
            std::filesystem::create_symlink(Folder.file("elsewhere"), figures);
        else
            writeBytes(figures, "somebody's notes");
        Settings.AddRecordIdx = c.AddRecordIdx;
        // Outcomes pile up across the cases, so the list is emptied for the size check below.
        Told.clear();
        started();
        ended("record_0005.dat");
        ASSERT_EQ(Told.size(), 1u);
        // The figures file is either listed or reported as a problem, never both and never
        // neither.
        const bool listed =
            std::find(Told[0].Files.begin(), Told[0].Files.end(), figures) != Told[0].Files.end();
        EXPECT_EQ(listed, c.Replaced);
        EXPECT_EQ(Told[0].FileProblem.find("record_0005.json exists") != std::string::npos,
                  !c.Replaced)
            << Told[0].FileProblem;
        if (std::string(c.Name) == "file") {
            EXPECT_EQ(readBytes(figures) == "somebody's notes", !c.Replaced);
        }
        // The link points to a file that does not exist. Writing through it would have created
        // that file, so its absence shows that the link was not followed.
        EXPECT_FALSE(std::filesystem::exists(Folder.file("elsewhere")));
    }
}

TEST_F(RunRecorderTest, TheFiguresOfTheRowsGoBesideTheResultFileAndIntoTheEnd) {
    started();
    // Resistance is 100 plus a hundredth of the power: 100, 101, 102 and 103 at 0, 100, 200 and
    // 300, a slope of 0.01 over four points.
    for (float power : {0.0f, 100.0f, 200.0f, 300.0f}) {
        Variables.ISet.SetValue(power / 10);
        Variables.PLoad.SetValue(power);
        Variables.Resistance.SetValue(100.0f + power / 100);
        sample();
    }
    writeBytes(Folder.file("record_0001.dat"), resultBytes());
    ended("record_0001.dat");
    ASSERT_EQ(Told.size(), 1u);
    const Figure* slope = Told[0].Figures.find("ResistanceSlope");
    // Both the entry and its value may be missing, so both are checked before they are used.
    ASSERT_TRUE(slope != nullptr && slope->Value);
    EXPECT_NEAR(*slope->Value, 0.01, 1e-9);
    EXPECT_EQ(slope->Points, 4);
    const std::string kept = readBytes(Folder.file("record_0001.json"));
    EXPECT_NE(kept.find("\"result_file\": \"record_0001.dat\""), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"ResistanceSlope\": {"), std::string::npos) << kept;
    EXPECT_EQ(Folder.entryCount(), 3u) << "result, snapshot and figures; no temporary file left";
}

TEST_F(RunRecorderTest, TheJournalHoldsTheResultFilesBytesRowByRowAndGoesWithTheFile) {
    started();
    const std::string journal = onlyJournal(Folder.Path);
    ASSERT_FALSE(journal.empty());
    // With no sample taken yet, the expected bytes are the header alone.
    EXPECT_EQ(readBytes(journal), resultBytes()) << "the header at once";
    for (float current : {2.5f, 5.0f, 7.5f}) {
        Variables.ISet.SetValue(current);
        sample();
        // Read while the run is still going on, so each row must have reached the file by the time
        // the event call returns.
        EXPECT_EQ(readBytes(journal), resultBytes()) << "each row as it is taken";
    }
    writeBytes(Folder.file("record_0001.dat"), resultBytes());
    ended("record_0001.dat");
    EXPECT_FALSE(std::filesystem::exists(journal));
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0].Samples, 3);
    EXPECT_EQ(Told[0].Files, (std::vector<std::string>{Folder.file("record_0001.dat"),
                                                       Folder.file("record_0001.dsf"),
                                                       Folder.file("record_0001.json")}));
    EXPECT_NE(Told[0].Text.find("3 samples written to " + Folder.file("record_0001.dat")),
              std::string::npos)
        << Told[0].Text;
}

TEST_F(RunRecorderTest, ARunWithoutItsFileKeepsItsJournalAndSaysWhere) {
    started();
    sample();
    sample();
    const std::string expected = resultBytes();
    ended("");
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_TRUE(Told[0].Files.empty());
    EXPECT_EQ(Told[0].KeptJournal, onlyJournal(Folder.Path));
    // Header and both rows, compared with bytes built before the end.
    EXPECT_EQ(readBytes(Told[0].KeptJournal), expected);
    EXPECT_EQ(Told[0].Text.find("written"), std::string::npos) << Told[0].Text;
    EXPECT_NE(Told[0].Text.find("2 samples kept in " + Told[0].KeptJournal), std::string::npos);
}

TEST_F(RunRecorderTest, AKeptJournalOutlivesTheRunsThatFollow) {
    started();
    sample();
    ended("");
    ASSERT_EQ(Told.size(), 1u);
    // Copied, because the next end adds to the list of outcomes and may move its elements.
    const std::string kept = Told[0].KeptJournal;
    const std::string bytes = readBytes(kept);
    started();
    sample();
    writeBytes(Folder.file("record_0009.dat"), resultBytes());
    ended("record_0009.dat");
    // The second run's end removes its own journal only and leaves the earlier one unchanged
    // beside it.
    EXPECT_EQ(readBytes(kept), bytes);
}

TEST_F(RunRecorderTest, AJournalWhoseFolderIsRemovedMidRunMovesToTheDataFolder) {
    TempFolder results;
    // The journal is opened in the working folder, so the change of folder must come before the
    // start.
    ASSERT_EQ(chdir(results.Path.c_str()), 0);
    started();
    sample();
    // Takes away the folder together with the journal and its first row while the run goes on.
    std::filesystem::remove_all(results.Path);
    sample();
    // Two rows are expected, so the journal in its new place must also hold the one taken before
    // the folder was removed.
    const std::string expected = resultBytes();
    ended("");
    ASSERT_EQ(Told.size(), 1u);
    const std::string kept = Told[0].KeptJournal;
    // Finding the text at position 0 means that the path begins with it.
    EXPECT_EQ(kept.rfind(DataHome.file("quorinmet/record_journal_"), 0), 0u) << kept;
    EXPECT_EQ(readBytes(kept), expected);
    EXPECT_NE(Told[0].FileProblem.find("is gone"), std::string::npos) << Told[0].FileProblem;
}

}  // namespace
