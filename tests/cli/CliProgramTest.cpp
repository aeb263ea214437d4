// quorinmet-cli against the quorinmet-sim program: each subcommand's main path, its errors and an
// interrupted C-V run, checked by exit code, output, result files and the wire trace.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/ChildProcess.h"
#include "../platform/TempFolder.h"
#include "platform/CNumeric.h"
#include "platform/IniFile.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 5s;
constexpr auto kRunLimit = 60s;
constexpr auto kPollInterval = 20ms;

// Short settling and a few steps, so that a whole run takes a few seconds. The settling spans a
// pass of the fast polls: only then has the ISetMin floor lifted the current after the ambient
// settling, and a C-V run steps from there.
const std::string kQuickDataSet =
    "[Settling]\r\nValue=0.300\r\n[ISetMax]\r\nValue=10.0\r\n[DeltaISet]\r\nValue=2.5\r\n";
// A run of many steps, to be interrupted.
const std::string kLongDataSet = "[Settling]\r\nValue=0.300\r\n[ISetMax]\r\nValue=1000.0\r\n";
// Settling long enough for fresh read-backs: the step to 5 mA passes 1 mW in the 100 Ohm heater
// and trips.
const std::string kTripDataSet =
    "[Settling]\r\nValue=0.600\r\n[ISetMax]\r\nValue=10.0\r\n[PLoadMax]\r\nValue=1\r\n";
// Settling long enough for the heater's resistance to be read.
const std::string kAmbientDataSet = "[Settling]\r\nValue=0.600\r\n";

struct Outcome {
    int ExitCode = -1;
    std::string Output;    // stdout
    std::string Messages;  // stderr
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The copy of quorinmet-cli in a folder of its own, with quorinmet-sim on its port.
class CliProgram : public ::testing::Test {
protected:
    TempFolder Folder;
    ChildProcess Simulator;
    std::string Program;
    std::string SlavePath;
    static constexpr const char* kPortNo = "4";

    void SetUp() override {
        // The program finds ports/COM<n> and quorinmet.ini beside itself.
        Program = Folder.file("quorinmet-cli");
        std::filesystem::copy_file(QUORINMET_CLI_EXECUTABLE, Program);
    }

    void startSimulator(std::vector<std::string> faults = {}) {
        std::vector<std::string> arguments = {"--dir", Folder.Path, "--port",
                                              kPortNo, "--trace",   Folder.file("wire.trace")};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        ASSERT_TRUE(Simulator.start(QUORINMET_SIM_EXECUTABLE, arguments));
        SlavePath = Simulator.readLine(kStartLimit);
        ASSERT_EQ(SlavePath.rfind("/dev/pts/", 0), 0u);
    }

    // Starts the program; its stderr goes to a file, as a script's log would take it.
    void start(ChildProcess& cli, const std::vector<std::string>& arguments) {
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"",
                                          Program};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = Environment;
        environment.push_back("QUORINMET_CLI_ERR=" + Folder.file("err.txt"));
        ASSERT_TRUE(cli.start("/bin/sh", shell, environment, Folder.Path));
    }
    // Variables the program is started with, beside the inherited ones.
    std::vector<std::string> Environment;

    Outcome finish(ChildProcess& cli) {
        Outcome outcome;
        for (std::string line = cli.readLine(kRunLimit); !line.empty();
             line = cli.readLine(kRunLimit))
            outcome.Output += line + "\n";
        outcome.ExitCode = cli.waitForExit(kRunLimit);
        outcome.Messages = readBytes(Folder.file("err.txt"));
        return outcome;
    }

    Outcome run(const std::vector<std::string>& arguments) {
        ChildProcess cli;
        start(cli, arguments);
        return finish(cli);
    }

    std::string dataSet(const std::string& text) {
        writeBytes(Folder.file("run.dsf"), text);
        return Folder.file("run.dsf");
    }

    void startLongRun(ChildProcess& cli, const std::vector<std::string>& more = {});

