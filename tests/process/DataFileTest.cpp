// Tests of the history operations and the record and transient file writer.
#include <optional>
#include <string>

#include "model/ValueFormat.h"
#include "process/DataFile.h"
#include "process/ProcessNotice.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/process/ProcessFixture.h"

namespace processtest {
namespace {

// Checks the bytes, names and notices that come out of WriteDataFile, and the history calls that
// feed it. A test sets values, pushes them as samples, writes a file into the working folder and
// compares its text or line count; generated names are read back from Settings. The default table
// is held against stored golden files, while SmallList supplies two-variable lists for formats and
// odd sample counts. Settings and ProcessNotice are globals, so tests that loop over cases reset
// what the next case depends on.
const std::filesystem::path kDataDir = QUORINMET_PROCESS_TEST_DATA;

class DataFileTest : public ProcessFixture {
protected:
    CQuorinMetDevice& d = QuorinMetDevice;

    // Three samples of every default variable: (i + 1) x 1.1 + k x 10.25 - 3 for variable i and
    // sample k, so every column differs and some values are negative.
    void pushDefaultSamples() {
        // Variable 0, for example, gets -1.9, 8.35 and 18.6.
        for (int k = 0; k < 3; ++k) {
            for (int32_t i = 0; i < d.Count; ++i)
                d.Items[i]->SetValue(static_cast<float>((i + 1) * 1.1 + k * 10.25 - 3.0));
            // One call samples the whole list, so it comes after the inner loop has set every
            // value; inside that loop it would push Count samples per round.
            PushAllHistory(d);
        }
    }
};

// A small list of its own, for the cases the default table does not show.
class SmallList {
public:
    // The device refers to a and b instead of copying them: tests change list.a and list.b
    // directly and the written file follows. Keeping all three in one object gives them the same
    // lifetime.
    CQuorinMetDevice device;
    CQuorinMetDataItem a, b;

    // Only A takes the format under test. B stays at "%0.1f", so the second column shows whether a
    // bad format in the first one spoils what comes after it. With transData 0 neither variable
    // has a column in the transient file, with 1 both have.
    SmallList(const std::string& formatA, int32_t transData) {
        a.Init("A", "", 0, formatA, 0, 0, 0)
            .SetLimits("", -1e6f, 1e6f, -1e6f, 1e6f, 0, 0, transData);
        b.Init("B", "", 0, "%0.1f", 0, 0, 0)
            .SetLimits("", -1e6f, 1e6f, -1e6f, 1e6f, 0, 0, transData);
        device.AddItem(a);
        device.AddItem(b);
    }

