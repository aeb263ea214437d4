// Reading record and transient files back: the files the writer makes, and hostile ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/ValueFormat.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "process/DataFile.h"
#include "process/ResultFileReader.h"
#include "records/QuorinMetDevice.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/HangWatchdog.h"

namespace {

TEST(ResultFileReader, ReadsBackWhatTheWriterWrites) {
    TempFolder folder;
    QuorinMetDevice = CQuorinMetDevice{};
    BuildDefaultTable(QuorinMetDevice);
    ClearAllHistory(QuorinMetDevice);
    for (int i = 0; i < 3; ++i) {
        Variables.ISense.SetValue(2.5f * static_cast<float>(i + 1));
        Variables.Time.SetValue(0.125f * static_cast<float>(i));
        PushAllHistory(QuorinMetDevice);
    }
    const std::string path = folder.file("trans.dat");
    WriteDataFile(QuorinMetDevice, path, 1, 0);

    const ResultFileRead read = readResultFile(path);
    EXPECT_TRUE(read.complete()) << read.Problem;
    const std::vector<std::string> names = {"ISense", "VSense", "IAc",   "VAc",
                                            "RDc",    "RAc",    "PLoad", "Time"};
    EXPECT_EQ(read.Table.Names, names);
    ASSERT_EQ(read.Table.rows(), 3u);
    EXPECT_EQ(*read.Table.column("ISense"), (std::vector<double>{2.5, 5.0, 7.5}));
    EXPECT_EQ(*read.Table.column("Time"), (std::vector<double>{0.0, 0.125, 0.25}));
    EXPECT_EQ(read.Table.column("ISet"), nullptr);
}

// n tab-ended header names "c0", "c1", ... on one line.
std::string manyNames(size_t n) {
    std::string header;
    for (size_t i = 0; i < n; ++i)
        header += "c" + platform::integerText(static_cast<int64_t>(i)) + "\t";
    return header + "\r\n";
}

// A one-column file of that many rows of 1.
std::string rowsOfOne(size_t rows) {
    std::string text = "A\t\r\n";
    for (size_t i = 0; i < rows; ++i)
        text += "1\t\r\n";
    return text;
}

struct HostileCase {
    const char* Label;
    std::string Text;
    size_t ValidRows;      // rows read before the fault
    const char* Expected;  // part of the message, which starts with the file's name
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.Label;
}

// Each text is read as given and from a file, block by block: the two must agree.
class HostileText : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileText, NamesTheFileAndTheFirstBadLine) {
    const HostileCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.file("x.dat");
    writeBytes(path, c.Text);
    for (const auto& [name, read] :
         {std::pair{std::string("x.dat"), parseResultText("x.dat", c.Text)},
          std::pair{path, readResultFile(path)}}) {
        EXPECT_FALSE(read.complete());
        EXPECT_EQ(read.Table.rows(), c.ValidRows);
        EXPECT_EQ(read.Table.Names.size(), read.Table.Columns.size()) << "a name without a column";
        EXPECT_EQ(read.Problem.rfind(name, 0), 0u) << read.Problem;
        EXPECT_NE(read.Problem.find(c.Expected), std::string::npos) << read.Problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileText,
    ::testing::Values(
        HostileCase{"Empty", "", 0, ": the file is empty"},
        HostileCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", 0, ": the file is empty"},
        HostileCase{"HeaderOnly", "ISet\tVSense\t\r\n", 0, ": no samples, only the header line"},
        HostileCase{"HeaderOnlyWithoutLineEnd", "ISet\tVSense\t", 0, ": no samples"},
        HostileCase{"CommaSeparated", "a,b\r\n1,2\r\n", 0, "line 1: not a result file"},
        HostileCase{"NoHeader", "1.0\t2.0\t\r\n", 0, "line 1: not a result file: \"1.0\""},
        HostileCase{"NumberAmongTheNames", "ISet\t30.000\t\r\n1\t2\t\r\n", 0,
                    "line 1: not a result file: \"30.000\" is no variable name"},
        HostileCase{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 0, "binary"},
        HostileCase{"CutInsideARow", "A\tB\t\r\n1\t2\t\r\n3\t4", 1, "line 3: the file ends"},
        HostileCase{"CutBeforeTheLastValue", "A\tB\t\r\n1\t2\t\r\n3\t\r\n", 1,
                    "line 3: 1 values for 2 columns"},
        HostileCase{"NaN", "A\tB\t\r\n1\t2\t\r\nnan\t4\t\r\n", 1,
                    "line 3: \"nan\" in column A is not a finite number"},
        HostileCase{"Infinity", "A\tB\t\r\n1\tinf\t\r\n", 0, "line 2: \"inf\" in column B"},
        HostileCase{"Overflow", "A\tB\t\r\n1\t1e999\t\r\n", 0, "line 2: \"1e999\" in column B"},
        HostileCase{"Hexadecimal", "A\t\r\n0x10\t\r\n", 0, "line 2: \"0x10\" in column A"},
        HostileCase{"LeadingBlank", "A\t\r\n 1\t\r\n", 0, "line 2: \" 1\" in column A"},
        HostileCase{"TrailingBlank", "A\t\r\n1 \t\r\n", 0, "line 2: \"1 \" in column A"},
        HostileCase{"TextInANumberColumn", "A\tB\t\r\n1\t2\t\r\n2\t3\t\r\n3\tabc\t\r\n", 2,
                    "line 4: \"abc\" in column B"},
        HostileCase{"NumberWithTrailingText", "A\t\r\n1.5V\t\r\n", 0, "\"1.5V\""},
        HostileCase{"ControlBytesShownEscaped", "A\t\r\n\x01\x7f\t\r\n", 0, "\"\\x01\\x7F\""},
        HostileCase{"NameOutsideAsciiShownEscaped", "V\xB5S\t\r\nx\t\r\n", 0,
                    "in column V\\xB5S is not"},
        HostileCase{"EmptyLineAmongTheSamples", "A\t\r\n1\t\r\n\r\n2\t\r\n", 1,
                    "line 3: an empty line among the samples"},
        HostileCase{"BinaryBeyondTheFirstMegabyte",
                    rowsOfOne(300'000) + std::string("2\0\t\r\n", 5), 300'000,
                    "line 300002: binary data"},
        HostileCase{"ThousandAndOneColumns", manyNames(1001) + "1\t\r\n", 0,
                    "line 1: not a result file: more than 1000 columns"},
        HostileCase{"TwoHundredThousandColumns", manyNames(200'000), 0,
                    "line 1: not a result file: the first line is longer than 64 KB"},
        HostileCase{"OneLetterNamesWithoutEnd", std::string(3'000'000, 'a') + "\t", 0,
                    "line 1: not a result file: the first line is longer than 64 KB"},
        HostileCase{"NumberLongerThanAnyTheWriterMakes",
                    "A\t\r\n1\t\r\n" + std::string(700, '1') + "\t\r\n", 1,
                    "line 3: the line is longer than its values can be"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(ResultFileReader, TakesWhatTheWriterAndEditorsMake) {
    // Line feeds alone; signs and exponents; empty lines after the last sample.
    const ResultFileRead lf = parseResultText("lf.dat", "A\tB\t\n1\t-2e3\t\n+.5\t5.\t\n\n\r\n");
    EXPECT_TRUE(lf.complete()) << lf.Problem;
    EXPECT_EQ(*lf.Table.column("B"), (std::vector<double>{-2000.0, 5.0}));
    EXPECT_EQ(*lf.Table.column("A"), (std::vector<double>{1.0, 0.5}));

    // A byte order mark from an editor is no part of the first name.
    const ResultFileRead bom =
        parseResultText("bom.dat", "\xEF\xBB\xBFISet\tVSense\t\r\n1\t2\t\r\n");
    EXPECT_TRUE(bom.complete()) << bom.Problem;
    EXPECT_EQ(bom.Table.Names, (std::vector<std::string>{"ISet", "VSense"}));

    // Names are the writer's Windows-1252 bytes, kept as they are.
    const ResultFileRead latin = parseResultText("n.dat", "V\xB5Sense\t\r\n1\t\r\n");
    EXPECT_TRUE(latin.complete()) << latin.Problem;
    ASSERT_NE(latin.Table.column("V\xB5Sense"), nullptr);

    // The widest number the writer makes.
    const std::string widest = formatWholeValue("%.255f", -1e300);
    const ResultFileRead wide = parseResultText("w.dat", "A\t\r\n" + widest + "\t\r\n");
    EXPECT_TRUE(wide.complete()) << wide.Problem;
    EXPECT_EQ(wide.Table.Columns[0], std::vector<double>{-1e300});
}

TEST(ResultFileReader, StopsAtTheValueCapWithTheRowsSoFar) {
    std::string text = "A\t\r\n";
    const size_t rows = kMaxResultValues + 2;
    text.reserve(text.size() + rows * 4);
    for (size_t i = 0; i < rows; ++i)
        text += "0\t\r\n";
    const ResultFileRead read = parseResultText("many.dat", text);
    EXPECT_EQ(read.Table.rows(), kMaxResultValues);
    EXPECT_NE(read.Problem.find("more values than a plot can hold"), std::string::npos);
}

// Lines cross the blocks the file is read in; progress comes block by block, and a stop keeps
// the rows read so far.
TEST(ResultFileReader, ReadsLargeFilesInBlocksWithProgressAndStop) {
    TempFolder folder;
    const std::string path = folder.file("large.dat");
    std::string text = "Time\tVSense\t\r\n";
    for (int i = 0; i < 150'000; ++i)
        text += platform::integerText(i) + ".25\t-0.125\t\r\n";
    writeBytes(path, text);

    std::vector<uint64_t> done;
    const ResultFileRead whole = readResultFile(path, [&](uint64_t bytes, uint64_t total) {
        EXPECT_EQ(total, text.size());
        done.push_back(bytes);
        return true;
    });
    EXPECT_TRUE(whole.complete()) << whole.Problem;
    ASSERT_EQ(whole.Table.rows(), 150'000u);
    EXPECT_EQ(whole.Table.Columns[0][149'999], 149'999.25);
    EXPECT_EQ(whole.Table.Columns, parseResultText(path, text).Table.Columns);
    ASSERT_GE(done.size(), 2u);
    EXPECT_EQ(done.back(), text.size());

    const ResultFileRead stopped = readResultFile(path, [](uint64_t, uint64_t) { return false; });
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_GT(stopped.Table.rows(), 0u);
    EXPECT_LT(stopped.Table.rows(), 150'000u);
}

// The numbers take a small multiple of the file, however the lines are shaped: the room made
// for the rows from the first line's length cannot run away when later lines are longer.
TEST(ResultFileReader, MemoryStaysASmallMultipleOfTheFile) {
    std::string text = "A\tB\tC\t\r\n0\t0\t0\t\r\n";
    const std::string wide = "0." + std::string(598, '0');
    for (int i = 0; i < 500; ++i)
        text += wide + "\t" + wide + "\t" + wide + "\t\r\n";
    const ResultFileRead read = parseResultText("shape.dat", text);
    ASSERT_TRUE(read.complete()) << read.Problem;
    size_t bytes = 0;
    for (const std::vector<double>& column : read.Table.Columns)
        bytes += column.capacity() * sizeof(double);
    EXPECT_LE(bytes, 4 * text.size());
}

// Whatever stands at the path, the open neither waits nor reads what is not a regular file;
// the message is the one every file failure gives.
TEST(ResultFileReader, RefusesFilesItShouldNotOpen) {
    TempFolder folder;
    const std::string huge = folder.file("huge.dat");
    {
        // A sparse file: its size is over the cap without the disk holding it.
        std::FILE* file = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fseeko(file, static_cast<off_t>(kMaxResultFileBytes), SEEK_SET), 0);
        std::fputc('\n', file);
        std::fclose(file);
    }
    const std::string fifo = folder.file("fifo.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.file("folder.dat").c_str(), 0755), 0);

    const std::pair<std::string, const char*> cases[] = {
        {huge, "larger than 200 MB"},
        {fifo, "a FIFO, not a regular file"},  // opening it would wait for a writer forever
        {folder.file("folder.dat"), "a folder, not a regular file"},
        {folder.file("missing.dat"), "No such file or directory"},
        {"/dev/zero", "a character device, not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        const HangWatchdog watchdog("reading " + path, kHangLimit);
        const ResultFileRead read = readResultFile(path);
        EXPECT_EQ(read.Table.rows(), 0u);
        EXPECT_EQ(read.Problem, "Unable to read " + path + ": " + reason);
    }
}

}  // namespace