    // The lines the host sent, from the simulator's trace ("<microseconds> <line>").
    std::vector<std::string> sentLines() {
        std::vector<std::string> lines;
        for (const std::string& entry : linesOf(readBytes(Folder.file("wire.trace"))))
            lines.push_back(entry.substr(entry.find(' ') + 1));
        return lines;
    }
};

// The value of "key": <number> in a one-line JSON object; NaN when missing.
double jsonNumber(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return std::nan("");
    return platform::parseDecimal(json.c_str() + at + key.size() + 4);
}

std::string jsonText(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": \"");
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size() + 5;
    return json.substr(start, json.find('"', start) - start);
}

// The first file of the "files" list.
std::string firstFile(const std::string& json) {
    const size_t at = json.find("\"files\": [\"");
    if (at == std::string::npos)
        return {};
    const size_t start = at + 11;
    return json.substr(start, json.find('"', start) - start);
}

TEST_F(CliProgram, GetPrintsTheInstrumentsAnswersInTheTablesUnits) {
    startSimulator();
    const Outcome plain = run({"get", "--port", kPortNo, "ISet", "RDc"});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Messages;
    const std::vector<std::string> lines = linesOf(plain.Output);
    ASSERT_EQ(lines.size(), 2u) << plain.Output;
    EXPECT_EQ(lines[0], "ISet=2.5");
    EXPECT_EQ(lines[1].rfind("RDc=", 0), 0u);

    const Outcome json = run({"get", "--device", SlavePath, "--json", "RDc"});
    ASSERT_EQ(json.ExitCode, 0) << json.Messages;
    // The simulated heater is 100 Ohm at ambient temperature.
    EXPECT_NEAR(jsonNumber(json.Output, "RDc"), 100.0, 2.0) << json.Output;
}

TEST_F(CliProgram, SetWritesTheScaledValueToTheInstrument) {
    startSimulator();
    // DemodBW at its upper clip limit: a value at a limit is taken as it is.
    const Outcome outcome =
        run({"set", "--port", kPortNo, "ISet=12.5", "GenFreq=30", "DemodBW=99.99"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    const std::vector<std::string> sent = sentLines();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "ISet=125"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "GenFreq=30"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "DemodBW=9999"), sent.end());
}

