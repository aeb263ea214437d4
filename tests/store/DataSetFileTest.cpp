// Tests of data set files: the file form, load and save with their column-order consequences.
#include "store/DataSetFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"
#include "platform/WriteError.h"
#include "tests/platform/TempFolder.h"

namespace {

using namespace std::string_literals;

// Each test drives saving and loading of data set files against real files in a temporary folder,
// then checks either the exact bytes on disk or the variable table in memory. The table is reached
// two ways: `device.Items` lists the variables in file order, while `Variables.ISet` and the like
// name the same objects directly, so a change made through one shows through the other. The
// fixture rebuilds the defaults before each test, and expected numbers such as 2.5 for ISet rest
// on that. Further groups cover the rule that places bare file names, damaged or hostile input,
// and the comparison of two saved files.
std::string goldenPath(const char* name) {
    return std::string(QUORINMET_STORE_TEST_DATA) + name;
}

// Gives each test a freshly built default table and a folder of its own, so tests may overwrite
// variables and files without affecting each other.
class DataSetFileTest : public testing::Test {
protected:
    // The variables are shared objects that outlive a test, so the rebuild is what removes values,
    // units and limits left behind by the test before.
    void SetUp() override { BuildDefaultTable(device); }

    // Takes the counters in list order, so two snapshots can be compared index by index as long as
    // the table isn't rebuilt in between.
    std::vector<int32_t> changeCounts() const {
        std::vector<int32_t> counts;
        for (int32_t i = 0; i < device.Count; ++i)
            counts.push_back(device.Items[i]->ChangeCount);
        return counts;
    }

    // Saves into the test's folder and reads the raw bytes back. Calling it again with the same
    // name saves over the existing file, which exercises the merge with what is already there.
    std::string savedBytes(const std::string& name) {
        SaveDataSetFile(device, folder.file(name));
        return readBytes(folder.file(name));
    }

    CQuorinMetDevice device;
    TempFolder folder;
};

// The file of the default table. A difference means the data set file form changed (key order,
// column texts, line ends): files saved by earlier versions or by the instrument's other tools
// would then load differently. Update the golden file only for a deliberate format change.
TEST_F(DataSetFileTest, DefaultTableMatchesTheGoldenFile) {
    const std::string golden = readBytes(goldenPath("default.dsf"));
    // An empty golden text stops the test here, so that a bad golden file isn't mistaken for a
    // change in the format.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(savedBytes("default.dsf"), golden);
}

// The pairs stand in file order and are joined into one block, so a moved key, a changed text or
// an extra key inside the section fails the test, not just a wrong value.
TEST_F(DataSetFileTest, ISetSectionHoldsTheDocumentedTexts) {
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Value", "2.5"},
        {"Unit", "mA"},
        {"DecWeight", "-1"},
        {"Format", "%0.1f"},
        {"FormatMet", "%06.1f"},
        {"ValueRaw", "0"},
        {"ValueClip", "2.5"},
        {"ValueMet", "0002.5"},
        {"ValueNom", "0.0"},
        {"ValueInit", "2.5"},
        {"ValueMinClip", "0.0"},
        {"ValueMaxClip", "1199.9"},
        {"ValueMinOvl", "-10.0"},
        {"ValueMaxOvl", "1200.0"},
        {"OvlAction", "FLASH"},
        {"DwnlPriority", "LO"},
        {"Uploads", "0"},
        {"Downloads", "0"},
        {"Status", "CORRECT"},
        {"DiscVals", "0"},
        {"DiscLabel0", ""},
        {"DiscLabel1", ""},
        {"Control", "1"},
        {"TabMask", "0x003F"},
        {"Hint", "Wished current value"},
    };
    std::string section = "[ISet]\r\n";
    for (const auto& [key, value] : expected)
        section += std::string(key) + "=" + value + "\r\n";
    const std::string bytes = savedBytes("iset.dsf");
    const size_t start = bytes.find("[ISet]\r\n");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(bytes.substr(start, section.size()), section);
    // The byte right after the block must open another section. This rules out additional keys
    // after Hint and a blank line between sections.
    EXPECT_EQ(bytes.compare(start + section.size(), 1, "["), 0) << "the next section follows";
}

