// Tests of the settings file: defaults, strict integer reading, key order and write failures.
#include "store/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ExecutablePath.h"
#include "platform/WriteError.h"
#include "records/Settings.h"
#include "store/StrictInteger.h"
#include "tests/platform/TempFolder.h"

namespace {

// Settings travel from an ini file into the global Settings and back, and these tests check both
// directions along with the parsing of integers. Open ties a CQuorinMetVars object to a path and
// section, takes the file's lock if it is free and fills Settings; WriteAll later puts Settings
// into the file, unless another object held the lock at Open. Settings is shared by every such
// object, so tests set or reset it on purpose to tell values just read from values left over. The
// last groups cover names derived from the executable and the strict integer parser.
constexpr const char* kSection = "quorinmet";

// Every key in file order with the default values.
const std::string kDefaultFile =
    "[quorinmet]\r\n"
    "ComPortNo=1\r\n"
    "FormTop=0\r\n"
    "FormLeft=0\r\n"
    "DataSetFile=quorinmet.dsf\r\n"
    "RecordFile=record0000.dat\r\n"
    "TransientFile=trans0000.dat\r\n"
    "RecordIdx=0\r\n"
    "RecordDateTime=\r\n"
    "AddRecordIdx=1\r\n"
    "AddRecordDateTime=1\r\n"
    "ActTab=0\r\n"
    "ActPage=0\r\n"
    "LoadDataSet=0\r\n";

// Leaves vars unopened, so each test decides what the file holds when it is first read.
class SettingsFileTest : public testing::Test {
protected:
    void openWith(const std::string& bytes) {
        writeBytes(path(), bytes);
        vars.Open(path(), kSection);
    }
    std::string path() const { return folder.file("quorinmet.ini"); }

    TempFolder folder;
    // Declared after the folder and so destroyed before it: the object that works on the file is
    // gone by the time the folder is.
    CQuorinMetVars vars;
};

TEST_F(SettingsFileTest, FirstStartWithoutFileGivesTheDefaults) {
    // Values other than the defaults go in first, which proves that Open itself sets the defaults
    // when there is no file.
    Settings.ComPortNo = 7;
    Settings.DataSetFile = "other.dsf";
    vars.Open(path(), kSection);
    EXPECT_EQ(Settings.ComPortNo, 1);
    EXPECT_EQ(Settings.FormTop, 0);
    EXPECT_EQ(Settings.FormLeft, 0);
    EXPECT_EQ(Settings.DataSetFile, "quorinmet.dsf");
    EXPECT_EQ(Settings.RecordFile, "record0000.dat");
    EXPECT_EQ(Settings.TransientFile, "trans0000.dat");
    EXPECT_EQ(Settings.RecordIdx, 0);
    EXPECT_EQ(Settings.RecordDateTime, "");
    EXPECT_EQ(Settings.AddRecordIdx, 1);
    EXPECT_EQ(Settings.AddRecordDateTime, 1);
    EXPECT_EQ(Settings.ActTab, 0);
    EXPECT_EQ(Settings.ActPage, 0);
    EXPECT_EQ(Settings.LoadDataSet, 0);
    EXPECT_FALSE(platform::fileExists(path())) << "reading must not create the file";
}

// Every value differs from its default, so a key that was skipped or mixed up shows. FormTop also
// covers a negative number.
TEST_F(SettingsFileTest, ReadsEveryKey) {
    openWith(
        "[quorinmet]\r\nComPortNo=3\r\nFormTop=-20\r\nFormLeft=40\r\nDataSetFile=/data/a.dsf\r\n"
        "RecordFile=r.dat\r\nTransientFile=t.dat\r\nRecordIdx=12\r\nRecordDateTime=45000\r\n"
        "AddRecordIdx=0\r\nAddRecordDateTime=0\r\nActTab=2\r\nActPage=5\r\nLoadDataSet=1\r\n");
    EXPECT_EQ(Settings.ComPortNo, 3);
    EXPECT_EQ(Settings.FormTop, -20);
    EXPECT_EQ(Settings.FormLeft, 40);
    EXPECT_EQ(Settings.DataSetFile, "/data/a.dsf");
    EXPECT_EQ(Settings.RecordFile, "r.dat");
    EXPECT_EQ(Settings.TransientFile, "t.dat");
    EXPECT_EQ(Settings.RecordIdx, 12);
    EXPECT_EQ(Settings.RecordDateTime, "45000");
    EXPECT_EQ(Settings.AddRecordIdx, 0);
    EXPECT_EQ(Settings.AddRecordDateTime, 0);
    EXPECT_EQ(Settings.ActTab, 2);
    EXPECT_EQ(Settings.ActPage, 5);
    EXPECT_EQ(Settings.LoadDataSet, 1);
}

// A known key in another section must not count: the port stays at 1, not 9.
TEST_F(SettingsFileTest, FileWithoutTheSectionGivesTheDefaults) {
    openWith("[other]\r\nComPortNo=9\r\n");
    EXPECT_EQ(Settings.ComPortNo, 1);
}

struct IntegerKeyCase {
    const char* Line;
    // For a line whose number is refused this is 1, the default port.
    int32_t Expected;
};

// Takes the parameter through WithParamInterface because the fixture is already a Test;
// TestWithParam would bring in a second Test base.
class SettingsIntegerTest : public SettingsFileTest,
                            public testing::WithParamInterface<IntegerKeyCase> {};

TEST_P(SettingsIntegerTest, ComPortNoLine) {
    openWith(std::string("[quorinmet]\r\n") + GetParam().Line + "\r\n");
    EXPECT_EQ(Settings.ComPortNo, GetParam().Expected);
}

// Blanks around the key and the value are removed before the number is parsed, so "ComPortNo = 4 "
// gives 4, although the parser on its own refuses "5 ". A partly numeric text such as 55zz gives
// the default and not 55.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsIntegerTest,
    testing::Values(IntegerKeyCase{"ComPortNo=0x0A", 10}, IntegerKeyCase{"ComPortNo=0X1f", 31},
                    IntegerKeyCase{"ComPortNo = 4 ", 4}, IntegerKeyCase{"ComPortNo=-2", -2},
                    IntegerKeyCase{"ComPortNo=abc", 1}, IntegerKeyCase{"ComPortNo=55zz", 1},
                    IntegerKeyCase{"ComPortNo=", 1}, IntegerKeyCase{"ComPortNo=0x", 1},
                    IntegerKeyCase{"ComPortNo=2.5", 1},
                    IntegerKeyCase{"ComPortNo=99999999999", 1}));