TEST_F(CliProgram, AmbientPrintsTheAmbientResistance) {
    startSimulator();
    const Outcome outcome =
        run({"ambient", "--port", kPortNo, "--dataset", dataSet(kAmbientDataSet), "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "completed");
    EXPECT_NEAR(jsonNumber(outcome.Output, "RAmb"), 100.0, 2.0) << outcome.Output;
}

TEST_F(CliProgram, CvWritesTheRecordFileIntoTheOutputFolderAndSummarisesIt) {
    startSimulator();
    std::filesystem::create_directory(Folder.file("out"));
    const Outcome outcome = run({"cv", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet),
                                 "--out", Folder.file("out"), "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "completed");
    const std::string file = firstFile(outcome.Output);
    EXPECT_EQ(file.rfind(Folder.file("out/record_0001_"), 0), 0u) << outcome.Output;
    // 2.5 mA up to 10 mA in steps of 2.5: four samples under the header.
    EXPECT_EQ(jsonNumber(outcome.Output, "samples"), 4.0);
    EXPECT_EQ(linesOf(readBytes(file)).size(), 5u);
    // The table of the run's start beside it: the data set's settings, as loaded.
    const std::string snapshot = file.substr(0, file.size() - 4) + ".dsf";
    EXPECT_NE(outcome.Output.find(snapshot), std::string::npos) << outcome.Output;
    const platform::IniFile table(snapshot);
    EXPECT_EQ(table.ReadString("ISetMax", "Value", ""), "10.0");
    EXPECT_EQ(table.ReadString("Settling", "Value", ""), "0.300");
    // Not a terminal: plain progress lines with the elapsed time and the estimate.
    EXPECT_NE(outcome.Messages.find("elapsed 0:0"), std::string::npos) << outcome.Messages;
    EXPECT_NE(outcome.Messages.find("left"), std::string::npos);

    // Without --json the path alone; the record index goes on from the settings file.
    const Outcome again =
        run({"cv", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet), "--out", Folder.Path});
    ASSERT_EQ(again.ExitCode, 0) << again.Messages;
    EXPECT_EQ(again.Output.rfind(Folder.file("record_0002_"), 0), 0u) << again.Output;
}

TEST_F(CliProgram, TransientWritesTheTransientFile) {
    startSimulator();
    const Outcome outcome =
        run({"transient", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet), "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "completed");
    const std::string file = firstFile(outcome.Output);
    EXPECT_EQ(file.rfind(Folder.file("trans_0001_"), 0), 0u) << outcome.Output;
    const std::vector<std::string> lines = linesOf(readBytes(file));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ISense\tVSense\tIAc\tVAc\tRDc\tRAc\tPLoad\tTime\t\r");
    EXPECT_EQ(static_cast<double>(lines.size() - 1), jsonNumber(outcome.Output, "samples"));
}

TEST_F(CliProgram, TripEndsTheRunWithItsOwnCodeAndKeepsTheSamples) {
    startSimulator();
    const Outcome outcome =
        run({"cv", "--port", kPortNo, "--dataset", dataSet(kTripDataSet), "--json"});
    EXPECT_EQ(outcome.ExitCode, 5) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "tripped");
    EXPECT_TRUE(std::filesystem::is_regular_file(firstFile(outcome.Output))) << outcome.Output;
}

TEST_F(CliProgram, MonitorPrintsTheTrafficUntilInterrupted) {
    startSimulator();
    ChildProcess cli;
    start(cli, {"monitor", "--port", kPortNo, "--filter", "ISet"});
    // The start-up writes ISet; the instrument echoes it.
    const std::string sent = cli.readLine(kStartLimit);
    const std::string echoed = cli.readLine(kStartLimit);
    EXPECT_NE(sent.find(" > ISet=25"), std::string::npos) << sent;
    EXPECT_NE(echoed.find(" < ISet=25"), std::string::npos) << echoed;
    ASSERT_TRUE(cli.signal(SIGTERM));
    EXPECT_EQ(cli.waitForExit(kRunLimit), 0);
}

struct ErrorCase {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Message;  // a part of what stderr says
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) {
    return out << c.Name;
}

class CliErrors : public CliProgram, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CliErrors, EndWithTheirCodeAndSayWhy) {
    const ErrorCase& c = GetParam();
    startSimulator({"--silent"});
    writeBytes(Folder.file("not-a-data-set.dsf"), "[Nothing]\r\nValue=1\r\n");
    std::vector<std::string> arguments;
    for (const std::string& argument : c.Arguments)
        arguments.push_back(argument == "SILENT_PORT" ? kPortNo : argument);
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.ExitCode, c.ExitCode) << outcome.Messages;
    EXPECT_NE(outcome.Messages.find(c.Message), std::string::npos) << outcome.Messages;
    EXPECT_TRUE(outcome.Output.empty()) << outcome.Output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliErrors,
    ::testing::Values(
        ErrorCase{"NoSuchPort", {"cv", "--device", "/dev/nonexistent-port"}, 3, "cannot open"},
        ErrorCase{"SilentInstrument", {"cv", "--port", "SILENT_PORT"}, 4, "does not answer"},
        ErrorCase{"MissingDataSet", {"cv", "--dataset", "missing.dsf"}, 6, "data set"},
        ErrorCase{
            "ForeignDataSet", {"get", "--dataset", "./not-a-data-set.dsf", "ISet"}, 6, "data set"},
        ErrorCase{"UnwritableOutput", {"transient", "--out", "/proc"}, 6, "cannot write"},
        ErrorCase{"UnknownOption", {"cv", "--bogus"}, 2, "bogus"},
        ErrorCase{"PortAndDevice", {"cv", "--port", "4", "--device", "/dev/null"}, 2, "excludes"},
        ErrorCase{"EmptyDevice", {"set", "--device", "", "ISet=1"}, 2, "names no device"},
        ErrorCase{"UnknownVariable", {"get", "NoSuchName"}, 2, "NoSuchName"},
        ErrorCase{"NotANumber", {"set", "ISet=2,5"}, 2, "not a number"},
        ErrorCase{"TableOnlyVariable", {"set", "RAmb=100"}, 2, "not written"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.Name; });

struct BadValueCase {
    const char* Name;
    std::vector<std::string> Arguments;  // after "set --port N"
    const char* DataSet;                 // loaded first when not empty
    const char* Message;                 // all that stderr says
};

std::ostream& operator<<(std::ostream& out, const BadValueCase& c) {
    return out << c.Name;
}

class CliBadValues : public CliProgram, public ::testing::WithParamInterface<BadValueCase> {};

// A value that is no number, or one the table's clip range or the wire's 32-bit integer cannot
// take, used to go out saturated or as typed; now it ends the command before anything is set.
TEST_P(CliBadValues, EndWithCodeTwoAndNeverReachTheWire) {
    const BadValueCase& c = GetParam();
    startSimulator();
    std::vector<std::string> arguments = {"set", "--port", kPortNo};
    if (*c.DataSet != '\0')
        arguments.insert(arguments.end(), {"--dataset", dataSet(c.DataSet)});
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_EQ(outcome.Messages, std::string("quorinmet-cli: ") + c.Message + "\n");
    EXPECT_TRUE(outcome.Output.empty()) << outcome.Output;
    // Only the start-up's writes of the table: each variable's writes all carry one value.
    const std::string name = c.Arguments.back().substr(0, c.Arguments.back().find('='));
    std::vector<std::string> writes;
    for (const std::string& line : sentLines())
        if (line.rfind(name + "=", 0) == 0)
            writes.push_back(line);
    for (const std::string& line : writes)
        EXPECT_EQ(line, writes.front()) << c.Name;
}

// Wide limits from a data set: 3e9 lies inside the clip range but not in a 32-bit integer.
const char* const kWideDataSet = "[LoopQuery]\r\nValueMaxClip=1e10\r\n";
const char* const kNarrowDataSet = "[ISet]\r\nValueMaxClip=100\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadValues,
    ::testing::Values(
        BadValueCase{"Overflow", {"ISet=1e999"}, "", "ISet=1e999 is not a finite number"},
        BadValueCase{"BeyondFloat", {"ISet=-1e39"}, "", "ISet=-1e39 is not a finite number"},
        BadValueCase{"Infinity", {"ISet=inf"}, "", "ISet=inf is not a number"},
        BadValueCase{"NaN", {"ISet=nan"}, "", "ISet=nan is not a number"},
        BadValueCase{"Hexadecimal", {"ISet=0x10"}, "", "ISet=0x10 is not a number"},
        BadValueCase{"LeadingBlank", {"ISet= 1"}, "", "ISet= 1 is not a number"},
        BadValueCase{"TrailingText", {"ISet=1mA"}, "", "ISet=1mA is not a number"},
        BadValueCase{"Empty", {"ISet="}, "", "ISet= is not a number"},
        BadValueCase{"AboveTheClip", {"ISet=1e9"}, "", "ISet=1e9 is outside 0.0 to 1199.9 mA"},
        BadValueCase{"BelowTheClip", {"ISet=-5"}, "", "ISet=-5 is outside 0.0 to 1199.9 mA"},
        BadValueCase{"JustAbove", {"HVSet=27.0"}, "", "HVSet=27.0 is outside 0.000 to 26.999 V"},
        BadValueCase{"NoUnit", {"HVConEna=2"}, "", "HVConEna=2 is outside 0 to 1"},
        BadValueCase{"OneOfTwoBad",
                     {"GenFreq=30", "ISet=1200"},
                     "",
                     "ISet=1200 is outside 0.0 to 1199.9 mA"},
        BadValueCase{"LimitOfTheDataSet",
                     {"ISet=150"},
                     kNarrowDataSet,
                     "ISet=150 is outside 0.0 to 100.0 mA"},
        BadValueCase{"Beyond32Bits",
                     {"LoopQuery=3e9"},
                     kWideDataSet,
                     "LoopQuery=3e9 does not fit the instrument's 32-bit integer (DecWeight 0)"}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) { return info.param.Name; });