    // Both histories grow by one sample per call, unless one of them is already full.
    void push(float valueA, float valueB) {
        a.SetValue(valueA);
        b.SetValue(valueB);
        PushAllHistory(device);
    }
};

// The golden files hold what the measurement evaluation tools read: a difference means a
// changed column order, header, number format, field separator or line end, and every
// script that parses these files would have to change with it.
TEST_F(DataFileTest, RecordFileOfTheDefaultTableMatchesItsGoldenFile) {
    pushDefaultSamples();
    // The third argument picks the kind, 0 for a record and 1 for a transient file. The fourth is
    // the time stamp for generated names, which plays no part in a name that is given.
    WriteDataFile(d, "out.dat", 0, 0);
    EXPECT_EQ(readBytes("out.dat"), readBytes(kDataDir / "record_default.dat"));
}

TEST_F(DataFileTest, TransientFileOfTheDefaultTableMatchesItsGoldenFile) {
    pushDefaultSamples();
    WriteDataFile(d, "out.dat", 1, 0);
    EXPECT_EQ(readBytes("out.dat"), readBytes(kDataDir / "trans_default.dat"));
}

TEST_F(DataFileTest, GoldenFilesAreReadable) {
    // Guards the two tests above against comparing two empty texts.
    EXPECT_EQ(lineCount(kDataDir / "record_default.dat"), 4);
    // One header line and the three samples of pushDefaultSamples.
    EXPECT_EQ(lineCount(kDataDir / "trans_default.dat"), 4);
}

struct NameCase {
    int32_t transient;
    int32_t addIdx;
    int32_t addDateTime;
    // The index before the call; the name carries the next one, so 6 gives 0007.
    int32_t idxBefore;
    // Unsigned, because a stamp such as 3912345678 is above INT32_MAX and has to appear without a
    // minus sign.
    uint32_t stamp;
    const char* name;
};

// The index is padded to at least four digits but never cut: 9999 leads to 10000, and -1 leads to
// 0000. When both parts are on, the index stands before the stamp.
const NameCase kNameCases[] = {
    {0, 0, 0, 6, 45000, "record.dat"},      {1, 0, 0, 6, 45000, "trans.dat"},
    {0, 1, 0, 6, 45000, "record_0007.dat"}, {0, 1, 1, 6, 3912345678u, "record_0007_3912345678.dat"},
    {1, 1, 0, 6, 45000, "trans_0007.dat"},  {1, 0, 1, 6, 45000, "trans_45000.dat"},
    {0, 1, 0, 9999, 0, "record_10000.dat"}, {1, 1, 1, -1, 0, "trans_0000_0.dat"},
};

TEST_F(DataFileTest, GeneratedNamesFollowTheSettings) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        Settings.AddRecordIdx = c.addIdx;
        Settings.AddRecordDateTime = c.addDateTime;
        Settings.RecordIdx = c.idxBefore;
        WriteDataFile(d, "", c.transient, c.stamp);
        // The index moves on even when the name leaves it out.
        EXPECT_EQ(Settings.RecordIdx, c.idxBefore + 1);
        const CQuorinMetSettings defaults;
        EXPECT_EQ(c.transient ? Settings.TransientFile : Settings.RecordFile, c.name);
        // The setting of the other kind must still hold its default, so a record run cannot rename
        // the transient file or the reverse.
        EXPECT_EQ(c.transient ? Settings.RecordFile : Settings.TransientFile,
                  c.transient ? defaults.RecordFile : defaults.TransientFile);
        EXPECT_EQ(Settings.RecordDateTime,
                  c.addDateTime ? std::to_string(c.stamp) : defaults.RecordDateTime);
        EXPECT_TRUE(std::filesystem::is_regular_file(c.name));
    }
}