TEST_F(SettingsFileTest, EmptyTextKeyGivesEmptyText) {
    openWith("[quorinmet]\r\nDataSetFile=\r\n");
    EXPECT_EQ(Settings.DataSetFile, "");
}

// The result tells whether the variable changed, not whether the key was found: a 5 read over a 5
// returns false. A malformed number also returns false and leaves the caller's value, here 8,
// instead of putting in a default.
TEST_F(SettingsFileTest, ReadReportsWhetherTheValueChanged) {
    openWith("[quorinmet]\r\nComPortNo=5\r\nRecordFile=x.dat\r\nFormTop=bad\r\n");
    int32_t port = 5;
    EXPECT_FALSE(vars.ReadInt("ComPortNo", port));
    port = 1;
    EXPECT_TRUE(vars.ReadInt("ComPortNo", port));
    EXPECT_EQ(port, 5);
    int32_t top = 8;
    EXPECT_FALSE(vars.ReadInt("FormTop", top));
    EXPECT_EQ(top, 8);
    std::string record = "x.dat";
    EXPECT_FALSE(vars.ReadText("RecordFile", record));
    record = "y.dat";
    EXPECT_TRUE(vars.ReadText("RecordFile", record));
    EXPECT_EQ(record, "x.dat");
}

// Before Open, reads report no change and WriteAll does nothing, so neither a settings file nor a
// lock file appears in the folder.
TEST_F(SettingsFileTest, WithoutAFileObjectNothingHappens) {
    int32_t value = 3;
    std::string text = "t";
    EXPECT_FALSE(vars.ReadInt("ComPortNo", value));
    EXPECT_FALSE(vars.ReadText("RecordFile", text));
    vars.WriteAll();
    EXPECT_EQ(folder.entryCount(), 0u);
}

TEST_F(SettingsFileTest, WriteAllToANewFileWritesEveryKeyInOrder) {
    vars.Open(path(), kSection);
    vars.WriteAll();
    EXPECT_EQ(readBytes(path()), kDefaultFile);
}