// A C-V run of many steps, followed until the current has been raised to 7.5 mA.
void CliProgram::startLongRun(ChildProcess& cli, const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {
        "cv", "--port", kPortNo, "--dataset", dataSet(kLongDataSet), "--json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    start(cli, arguments);
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    auto raised = [this] {
        const std::vector<std::string> sent = sentLines();
        return std::find(sent.begin(), sent.end(), "ISet=75") != sent.end();
    };
    while (!raised() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollInterval);
    ASSERT_TRUE(raised());
}

class CliSignals : public CliProgram, public ::testing::WithParamInterface<int> {};

TEST_P(CliSignals, StopTheRunTellTheInstrumentAndKeepTheSamples) {
    startSimulator();
    ChildProcess cli;
    startLongRun(cli);
    ASSERT_TRUE(cli.signal(GetParam()));
    const Outcome outcome = finish(cli);
    EXPECT_EQ(outcome.ExitCode, 130) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "stopped");
    EXPECT_NE(outcome.Output.find("\"heater_safe\": true"), std::string::npos) << outcome.Output;

    // The STOP's set point went out after the highest one.
    const std::vector<std::string> sent = sentLines();
    const auto highest = std::find(sent.begin(), sent.end(), "ISet=75");
    EXPECT_NE(std::find(highest, sent.end(), "ISet=0"), sent.end());

    const std::string file = firstFile(outcome.Output);
    const std::vector<std::string> lines = linesOf(readBytes(file));
    EXPECT_GE(lines.size(), 3u) << file;
    EXPECT_EQ(static_cast<double>(lines.size() - 1), jsonNumber(outcome.Output, "samples"));
    EXPECT_TRUE(std::filesystem::is_regular_file(file.substr(0, file.size() - 4) + ".dsf"))
        << "the stopped run's table beside its file";
    // The last line on stderr tells the end and the file.
    EXPECT_NE(outcome.Messages.find("stopped by the operator"), std::string::npos)
        << outcome.Messages;
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST_F(CliProgram, TransientStepsTheCurrentBackBeforeItExits) {
    startSimulator();
    const Outcome outcome =
        run({"transient", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet), "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    const std::vector<std::string> sent = sentLines();
    const auto step = std::find(sent.begin(), sent.end(), "ISet=50");
    ASSERT_NE(step, sent.end()) << "the step to 5 mA";
    EXPECT_NE(std::find(step, sent.end(), "ISet=25"), sent.end()) << "and back to 2.5 mA";
    EXPECT_NE(outcome.Output.find("\"heater_safe\": true"), std::string::npos) << outcome.Output;
}

TEST_F(CliProgram, AnInstrumentFallingSilentEndsTheRunWithoutRaisingTheCurrentFurther) {
    startSimulator();
    ChildProcess cli;
    startLongRun(cli);
    // The instrument stops: it neither reads nor answers until it goes on.
    ASSERT_TRUE(Simulator.signal(SIGSTOP));
    const auto stoppedAt = std::chrono::steady_clock::now();
    const Outcome outcome = finish(cli);
    const auto silentFor = std::chrono::steady_clock::now() - stoppedAt;
    ASSERT_TRUE(Simulator.signal(SIGCONT));
    EXPECT_EQ(outcome.ExitCode, 4) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "silent");
    EXPECT_NE(outcome.Output.find("\"heater_safe\": false"), std::string::npos) << outcome.Output;
    EXPECT_NE(outcome.Messages.find("heater may still be at"), std::string::npos)
        << outcome.Messages;
    EXPECT_LT(silentFor, kStartLimit) << "the run ends within seconds, not at a watchdog restart";
    EXPECT_TRUE(std::filesystem::is_regular_file(firstFile(outcome.Output))) << outcome.Output;

    // What the program sent into the silence reaches the instrument once it goes on: set
    // points only towards the safe one.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::vector<std::string> sent = sentLines();
    while (std::find(sent.begin(), sent.end(), "ISet=0") == sent.end() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollInterval);
        sent = sentLines();
    }
    const auto highest = std::find(sent.begin(), sent.end(), "ISet=75");
    for (auto line = highest + 1; line != sent.end(); ++line) {
        if (line->rfind("ISet=", 0) == 0) {
            EXPECT_TRUE(*line == "ISet=0" || *line == "ISet=25") << *line;
        }
    }
}