TEST_F(DataSetFileTest, SectionsFollowTheListOrder) {
    const std::string bytes = savedBytes("order.dsf");
    // Starting at 0 with a greater-or-equal check lets the first section stand at the very
    // beginning of the file. After that each header has to lie behind the one before it.
    size_t previous = 0;
    for (int32_t i = 0; i < device.Count; ++i) {
        const size_t at = bytes.find("[" + device.Items[i]->VarName + "]\r\n");
        ASSERT_NE(at, std::string::npos) << device.Items[i]->VarName;
        EXPECT_GE(at, previous) << device.Items[i]->VarName;
        previous = at;
    }
}

// The second save finds the first one's file in place, so it must replace each value where it
// stands; appending keys or sections again would make the file grow.
TEST_F(DataSetFileTest, SavingTwiceGivesTheSameFile) {
    const std::string first = savedBytes("twice.dsf");
    EXPECT_EQ(savedBytes("twice.dsf"), first);
}

// Collects (section, key) pairs whose values differ between two saved files of the same layout.
std::set<std::string> differingEntries(const std::string& a, const std::string& b) {
    const platform::IniFile left(a), right(b);
    std::set<std::string> differing;
    for (const platform::IniFile::Section& section : left.Sections) {
        // Strips the brackets from the header, so "[ISet]" becomes "ISet", the form ReadString
        // takes. Only the left file's sections are walked, hence the need for the same layout: a
        // section found only in the right file would go unnoticed.
        const std::string name = section.Header.Text.substr(1, section.Header.Text.size() - 2);
        for (int column = kColValue; column <= kColHint; ++column) {
            const char* key = ColumnNames[column];
            // The "?" default makes a key that one file lacks count as a difference, while a key
            // lacking in both counts as equal.
            if (left.ReadString(name, key, "?") != right.ReadString(name, key, "?"))
                differing.insert(name + "." + key);
        }
    }
    return differing;
}

// Loading sets ValueClip from the ValueMet text last, so the two variables without a FormatMet
// (empty ValueMet text) come back with ValueClip 0; nothing else may change.
TEST_F(DataSetFileTest, SaveLoadSaveChangesOnlyWhatALoadChanges) {
    SaveDataSetFile(device, folder.file("a.dsf"));
    LoadDataSetFile(device, folder.file("a.dsf"));
    SaveDataSetFile(device, folder.file("b.dsf"));
    EXPECT_EQ(differingEntries(folder.file("a.dsf"), folder.file("b.dsf")),
              (std::set<std::string>{"HVConEna.ValueClip", "ResSource.ValueClip"}));
    // The entry comparison looks only at known columns of known sections. Equal sizes add a check
    // that no other line was added or dropped.
    EXPECT_EQ(readBytes(folder.file("a.dsf")).size(), readBytes(folder.file("b.dsf")).size());
}

// With no file, every column falls back to the variable's own current text, so a load still passes
// each value through its format. ISet at 1.26 becomes the text 1.3 and then the number 1.3; Alpha
// at 3.93456 keeps three decimals and becomes 3.935.
TEST_F(DataSetFileTest, LoadingAMissingFileRoundsValuesAndCountsAChangeForEach) {
    Variables.ISet.SetValue(1.26f);
    Variables.Alpha.SetValue(3.93456f);
    // Taken after both SetValue calls, so that the difference of one per variable comes from the
    // load alone.
    const std::vector<int32_t> before = changeCounts();

    LoadDataSetFile(device, folder.file("absent.dsf"));

    const std::vector<int32_t> after = changeCounts();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i] + 1) << i;
    EXPECT_EQ(Variables.ISet.Value, 1.3f);
    EXPECT_EQ(Variables.Alpha.Value, 3.935f);
    EXPECT_EQ(Variables.ISet.ValueClip, 1.3f) << "taken from the ValueMet text 0001.3";
    EXPECT_EQ(Variables.HVConEna.Value, 1.0f);
    EXPECT_EQ(Variables.HVConEna.ValueClip, 0.0f) << "empty FormatMet gives an empty ValueMet";
    EXPECT_EQ(Variables.ISet.Hint, "Wished current value");
    // Loading is read-only: a missing file must still be missing afterwards.
    EXPECT_FALSE(platform::fileExists(folder.file("absent.dsf")));
}

// The change counter rises by one even when the file gives no Value, because the current 2.5 is
// set again. The Unit that the file does give is still taken.
TEST_F(DataSetFileTest, SectionWithoutValueStillCountsAChange) {
    writeBytes(folder.file("novalue.dsf"), "[ISet]\r\nUnit=A\r\n");
    const int32_t before = Variables.ISet.ChangeCount;
    LoadDataSetFile(device, folder.file("novalue.dsf"));
    EXPECT_EQ(Variables.ISet.ChangeCount, before + 1);
    EXPECT_EQ(Variables.ISet.Value, 2.5f);
    EXPECT_EQ(Variables.ISet.Unit, "A");
}