// Known keys are rewritten where they stand, and "ComPortNo = 2" loses its blanks on the way.
// Missing keys go behind the section's last key but before its closing blank line. The section
// matches in any letter case, and LoadDataSet stays 1 because Open had read it.
TEST_F(SettingsFileTest, WriteAllKeepsPlacesAndForeignLines) {
    const std::string before =
        "; written by hand\r\n"
        "[Other]\r\nComPortNo=9\r\n"
        "[QuorinMet]\r\nLoadDataSet=1\r\nForeign=keep\r\nComPortNo = 2\r\n\r\n";
    openWith(before);
    EXPECT_EQ(Settings.ComPortNo, 2);
    Settings.ComPortNo = 4;
    Settings.RecordDateTime = "45123";
    vars.WriteAll();
    EXPECT_EQ(
        readBytes(path()),
        "; written by hand\r\n"
        "[Other]\r\nComPortNo=9\r\n"
        "[QuorinMet]\r\nLoadDataSet=1\r\nForeign=keep\r\nComPortNo=4\r\n"
        "FormTop=0\r\nFormLeft=0\r\nDataSetFile=quorinmet.dsf\r\nRecordFile=record0000.dat\r\n"
        "TransientFile=trans0000.dat\r\nRecordIdx=0\r\nRecordDateTime=45123\r\n"
        "AddRecordIdx=1\r\nAddRecordDateTime=1\r\nActTab=0\r\nActPage=0\r\n\r\n");
}

TEST_F(SettingsFileTest, WriteAllKeepsLinesOthersWroteMeanwhile) {
    vars.Open(path(), kSection);
    // Replaces the file after Open has read it, so AddedLater survives only if WriteAll reads the
    // file afresh before writing.
    writeBytes(path(), "[quorinmet]\r\nAddedLater=1\r\n");
    vars.WriteAll();
    const platform::IniFile saved(path());
    EXPECT_EQ(saved.ReadString(kSection, "AddedLater", ""), "1");
    EXPECT_EQ(saved.ReadString(kSection, "LoadDataSet", ""), "0");
}

TEST_F(SettingsFileTest, SavedValuesReadBack) {
    vars.Open(path(), kSection);
    Settings.ComPortNo = -5;
    Settings.ActPage = 6;
    Settings.TransientFile = "t 1.dat";
    vars.WriteAll();
    // Clears the shared Settings, since otherwise the values checked below could simply be the
    // ones set above.
    Settings = CQuorinMetSettings{};
    // vars still holds the lock, so this object may read but not write, which is enough here.
    CQuorinMetVars again;
    again.Open(path(), kSection);
    EXPECT_EQ(Settings.ComPortNo, -5);
    EXPECT_EQ(Settings.ActPage, 6);
    EXPECT_EQ(Settings.TransientFile, "t 1.dat");
}

TEST_F(SettingsFileTest, RefusedWriteNamesThePathAndWritesNoKey) {
    writeBytes(folder.file("file"), "x");
    const std::string unwritable = folder.file("file/quorinmet.ini");
    // Opening an impossible path raises no error; the failure surfaces only when WriteAll tries to
    // write.
    vars.Open(unwritable, kSection);
    try {
        vars.WriteAll();
        FAIL() << "no error";
    } catch (const platform::WriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unable to write to " + unwritable + ": Not a directory");
    }
    EXPECT_EQ(readBytes(folder.file("file")), "x");
}

// Two copies of the program in one folder: the second must not set RecordIdx back under the
// first one's feet.
TEST_F(SettingsFileTest, ASecondCopyRunsWithoutWritingTheFile) {
    openWith("[quorinmet]\r\nRecordIdx=7\r\n");
    ASSERT_TRUE(vars.Writable);
    CQuorinMetVars second;
    second.Open(path(), kSection);
    EXPECT_FALSE(second.Writable);
    EXPECT_EQ(Settings.RecordIdx, 7) << "the second copy still reads the file";
    // Settings is shared, so this 3 would reach the file if the second object wrote. Its WriteAll
    // must return without an error and leave every byte alone.
    Settings.RecordIdx = 3;
    second.WriteAll();
    EXPECT_EQ(readBytes(path()), "[quorinmet]\r\nRecordIdx=7\r\n");

    Settings.RecordIdx = 8;
    vars.WriteAll();
    EXPECT_NE(readBytes(path()).find("RecordIdx=8"), std::string::npos) << "the first one writes";

    // Once the first copy has ended, the next one to start writes again.
    vars.Lock.release();
    // The second object still exists but doesn't hold the lock, so the third can take it as soon
    // as the first lets go.
    CQuorinMetVars third;
    third.Open(path(), kSection);
    EXPECT_TRUE(third.Writable);
    EXPECT_TRUE(std::filesystem::exists(SettingsLock::lockPathFor(path())));
    EXPECT_NE(settingsInUseMessage(path()).find(path()), std::string::npos);
}

