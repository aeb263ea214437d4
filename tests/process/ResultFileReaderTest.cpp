// Reading record and transient files back: the files the writer makes, and hostile ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "model/VariableTable.h"
#include "process/DataFile.h"
#include "process/ResultFileReader.h"
#include "records/QuorinMetDevice.h"
#include "tests/platform/TempFolder.h"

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

struct HostileCase {
    const char* Label;
    std::string Text;
    size_t ValidRows;      // rows read before the fault
    const char* Expected;  // part of the message
};

class HostileText : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileText, NamesTheFileAndTheFirstBadLine) {
    const HostileCase& c = GetParam();
    const ResultFileRead read = parseResultText("x.dat", c.Text);
    EXPECT_FALSE(read.complete());
    EXPECT_EQ(read.Table.rows(), c.ValidRows);
    EXPECT_EQ(read.Problem.rfind("x.dat", 0), 0u) << read.Problem;
    EXPECT_NE(read.Problem.find(c.Expected), std::string::npos) << read.Problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileText,
    ::testing::Values(
        HostileCase{"Empty", "", 0, "empty"},
        HostileCase{"CommaSeparated", "a,b\r\n1,2\r\n", 0, "line 1: not a result file"},
        HostileCase{"NoHeader", "1.0\t2.0\t\r\n", 0, "line 1: not a result file: \"1.0\""},
        HostileCase{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 0, "binary"},
        HostileCase{"CutInsideARow", "A\tB\t\r\n1\t2\t\r\n3\t4", 1, "line 3: the file ends"},
        HostileCase{"CutBeforeTheLastValue", "A\tB\t\r\n1\t2\t\r\n3\t\r\n", 1,
                    "line 3: 1 values for 2 columns"},
        HostileCase{"NaN", "A\tB\t\r\n1\t2\t\r\nnan\t4\t\r\n", 1,
                    "line 3: \"nan\" in column A is not a finite number"},
        HostileCase{"Infinity", "A\tB\t\r\n1\tinf\t\r\n", 0, "line 2: \"inf\" in column B"},
        HostileCase{"TextInANumberColumn", "A\tB\t\r\n1\t2\t\r\n2\t3\t\r\n3\tabc\t\r\n", 2,
                    "line 4: \"abc\" in column B"},
        HostileCase{"NumberWithTrailingText", "A\t\r\n1.5V\t\r\n", 0, "\"1.5V\""},
        HostileCase{"ControlBytesShownEscaped", "A\t\r\n\x01\x7f\t\r\n", 0, "\"\\x01\\x7F\""}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(ResultFileReader, TakesLineFeedsAloneAndAHeaderOnly) {
    const ResultFileRead lf = parseResultText("lf.dat", "A\tB\t\n1\t-2e3\t\n");
    EXPECT_TRUE(lf.complete()) << lf.Problem;
    EXPECT_EQ(*lf.Table.column("B"), std::vector<double>{-2000.0});
    const ResultFileRead header = parseResultText("h.dat", "A\tB\t\r\n");
    EXPECT_TRUE(header.complete());
    EXPECT_EQ(header.Table.rows(), 0u);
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

    const std::pair<std::string, const char*> cases[] = {
        {huge, "larger than 200 MB, not read"},
        {fifo, "not a regular file"},  // opening it would wait for a writer forever
        {folder.file("missing.dat"), "no such file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& [path, expected] : cases) {
        const ResultFileRead read = readResultFile(path);
        EXPECT_EQ(read.Table.rows(), 0u);
        EXPECT_EQ(read.Problem, path + ": " + expected);
    }
}

}  // namespace