// An empty text in the file is a value in its own right: "hint=" clears the default hint, unlike a
// missing key, which leaves it alone.
TEST_F(DataSetFileTest, LoadTakesKeysWithoutRegardToCaseAndEmptyTexts) {
    writeBytes(folder.file("case.dsf"), "[iset]\r\nVALUE=7.25\r\nhint=\r\nDecWeight=-2\r\n");
    LoadDataSetFile(device, folder.file("case.dsf"));
    EXPECT_EQ(Variables.ISet.Value, 7.25f);
    EXPECT_EQ(Variables.ISet.Hint, "");
    EXPECT_EQ(Variables.ISet.DecWeight, -2);
}

// Both texts end up in ValueClip and ValueMet is applied last, so 0007.0 replaces the 1.0 that
// ValueClip brought.
TEST_F(DataSetFileTest, ValueMetTextWinsOverValueClipText) {
    writeBytes(folder.file("clip.dsf"), "[ISet]\r\nValueClip=1.0\r\nValueMet=0007.0\r\n");
    LoadDataSetFile(device, folder.file("clip.dsf"));
    EXPECT_EQ(Variables.ISet.ValueClip, 7.0f);
}

// The columns load independently. Value stays at the file's 3.0 although the raw number and the
// weight beside it both change.
TEST_F(DataSetFileTest, RawAndDecWeightLoadWithoutRecomputingTheValue) {
    writeBytes(folder.file("raw.dsf"), "[ISet]\r\nValue=3.0\r\nValueRaw=999\r\nDecWeight=2\r\n");
    LoadDataSetFile(device, folder.file("raw.dsf"));
    EXPECT_EQ(Variables.ISet.Value, 3.0f);
    EXPECT_EQ(Variables.ISet.ValueRaw, 999);
    EXPECT_EQ(Variables.ISet.DecWeight, 2);
}

// Value is applied before the new limits. 50.0 is judged against the default 1199.9 and 1200.0 and
// gives status 0, although the file also sets limits of 10.0 and 20.0.
TEST_F(DataSetFileTest, StatusReflectsTheLimitsBeforeTheLoad) {
    writeBytes(folder.file("limits.dsf"),
               "[ISet]\r\nValue=50.0\r\nValueMaxClip=10.0\r\nValueMaxOvl=20.0\r\nStatus=OVL\r\n");
    LoadDataSetFile(device, folder.file("limits.dsf"));
    EXPECT_EQ(Variables.ISet.Value, 50.0f);
    EXPECT_EQ(Variables.ISet.ValueMaxClip, 10.0f);
    EXPECT_EQ(Variables.ISet.Status, 0) << "evaluated against the old limits; Status not loaded";
    // Setting the same number again judges it by the loaded limits. 50 lies above both 10 and 20,
    // so both status bits appear.
    Variables.ISet.SetValue(50.0f);
    EXPECT_EQ(Variables.ISet.Status, kStatusClip | kStatusOverload);
}

// A save edits the existing file instead of writing a new one: foreign sections, comments and
// unknown keys keep their bytes and places, and only missing columns are added.
TEST_F(DataSetFileTest, ForeignSectionIgnoredOnLoadAndKeptOnSave) {
    const std::string foreign = "; notes\r\n[Foreign]\r\nValue=99\r\n\r\n";
    const std::string iset = "[ISet]\r\nExtra=keep\r\nValue=4.0\r\n";
    writeBytes(folder.file("foreign.dsf"), foreign + iset);
    LoadDataSetFile(device, folder.file("foreign.dsf"));
    for (int32_t i = 0; i < device.Count; ++i)
        EXPECT_NE(device.Items[i]->Value, 99.0f);
    EXPECT_EQ(Variables.ISet.Value, 4.0f);

    SaveDataSetFile(device, folder.file("foreign.dsf"));
    const std::string saved = readBytes(folder.file("foreign.dsf"));
    EXPECT_EQ(saved.substr(0, foreign.size()), foreign);
    // The 5 extra characters are the length of "Unit=". Value is already in the section, so Unit
    // is the first missing column and must follow the existing keys directly.
    EXPECT_EQ(saved.substr(foreign.size(), iset.size() + 5), iset + "Unit=");
}