TEST_F(DataFileTest, EachRunKindHasItsFileSelectionNameAndSetting) {
    struct Case {
        RunKind Run;
        int32_t Selection;
        const char* Stem;
        // Compared by address below: resultFileSetting has to hand out the member of Settings
        // itself, since a copy would lose the name stored through it.
        std::string* Setting;
        const char* Generated;
    };
    const Case cases[] = {
        {RunKind::CurrentVoltage, 0, "record", &Settings.RecordFile, "record_0001.dat"},
        {RunKind::Transient, 1, "trans", &Settings.TransientFile, "trans_0001.dat"},
        // An ambient run writes no file; asked anyway, it is a record.
        {RunKind::AmbientRes, 0, "record", &Settings.RecordFile, "record_0001.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stem);
        resetGlobals();
        Settings.AddRecordDateTime = 0;
        const int32_t selection = resultSelectionOf(c.Run);
        EXPECT_EQ(selection, c.Selection);
        EXPECT_EQ(std::string(resultFileStem(selection)), c.Stem);
        EXPECT_EQ(&resultFileSetting(selection), c.Setting);
        // The call also stores the name in the setting, which the next check reads. The index
        // starts at 0 again in each case, so the third case arrives at the same name as the first.
        EXPECT_EQ(NextResultFileName(selection, 0), c.Generated);
        EXPECT_EQ(*c.Setting, c.Generated);
    }
}

// The record run takes index 1, so the transient run gets 2 although no trans_0001.dat exists.
TEST_F(DataFileTest, OneIndexServesBothKinds) {
    Settings.AddRecordDateTime = 0;
    WriteDataFile(d, "", 0, 0);
    WriteDataFile(d, "", 1, 0);
    EXPECT_EQ(Settings.RecordFile, "record_0001.dat");
    EXPECT_EQ(Settings.TransientFile, "trans_0002.dat");
    EXPECT_EQ(dataFileCount(), 2);
}

TEST_F(DataFileTest, WithoutNamePartsEachRunOverwritesItsFile) {
    Settings.AddRecordIdx = 0;
    Settings.AddRecordDateTime = 0;
    pushDefaultSamples();
    WriteDataFile(d, "", 0, 0);
    // With the samples gone the second file is a lone header line. Finding 1 line instead of 4
    // shows that the first file was replaced, neither kept nor appended to.
    ClearAllHistory(d);
    WriteDataFile(d, "", 0, 0);
    EXPECT_EQ(Settings.RecordIdx, 2);
    EXPECT_EQ(dataFileCount(), 1);
    EXPECT_EQ(lineCount("record.dat"), 1);
}

TEST_F(DataFileTest, AGivenNameIsUsedUnchangedAndLeavesTheSettingsAlone) {
    WriteDataFile(d, "my run.txt", 0, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file("my run.txt"));
    EXPECT_EQ(Settings.RecordIdx, 0);
    EXPECT_EQ(Settings.RecordFile, CQuorinMetSettings{}.RecordFile);
    EXPECT_EQ(Settings.RecordDateTime, "");
}

// The expected text is A's field, a tab, B's field, a tab and the line end. Formats with no
// conversion are written as literal text. Those with an unsuitable conversion, a star or more than
// one conversion fall back to a plain 1.5. A field is at most 255 characters wide, so "%999999f"
// gives 247 spaces and the 8 characters of 1.500000.
struct FormatCase {
    const char* name;
    std::string format;
    std::string text;
};

// The value 1.5 written with A's Format, then B (1.5 with "%0.1f").
const FormatCase kFormatCases[] = {
    {"no conversion", "abc", "abc\t1.5\t\r\n"},
    {"escaped percent", "%% of", "% of\t1.5\t\r\n"},
    {"empty format", "", "\t1.5\t\r\n"},
    {"width and precision", "%08.3f", "0001.500\t1.5\t\r\n"},
    {"writes through a pointer", "%n", "1.5\t1.5\t\r\n"},
    {"reads a string", "%s", "1.5\t1.5\t\r\n"},
    {"two conversions", "%f %f", "1.5\t1.5\t\r\n"},
    {"integer conversion", "%d", "1.5\t1.5\t\r\n"},
    {"huge width cut to the widest", "%999999f", std::string(247, ' ') + "1.500000\t1.5\t\r\n"},
    {"star width", "%*f", "1.5\t1.5\t\r\n"},
    {"long literal text is written whole", std::string(200, 'x') + "%0.1f",
     std::string(200, 'x') + "1.5\t1.5\t\r\n"},
    // Beyond the column texts' 79 characters the number would be lost.
    {"wide field", "%85.2f", std::string(81, ' ') + "1.50\t1.5\t\r\n"},
    {"widest field", "%255.1f", std::string(252, ' ') + "1.5\t1.5\t\r\n"},
    {"long precision", "%.120f", "1.5" + std::string(119, '0') + "\t1.5\t\r\n"},
    {"field above the file limit cut to it", "%256.1f", std::string(252, ' ') + "1.5\t1.5\t\r\n"},
};

TEST_F(DataFileTest, EveryFormatTextIsWrittenSafely) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so the file holds the header and exactly one row.
        SmallList list(c.format, 0);
        list.push(1.5f, 1.5f);
        WriteDataFile(list.device, "out.dat", 0, 0);
        EXPECT_EQ(readBytes("out.dat"), "A\tB\t\r\n" + c.text);
    }
}

TEST_F(DataFileTest, EmptyHistoryGivesTheHeaderOnly) {
    WriteDataFile(d, "out.dat", 1, 0);
    // With transient set to 1 the header names only the variables marked for that file, and it is
    // written even when there is no row to follow.
    EXPECT_EQ(readBytes("out.dat"), "ISense\tVSense\tIAc\tVAc\tRDc\tRAc\tPLoad\tTime\t\r\n");
}

TEST_F(DataFileTest, TransientFileWithoutTransDataVariablesHasBareLineEnds) {
    SmallList list("%0.1f", 0);
    for (int k = 0; k < 3; ++k)
        list.push(1.0f, 2.0f);
    WriteDataFile(list.device, "out.dat", 1, 0);
    // The header and the three rows each lose their fields and tabs but keep their line end, which
    // makes four.
    EXPECT_EQ(readBytes("out.dat"), "\r\n\r\n\r\n\r\n");
}