struct NameCase {
    const char* Executable;
    // The executable's name without its last extension, with the letter case kept.
    const char* Section;
    const char* File;
};

class SettingsNameTest : public testing::TestWithParam<NameCase> {};

// Only the last extension is dropped, so "quorin.met.bin" gives the section "quorin.met"; the file
// name is the section plus ".ini".
TEST_P(SettingsNameTest, FollowsTheExecutableName) {
    EXPECT_EQ(settingsSectionFor(GetParam().Executable), GetParam().Section);
    EXPECT_EQ(settingsFileNameFor(GetParam().Executable), GetParam().File);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsNameTest,
                         testing::Values(NameCase{"quorinmet", "quorinmet", "quorinmet.ini"},
                                         NameCase{"QuorinMet.exe", "QuorinMet", "QuorinMet.ini"},
                                         NameCase{"quorin.met.bin", "quorin.met",
                                                  "quorin.met.ini"}));

// Works on the global QuorinMetVars rather than a fixture's object. The expected names come from
// this test's own executable, so renaming that binary means changing them here.
TEST(SettingsFileAtStart, OpensTheFileNextToTheExecutable) {
    OpenSettingsFile();
    ASSERT_TRUE(QuorinMetVars.IniFile);
    EXPECT_EQ(QuorinMetVars.Section, "test_store");
    EXPECT_EQ(QuorinMetVars.IniFile->Path, platform::executableDir() + "test_store.ini");
}

struct StrictCase {
    const char* Text;
    bool Valid;
    // Ignored when Valid is false, because the test then expects the variable to be untouched.
    int32_t Value;
};

class StrictIntegerTest : public testing::TestWithParam<StrictCase> {};

TEST_P(StrictIntegerTest, WholeTextOrNothing) {
    // Matches none of the cases' results, so a parser that writes before it refuses a text is
    // caught.
    constexpr int32_t kUntouched = 777;
    int32_t value = kUntouched;
    EXPECT_EQ(parseStrictInteger(GetParam().Text, value), GetParam().Valid);
    EXPECT_EQ(value, GetParam().Valid ? GetParam().Value : kUntouched);
}

// Decimal texts must fit the signed range, so 2147483648 is refused. Hex texts are taken as a
// 32-bit pattern: 0xFFFFFFFF gives -1, while 0x100000000 needs a 33rd bit and fails. A sign is
// allowed only before decimal digits, and blanks are refused at both ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictIntegerTest,
    testing::Values(StrictCase{"0", true, 0}, StrictCase{"42", true, 42},
                    StrictCase{"+42", true, 42}, StrictCase{"-42", true, -42},
                    StrictCase{"007", true, 7}, StrictCase{"2147483647", true, 2147483647},
                    StrictCase{"-2147483648", true, INT32_MIN}, StrictCase{"2147483648", false, 0},
                    StrictCase{"0x0A", true, 10}, StrictCase{"0XfF", true, 255},
                    StrictCase{"0xFFFFFFFF", true, -1}, StrictCase{"0x100000000", false, 0},
                    StrictCase{"0x", false, 0}, StrictCase{"0xg", false, 0},
                    StrictCase{"-0x10", false, 0}, StrictCase{"+0x0A", false, 0},
                    StrictCase{"+-5", false, 0}, StrictCase{"-+5", false, 0},
                    StrictCase{"", false, 0}, StrictCase{"-", false, 0},
                    StrictCase{"abc", false, 0}, StrictCase{"55zz", false, 0},
                    StrictCase{" 5", false, 0}, StrictCase{"5 ", false, 0},
                    StrictCase{"1e3", false, 0}, StrictCase{"12a", false, 0}));

}  // namespace