TEST_F(CliProgram, AnOutputFolderRemovedMidRunLosesNoSample) {
    startSimulator();
    TempFolder dataHome;
    Environment = {"XDG_DATA_HOME=" + dataHome.Path};
    std::filesystem::create_directory(Folder.file("out"));
    ChildProcess cli;
    startLongRun(cli, {"--out", Folder.file("out")});
    std::filesystem::remove_all(Folder.file("out"));
    ASSERT_TRUE(cli.signal(SIGINT));
    const Outcome outcome = finish(cli);
    EXPECT_EQ(outcome.ExitCode, 6) << outcome.Messages;
    EXPECT_EQ(firstFile(outcome.Output), "") << "no file is named that does not exist";
    const std::string kept = jsonText(outcome.Output, "kept");
    EXPECT_EQ(kept.rfind(dataHome.file("quorinmet/record_journal_"), 0), 0u) << outcome.Output;
    const std::vector<std::string> lines = linesOf(readBytes(kept));
    EXPECT_GE(lines.size(), 3u) << "the header and the rows at 2.5 and 5 mA at least";
    EXPECT_EQ(static_cast<double>(lines.size() - 1), jsonNumber(outcome.Output, "samples"));
    EXPECT_NE(outcome.Messages.find(kept), std::string::npos) << outcome.Messages;
}