TEST_F(DataFileTest, EmptyListCreatesAnEmptyFile) {
    CQuorinMetDevice empty;
    WriteDataFile(empty, "out.dat", 0, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file("out.dat"));
    // Without any variable not even the header's line end is written, unlike the list above whose
    // variables are merely left out.
    EXPECT_EQ(std::filesystem::file_size("out.dat"), 0u);
}

TEST_F(DataFileTest, RowsFollowTheFirstVariablesSampleCount) {
    SmallList list("%0.0f", 1);
    list.push(1, 10);
    list.push(2, 20);
    // B now has three samples and A two. The rows are counted by A, so B's extra sample does not
    // reach the file.
    list.b.PushHistory();
    WriteDataFile(list.device, "out.dat", 0, 0);
    EXPECT_EQ(readBytes("out.dat"), "A\tB\t\r\n1\t10.0\t\r\n2\t20.0\t\r\n");

    // A count outside 0..100 (the field is public) never reads past the history.
    for (int32_t count : {150, -3}) {
        list.a.HistoryCount = count;
        WriteDataFile(list.device, "out.dat", 0, 0);
        // 150 is cut to the history size, giving 100 rows and the header, and -3 counts as no
        // samples, giving the header alone.
        EXPECT_EQ(lineCount("out.dat"), count > 0 ? kHistorySize + 1 : 1);
    }
}

TEST_F(DataFileTest, AFullHistoryKeepsItsFirstHundredSamples) {
    SmallList list("%0.0f", 1);
    for (int k = 0; k < 101; ++k)
        list.push(static_cast<float>(k), 0);
    EXPECT_EQ(list.a.HistoryCount, kHistorySize);
    // The pushes run from 0 to 100 and the last one is dropped. A history that discarded its
    // oldest sample instead would hold 100 here.
    EXPECT_EQ(list.a.History[kHistorySize - 1], 99.0f);
    WriteDataFile(list.device, "out.dat", 1, 0);
    EXPECT_EQ(lineCount("out.dat"), kHistorySize + 1);
}

TEST_F(DataFileTest, PushAllHistorySkipsNoVariable) {
    SmallList list("%0.0f", 1);
    // A is full and stands first in the list: its refused sample must not end the loop before B
    // gets its own.
    list.a.HistoryCount = kHistorySize;
    list.b.HistoryCount = 5;
    list.push(7, 8);
    EXPECT_EQ(list.a.HistoryCount, kHistorySize);
    EXPECT_EQ(list.b.HistoryCount, 6);
    EXPECT_EQ(list.b.History[5], 8.0f);
}

TEST_F(DataFileTest, ClearAllHistoryKeepsTheSamplesInMemory) {
    pushDefaultSamples();
    const float first = Variables.ISet.History[0];
    ClearAllHistory(d);
    for (int32_t i = 0; i < d.Count; ++i)
        EXPECT_EQ(d.Items[i]->HistoryCount, 0);
    // Clearing sets only the counts back, so the old sample can still be read at its index.
    EXPECT_EQ(Variables.ISet.History[0], first);
}

// Whatever stands at a generated name or at its snapshot's name stays; the index moves on.
TEST_F(DataFileTest, AnythingAtTheGeneratedNameOrItsSnapshotsNameIsPassedOver) {
    // Each of the first three indexes is blocked in a different way, the first by a folder under
    // the very name of the data file.
    ASSERT_TRUE(std::filesystem::create_directory("record_0001_12345.dat"));
    // Only the snapshot's name is taken here. record_0002_12345.dat is free, yet using it would
    // pair the new data with somebody else's .dsf file.
    writeBytes("record_0002_12345.dsf", "somebody's table");
    // The link points to nothing, so a check that follows links would report the name as free.
    ASSERT_EQ(symlink("nowhere", "record_0003_12345.dat"), 0);
    pushDefaultSamples();
    ASSERT_TRUE(WriteDataFile(d, "", 0, 12345));
    EXPECT_EQ(Settings.RecordIdx, 4);
    EXPECT_EQ(Settings.RecordFile, "record_0004_12345.dat");
    EXPECT_TRUE(std::filesystem::is_empty("record_0001_12345.dat"));
    EXPECT_EQ(readBytes("record_0002_12345.dsf"), "somebody's table");
    EXPECT_TRUE(std::filesystem::is_symlink("record_0003_12345.dat"));
    EXPECT_NE(ProcessNotice.Text.find("record_0004_12345.dat"), std::string::npos)
        << "the operator is told where the file went";
}