// The number 3 has no text, so an empty one is stored. Switching to kPriorityHi before the load
// shows that the empty text leaves the current priority as it is, bringing back neither 3 nor the
// default.
TEST_F(DataSetFileTest, PriorityWithoutANameIsStoredEmptyAndLeftAloneOnLoad) {
    Variables.ISet.DwnlPriority = 3;
    SaveDataSetFile(device, folder.file("prio.dsf"));
    EXPECT_NE(readBytes(folder.file("prio.dsf")).find("\r\nDwnlPriority=\r\nUploads="),
              std::string::npos);
    Variables.ISet.DwnlPriority = kPriorityHi;
    LoadDataSetFile(device, folder.file("prio.dsf"));
    EXPECT_EQ(Variables.ISet.DwnlPriority, kPriorityHi);
}

TEST_F(DataSetFileTest, LoadedTableSurvivesARebuildAndALoad) {
    Variables.ISet.SetValue(12.5f);
    Variables.ISet.Unit = "uA";
    Variables.ISet.TabMask = 0x0102;
    Variables.ISet.OvlAction = kOvlFlash | kOvlEmphasize;
    SaveDataSetFile(device, folder.file("round.dsf"));
    // Wipes the edits from memory, so that the values checked below can only have come from the
    // file.
    BuildDefaultTable(device);
    LoadDataSetFile(device, folder.file("round.dsf"));
    EXPECT_EQ(Variables.ISet.Value, 12.5f);
    EXPECT_EQ(Variables.ISet.Unit, "uA");
    EXPECT_EQ(Variables.ISet.TabMask, 0x0102);
    EXPECT_EQ(Variables.ISet.OvlAction, kOvlFlash | kOvlEmphasize);
    // The degree sign is the single byte 0xB0. The literal is split because C is a hex digit and
    // would otherwise be read as part of the escape.
    EXPECT_EQ(Variables.TempAmb.Unit,
              "\xB0"
              "C");
}

// A regular file stands where the path needs a folder, so the save fails even for a user whom
// permissions don't stop.
TEST_F(DataSetFileTest, RefusedSaveNamesTheFullPath) {
    writeBytes(folder.file("file"), "x");
    const std::string target = folder.file("file/set.dsf");
    try {
        SaveDataSetFile(device, target);
        FAIL() << "no error";
    } catch (const platform::WriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + target + ": Not a directory");
    }
}

// ---------------------------------------------------------------------------------------------
// Path rule

struct PathCase {
    const char* Name;
    bool InExecutableFolder;
};

// Needs neither a table nor a folder, since dataSetFilePath only turns a name into a path.
class DataSetPathTest : public testing::TestWithParam<PathCase> {};

// A name without a slash goes to the executable's folder; one with a slash is used unchanged, so
// "./set.dsf" still reaches the working folder. The plain concatenation relies on executableDir()
// ending in a separator.
TEST_P(DataSetPathTest, BareNamesLieInTheExecutableFolder) {
    const std::string name = GetParam().Name;
    EXPECT_EQ(dataSetFilePath(name),
              GetParam().InExecutableFolder ? platform::executableDir() + name : name);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataSetPathTest,
                         testing::Values(PathCase{"quorinmet.dsf", true},
                                         PathCase{"my set.dsf", true},
                                         PathCase{"sub/set.dsf", false},
                                         PathCase{"./set.dsf", false},
                                         PathCase{"/abs/set.dsf", false}));

TEST_F(DataSetFileTest, BareNameIsSavedNextToTheExecutableWhateverTheWorkingFolder) {
    // The executable's folder is shared by all runs of this test, so the process id keeps runs at
    // the same time from using one file.
    const std::string name = "store-test-" + platform::integerText(getpid()) + ".dsf";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path);
    SaveDataSetFile(device, name);
    std::filesystem::current_path(previous);

    const std::string expected = platform::executableDir() + name;
    // The result is kept and the file removed before anything is checked, so a failed expectation
    // doesn't leave the file beside the executable.
    const bool saved = platform::fileExists(expected);
    std::filesystem::remove(expected);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(platform::fileExists(folder.file(name)));
}

// ---------------------------------------------------------------------------------------------
// Hostile files