TEST_F(CliProgram, AKilledRunIsRecoveredIntoAResultFileOfItsRows) {
    startSimulator();
    ChildProcess cli;
    startLongRun(cli);
    ASSERT_TRUE(cli.signal(SIGKILL));
    EXPECT_EQ(cli.waitForExit(kRunLimit), 128 + SIGKILL);

    const Outcome recovered = run({"recover", "--json"});
    ASSERT_EQ(recovered.ExitCode, 0) << recovered.Messages;
    const std::string file = firstFile(recovered.Output);
    ASSERT_EQ(file.rfind(Folder.file("record_0001_"), 0), 0u)
        << recovered.Output << recovered.Messages;
    const std::vector<std::string> lines = linesOf(readBytes(file));
    ASSERT_GE(lines.size(), 3u) << readBytes(file);
    EXPECT_EQ(lines[0].rfind("HVConEna\tHVSet\tISet\t", 0), 0u) << lines[0];
    // Row i was taken at the i-th set point of the sweep.
    for (size_t row = 1; row < lines.size(); ++row) {
        std::istringstream fields(lines[row]);
        std::string iset;
        for (int column = 0; column <= 2; ++column)
            std::getline(fields, iset, '\t');
        EXPECT_DOUBLE_EQ(platform::parseDecimal(iset.c_str()), 2.5 * static_cast<double>(row));
    }
    const Outcome nothingLeft = run({"recover"});
    EXPECT_EQ(nothingLeft.ExitCode, 0);
    EXPECT_NE(nothingLeft.Messages.find("no run journal left behind"), std::string::npos);
}

}  // namespace