// RecordIdx set back by hand, or by another copy of the program: the measurements already on
// disk stay, the new one takes the next free index, and the operator is told.
TEST_F(DataFileTest, AnExistingMeasurementIsNeverOverwritten) {
    Settings.AddRecordDateTime = 0;
    writeBytes("record_0002.dat", "first run");
    writeBytes("record_0003.dat", "second run");
    // The next index would be 2, which is taken, as is 3, so the run ends up at 4.
    Settings.RecordIdx = 1;
    ProcessNotice = CProcessNotice{};
    pushDefaultSamples();
    WriteDataFile(d, "", 0, 0);
    EXPECT_EQ(readBytes("record_0002.dat"), "first run");
    EXPECT_EQ(readBytes("record_0003.dat"), "second run");
    EXPECT_EQ(Settings.RecordFile, "record_0004.dat");
    EXPECT_EQ(Settings.RecordIdx, 4);
    EXPECT_EQ(lineCount("record_0004.dat"), 4);
    // Two names were passed over, but the operator gets a single notice, which gives the full path
    // of the first one and the name used instead.
    EXPECT_EQ(ProcessNotice.Serial, 1u);
    EXPECT_NE(ProcessNotice.Text.find(std::filesystem::absolute("record_0002.dat").string()),
              std::string::npos)
        << ProcessNotice.Text;
    EXPECT_NE(ProcessNotice.Text.find("record_0004.dat"), std::string::npos);

    // A free name is taken without a word.
    WriteDataFile(d, "", 1, 0);
    // The index goes on from 4 for the other kind as well.
    EXPECT_EQ(Settings.TransientFile, "trans_0005.dat");
    EXPECT_EQ(ProcessNotice.Serial, 1u);
}

// The run goes on, but the operator learns which file was lost and why.
TEST_F(DataFileTest, ALostFileIsToldWithItsPathAndReason) {
    Settings.AddRecordDateTime = 0;
    pushDefaultSamples();
    const struct {
        const char* name;
        // True limits the file size during the write; false puts a folder at the path instead.
        bool full;
        const char* reason;
    } cases[] = {
        {"folder in the way", false, "a folder, not a regular file"},
        {"disk full", true, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessNotice = CProcessNotice{};
        // Removes what the case before left at this path, so that each case meets only its own
        // obstacle.
        std::filesystem::remove_all("lost.dat");
        if (!c.full)
            std::filesystem::create_directory("lost.dat");
        {
            // Lives only as long as this block, so the limit is lifted before the checks and
            // before the next write.
            std::optional<FileSizeLimit> limit;
            if (c.full)
                limit.emplace(64);
            WriteDataFile(d, "lost.dat", 0, 0);
        }
        EXPECT_EQ(ProcessNotice.Serial, 1u);
        EXPECT_EQ(ProcessNotice.Text, "Unable to write to " +
                                          std::filesystem::absolute("lost.dat").string() + ": " +
                                          c.reason);
    }
    ProcessNotice = CProcessNotice{};
    std::filesystem::remove_all("lost.dat");
    // The same call with nothing in the way, to show that the notices above came from the
    // obstacles.
    WriteDataFile(d, "lost.dat", 0, 0);
    EXPECT_EQ(ProcessNotice.Serial, 0u) << "a file written whole is not told";
}

TEST_F(DataFileTest, AFileInAMissingFolderIsSkippedSilently) {
    // The parent is a regular file, so the path cannot be created even for root.
    { std::ofstream("plain") << "keep"; }
    pushDefaultSamples();
    WriteDataFile(d, "plain/record.dat", 0, 0);
    EXPECT_EQ(readBytes("plain"), "keep");
    EXPECT_EQ(Settings.RecordIdx, 0);
    // The file named plain is not counted as a data file.
    EXPECT_EQ(dataFileCount(), 0);
}

}  // namespace
}  // namespace processtest