TEST_F(DataSetFileTest, GarbageFileLoadsWithoutHarmAndIsKeptOnSave) {
    // The fixed seed gives the same 200000 bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string garbage(200000, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random() & 0xFF);
    writeBytes(folder.file("garbage.dsf"), garbage);

    LoadDataSetFile(device, folder.file("garbage.dsf"));
    EXPECT_EQ(Variables.ISet.Value, 2.5f);
    EXPECT_EQ(Variables.ISet.Hint, "Wished current value");

    SaveDataSetFile(device, folder.file("garbage.dsf"));
    // The garbage must survive as an exact prefix; whatever the save adds comes after it.
    EXPECT_EQ(readBytes(folder.file("garbage.dsf")).substr(0, garbage.size()), garbage);
}

TEST_F(DataSetFileTest, NulBytesCutValues) {
    // The s suffix keeps the whole literal. Built from a plain character pointer, the string would
    // end at the first NUL and the later lines would never reach the file.
    writeBytes(folder.file("nul.dsf"), "[ISet]\r\nUnit=m\0A\r\nHint=\0\r\n\0\0\0\r\n"s);
    LoadDataSetFile(device, folder.file("nul.dsf"));
    EXPECT_EQ(Variables.ISet.Unit, "m");
    EXPECT_EQ(Variables.ISet.Hint, "");
}

// The limit applies to the value alone: 2047 characters remain of 1048576, and the five of "Hint="
// don't count towards them.
TEST_F(DataSetFileTest, HugeLineIsCutTo2047Characters) {
    writeBytes(folder.file("huge.dsf"), "[ISet]\r\nHint=" + std::string(1 << 20, 'h') + "\r\n");
    LoadDataSetFile(device, folder.file("huge.dsf"));
    EXPECT_EQ(Variables.ISet.Hint, std::string(2047, 'h'));
}

// Given to printf, %n would write through an argument and %s would follow one as a pointer, and
// neither is passed. The formats are kept as text, while the numbers come out in a plain form,
// 2.5.
TEST_F(DataSetFileTest, HostileFormatIsStoredButNeverHandedToPrintf) {
    writeBytes(folder.file("format.dsf"), "[ISet]\r\nFormat=%n%s%s\r\nFormatMet=%s%n\r\n");
    LoadDataSetFile(device, folder.file("format.dsf"));
    EXPECT_EQ(Variables.ISet.Format, "%n%s%s");
    EXPECT_EQ(Variables.ISet.ColumnText(1), "2.5");
    EXPECT_EQ(Variables.ISet.ColumnText(8), "2.5");
    SaveDataSetFile(device, folder.file("format.dsf"));
    // The second load reads what was saved under the hostile format, and shows that Value still
    // survives the round trip.
    LoadDataSetFile(device, folder.file("format.dsf"));
    EXPECT_EQ(Variables.ISet.Value, 2.5f);
}

// Two runs' snapshots: each differing column of each variable is listed once, a variable only
// one file holds with its columns against empty texts, and equal files list nothing.
TEST_F(DataSetFileTest, DifferencesListEachDifferingColumnOnce) {
    SaveDataSetFile(device, folder.file("a.dsf"));
    SaveDataSetFile(device, folder.file("b.dsf"));
    EXPECT_TRUE(dataSetDifferences(folder.file("a.dsf"), folder.file("b.dsf")).empty());

    const std::string first = device.Items[0]->VarName;
    const std::string second = device.Items[2]->VarName;
    platform::IniFile changed(folder.file("b.dsf"));
    // The later variable is changed first, so the order checked below is that of the file and not
    // that of the edits.
    changed.WriteString(second, ColumnNames[kColValue], "7.5");
    changed.WriteString(first, ColumnNames[kColHint], "another hint");
    changed.WriteString("Extra", ColumnNames[kColValue], "1");
    // dataSetDifferences reads the files by path, so the edits must be on disk before it is
    // called.
    changed.Flush();
    const std::vector<DataSetDifference> differences =
        dataSetDifferences(folder.file("a.dsf"), folder.file("b.dsf"));
    // Stops the test on a wrong count, since the lines below index three entries.
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0].Variable, first);
    EXPECT_EQ(differences[0].Column, ColumnNames[kColHint]);
    EXPECT_EQ(differences[0].Second, "another hint");
    EXPECT_EQ(differences[1].Variable, second);
    EXPECT_EQ(differences[1].Column, ColumnNames[kColValue]);
    EXPECT_EQ(differences[1].First, device.Items[2]->ColumnText(kColValue));
    EXPECT_EQ(differences[1].Second, "7.5");
    EXPECT_EQ(differences[2].Variable, "Extra");
    EXPECT_EQ(differences[2].First, "");
}

}  // namespace
