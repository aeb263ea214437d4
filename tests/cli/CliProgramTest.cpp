// quorinmet-cli against the quorinmet-sim program: each subcommand's main path, its errors and an
// interrupted C-V run, checked by exit code, output, result files and the wire trace.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../platform/ChildProcess.h"
#include "../platform/TempFolder.h"
#include "platform/CNumeric.h"
#include "platform/IniFile.h"
#include "tests/fleet/MosquittoBroker.h"

namespace {

using namespace std::chrono_literals;

// For what should take moments: the simulator's first line, the monitor's first lines, and the
// longest a run may go on after its instrument has fallen silent.
constexpr auto kStartLimit = 5s;
// An upper bound for a whole run, not a delay. finish() applies it to each line it reads and once
// more to the exit.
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

// What finish() collects from one program. ExitCode starts at -1, which no test here expects, so
// an outcome that was not filled in cannot pass for a success.
struct Outcome {
    int ExitCode = -1;
    std::string Output;    // stdout
    std::string Messages;  // stderr
};

// Cuts at "\n" alone. A closing newline adds no empty line, so "a\nb\n" gives two lines and an
// empty text none, while the "\r" of a result file stays on its line. Tests that compare a whole
// header line or count rows rely on both.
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
    // Declared before Simulator on purpose: members are destroyed in reverse order, so the
    // simulator's object goes before the folder that holds its port and its trace.
    TempFolder Folder;
    ChildProcess Simulator;
    std::string Program;
    std::string SlavePath;
    // Text, as it goes on the command line. The case tables at namespace scope cannot reach this
    // protected member: they write "4" themselves or use the word SILENT_PORT, and a change here
    // has to be made there too.
    static constexpr const char* kPortNo = "4";

    // GoogleTest builds a new fixture for each test, so each one gets its own copy and starts
    // without settings. That is why the first result file of a test can be expected to carry index
    // 0001. A derived fixture with its own SetUp has to call this one.
    void SetUp() override {
        // The program finds ports/COM<n> and quorinmet.ini beside itself.
        Program = Folder.file("quorinmet-cli");
        std::filesystem::copy_file(QUORINMET_CLI_EXECUTABLE, Program);
    }

    // The extra arguments go at the end of the simulator's command line, for example "--silent".
    // The assertions need a function that returns void, and a failing one leaves this helper and
    // not the test that called it.
    void startSimulator(std::vector<std::string> faults = {}) {
        std::vector<std::string> arguments = {"--dir", Folder.Path, "--port",
                                              kPortNo, "--trace",   Folder.file("wire.trace")};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        ASSERT_TRUE(Simulator.start(QUORINMET_SIM_EXECUTABLE, arguments));
        // The first line the simulator prints is the path of its pseudo-terminal. Waiting for it
        // also keeps the test from starting the program before there is a port to open; the path
        // is kept for tests that use --device instead of --port.
        SlavePath = Simulator.readLine(kStartLimit);
        ASSERT_EQ(SlavePath.rfind("/dev/pts/", 0), 0u);
    }

    // Starts the program; its stderr goes to a file, as a script's log would take it.
    void start(ChildProcess& cli, const std::vector<std::string>& arguments) {
        // The exec replaces the shell by the program under the same process. Without it a signal
        // sent through the ChildProcess would reach the shell, and the exit code would be the
        // shell's account of the program's end.
        startScript(cli, "exec \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"", Program, arguments,
                    Environment);
    }

    // Starts a shell script in the folder that runs the program as "$0" "$@", with its stderr
    // to "$QUORINMET_CLI_ERR"; environment entries join the test's own.
    void startScript(ChildProcess& cli, const std::string& script, const std::string& program,
                     const std::vector<std::string>& arguments,
                     std::vector<std::string> environment = {}) {
        // With "sh -c" the word after the script becomes $0 and the rest become $1 onwards. The
        // arguments therefore reach the program through "$@" unchanged, including an empty one or
        // one with a blank such as "H 2", with no quoting here.
        std::vector<std::string> shell = {"-c", script, program};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        // One file for the whole test: a new start truncates it through the script's "2>". The
        // messages of one program have to be read before the next is started, and programs that
        // run side by side need files of their own.
        environment.push_back("QUORINMET_CLI_ERR=" + Folder.file("err.txt"));
        // The test's folder is handed over as the working folder, so relative names in the cases,
        // such as "./missing" or "missing.dsf", are looked up there.
        ASSERT_TRUE(cli.start("/bin/sh", shell, environment, Folder.Path));
    }

    // Starts the script without the entries in Environment, unlike run(). A test that needs a
    // script and variables of its own calls startScript() and finish() itself.
    Outcome runScript(const std::string& script, const std::vector<std::string>& arguments) {
        ChildProcess cli;
        startScript(cli, script, Program, arguments);
        return finish(cli);
    }
    // Variables the program is started with, beside the inherited ones.
    std::vector<std::string> Environment;

    // Output is drained before the exit is awaited, since a program that fills its stdout pipe
    // would otherwise block and not end. An empty string from readLine ends the loop. err.txt is
    // read last, when the program can add nothing more. Lines a test has already read itself are
    // not in Output.
    Outcome finish(ChildProcess& cli) {
        Outcome outcome;
        for (std::string line = cli.readLine(kRunLimit); !line.empty();
             line = cli.readLine(kRunLimit))
            outcome.Output += line + "\n";
        outcome.ExitCode = cli.waitForExit(kRunLimit);
        outcome.Messages = readBytes(Folder.file("err.txt"));
        return outcome;
    }

    // Starts the program and waits for its end, so it suits commands that end by themselves. Those
    // that need a signal, such as the monitor, go through start() and finish().
    Outcome run(const std::vector<std::string>& arguments) {
        ChildProcess cli;
        start(cli, arguments);
        return finish(cli);
    }

    // There is one run.dsf per test, and a later call overwrites it. Used as an argument of run(),
    // it is evaluated first, so the file is complete before the program starts.
    std::string dataSet(const std::string& text) {
        writeBytes(Folder.file("run.dsf"), text);
        return Folder.file("run.dsf");
    }

    void startLongRun(ChildProcess& cli, const std::vector<std::string>& more = {});

    // The lines the host sent, from the simulator's trace ("<microseconds> <line>").
    std::vector<std::string> sentLines() {
        // Reads the trace afresh at each call, so it can be polled while a run goes on. The time
        // stamp is cut off at the first blank: "1200 ISet=25" gives "ISet=25". An entry without a
        // blank is kept whole, because npos + 1 wraps to 0.
        std::vector<std::string> lines;
        for (const std::string& entry : linesOf(readBytes(Folder.file("wire.trace"))))
            lines.push_back(entry.substr(entry.find(' ') + 1));
        return lines;
    }
};

// The value of "key": <number> in a one-line JSON object; NaN when missing.
double jsonNumber(const std::string& json, const std::string& key) {
    // Takes the first place where the key is followed by a colon and one blank. The 4 added to the
    // key's length stands for its two quotes, the colon and the blank. The NaN for a missing key
    // compares unequal to every number, so EXPECT_EQ and EXPECT_NEAR both fail on it.
    const size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return std::nan("");
    return platform::parseDecimal(json.c_str() + at + key.size() + 4);
}

std::string jsonText(const std::string& json, const std::string& key) {
    // For "end": "completed" the offset is 3 + 5 = 8, which is the "c". The value ends at the next
    // quote, so this suits words and plain paths but not text with escaped quotes. A missing key
    // gives an empty string.
    const size_t at = json.find("\"" + key + "\": \"");
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size() + 5;
    return json.substr(start, json.find('"', start) - start);
}

// The first file of the "files" list.
std::string firstFile(const std::string& json) {
    // The search text is 11 characters long and ends with the quote that opens the first path. An
    // empty list does not match it and gives an empty string, which one test uses to show that no
    // file was named.
    const size_t at = json.find("\"files\": [\"");
    if (at == std::string::npos)
        return {};
    const size_t start = at + 11;
    return json.substr(start, json.find('"', start) - start);
}

TEST_F(CliProgram, GetPrintsTheInstrumentsAnswersInTheTablesUnits) {
    startSimulator();
    // Plain output is one "name=value" line per variable, in the order asked for. This call finds
    // the instrument by port number and the next one by device path, so both ways of naming it are
    // covered.
    const Outcome plain = run({"get", "--port", kPortNo, "ISet", "RDc"});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Messages;
    const std::vector<std::string> lines = linesOf(plain.Output);
    ASSERT_EQ(lines.size(), 2u) << plain.Output;
    // The wire carries ISet in tenths of a milliampere: the ISet=25 written at start-up is printed
    // as 2.5.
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
    // The three variables scale differently: 12.5 goes out as 125, 30 as 30 and 99.99 as 9999. The
    // trace is read after the program has ended, so what it sent before its end is looked at and
    // not what it printed.
    const std::vector<std::string> sent = sentLines();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "ISet=125"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "GenFreq=30"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "DemodBW=9999"), sent.end());

    const Outcome json = run({"set", "--json", "--port", kPortNo, "ISet=7.5"});
    ASSERT_EQ(json.ExitCode, 0) << json.Messages;
    // The answer is in the units the user typed, 7.5 and not the 75 of the wire.
    EXPECT_EQ(json.Output, "{\"ISet\": 7.5}\n");
}

TEST_F(CliProgram, AmbientPrintsTheAmbientResistance) {
    startSimulator();
    const Outcome outcome =
        run({"ambient", "--port", kPortNo, "--dataset", dataSet(kAmbientDataSet), "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "completed");
    // The heater's 100 Ohm has to be found within 2 Ohm, the same margin as for a plain reading of
    // RDc.
    EXPECT_NEAR(jsonNumber(outcome.Output, "RAmb"), 100.0, 2.0) << outcome.Output;
}

TEST_F(CliProgram, CvWritesTheRecordFileIntoTheOutputFolderAndSummarisesIt) {
    startSimulator();
    std::filesystem::create_directory(Folder.file("out"));
    const Outcome outcome = run({"cv", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet),
                                 "--out", Folder.file("out"), "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "completed");
    // Only the start of the name is checked: folder, kind and index. What follows the index
    // differs from run to run.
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
    // stderr goes to a file in these tests, so the progress is expected as text that can be
    // searched.
    EXPECT_NE(outcome.Messages.find("left"), std::string::npos);

    // Without --json the path alone; the record index goes on from the settings file.
    const Outcome again =
        run({"cv", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet), "--out", Folder.Path});
    // The first record lies in out/ and this run writes into another folder, which holds no record
    // yet. Index 0002 therefore cannot come from counting files in the output folder.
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
    // The whole header is compared, with the tab after its last column and the "\r" that linesOf()
    // leaves on.
    EXPECT_EQ(lines[0], "ISense\tVSense\tIAc\tVAc\tRDc\tRAc\tPLoad\tTime\t\r");
    // One line is the header, so the rows in the file have to match the number of samples the
    // summary reports.
    EXPECT_EQ(static_cast<double>(lines.size() - 1), jsonNumber(outcome.Output, "samples"));
}

TEST_F(CliProgram, TripEndsTheRunWithItsOwnCodeAndKeepsTheSamples) {
    startSimulator();
    const Outcome outcome =
        run({"cv", "--port", kPortNo, "--dataset", dataSet(kTripDataSet), "--json"});
    // At 5 mA the 100 Ohm heater takes 0.005² x 100 = 2.5 mW, above the limit of 1 mW. The 2.5 mA
    // before it make 0.625 mW and stay below, so there is something to keep when the run trips.
    EXPECT_EQ(outcome.ExitCode, 5) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "tripped");
    EXPECT_EQ(jsonNumber(outcome.Output, "exit"), 5.0) << outcome.Output;
    EXPECT_TRUE(std::filesystem::is_regular_file(firstFile(outcome.Output))) << outcome.Output;
}

TEST_F(CliProgram, MonitorPrintsTheTrafficUntilInterrupted) {
    startSimulator();
    ChildProcess cli;
    start(cli, {"monitor", "--port", kPortNo, "--filter", "ISet"});
    // The start-up writes ISet; the instrument echoes it.
    const std::string sent = cli.readLine(kStartLimit);
    // Two lines are read in a fixed order: ">" marks what the host sent and "<" what came back, so
    // the write has to show before its echo.
    const std::string echoed = cli.readLine(kStartLimit);
    EXPECT_NE(sent.find(" > ISet=25"), std::string::npos) << sent;
    EXPECT_NE(echoed.find(" < ISet=25"), std::string::npos) << echoed;
    // The monitor goes on until it is told to stop, so a signal is its regular end and gives 0. An
    // interrupted measurement gives 130 instead.
    ASSERT_TRUE(cli.signal(SIGTERM));
    EXPECT_EQ(cli.waitForExit(kRunLimit), 0);
}

TEST_F(CliProgram, MonitorWithJsonPrintsAnObjectPerLineAndOneAtTheEnd) {
    startSimulator();
    ChildProcess cli;
    start(cli, {"monitor", "--json", "--port", kPortNo, "--filter", "ISet"});
    const std::string sent = cli.readLine(kStartLimit);
    const std::string echoed = cli.readLine(kStartLimit);
    EXPECT_EQ(sent.rfind("{\"us\": ", 0), 0u) << sent;
    EXPECT_NE(sent.find("\"dir\": \">\", \"text\": \"ISet=25\", \"cut\": false}"),
              std::string::npos)
        << sent;
    EXPECT_EQ(jsonText(echoed, "dir"), "<") << echoed;
    ASSERT_TRUE(cli.signal(SIGTERM));
    std::string last;
    // More traffic may have been printed between the two lines read above and the signal. The loop
    // takes everything up to the end and keeps the last line, which has to be the closing object.
    for (std::string line = cli.readLine(kRunLimit); !line.empty(); line = cli.readLine(kRunLimit))
        last = line;
    EXPECT_EQ(cli.waitForExit(kRunLimit), 0);
    EXPECT_EQ(jsonText(last, "end"), "interrupted") << last;
    EXPECT_EQ(jsonNumber(last, "exit"), 0.0) << last;
}

// A row of a case table prints, and names its test, by its Name.
template <typename Case, typename = decltype(Case::Name)>
std::ostream& operator<<(std::ostream& out, const Case& c) {
    // The unnamed second template parameter takes this overload out for types without a Name, so
    // it does not compete when other things are streamed. GoogleTest uses it to print the case in
    // a failure.
    return out << c.Name;
}

// GoogleTest wants names that are unique in their suite and made of letters, digits and
// underscores. The tables that use this function therefore have names like "DataSetFifo"; the
// table whose Name is a file name brings its own generator.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.Name;
}

// With --json: stdout is one line, a JSON object holding "exit": the exit code.
void expectOneJsonObject(const std::string& output, int exitCode) {
    // The two assertions guard what follows: lines[0] needs one line to exist, and front() and
    // back() need it not to be empty. A failure leaves this helper, and the calling test goes on.
    const std::vector<std::string> lines = linesOf(output);
    ASSERT_EQ(lines.size(), 1u) << output;
    ASSERT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[0].front(), '{') << lines[0];
    EXPECT_EQ(lines[0].back(), '}') << lines[0];
    EXPECT_EQ(jsonNumber(lines[0], "exit"), exitCode) << lines[0];
}

// One command line that has to fail. Arguments begins with the subcommand, because the test
// inserts --json directly after the first entry.
struct ErrorCase {
    const char* Name;
    // "SILENT_PORT": the port of a simulator that answers nothing.
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Message;  // a part of the one line stderr says
};

class CliErrors : public CliProgram, public ::testing::WithParamInterface<ErrorCase> {
protected:
    // What the hostile cases name, in the program's working folder.
    void makeHostileFiles() {
        writeBytes(Folder.file("not-a-data-set.dsf"), "[Nothing]\r\nValue=1\r\n");
        // Each link points at the other, so following either one never arrives. The targets are
        // relative and are looked up beside the link; a link may be made before its target exists,
        // which is what lets the first one be created.
        std::filesystem::create_directory_symlink("loop-b.dsf", Folder.file("loop-a.dsf"));
        std::filesystem::create_directory_symlink("loop-a.dsf", Folder.file("loop-b.dsf"));
        std::filesystem::create_directory(Folder.file("folder.dsf"));
        // A blocking open for reading of a FIFO that nobody writes to does not return. A program
        // that simply opened this data set would hang until the run limit instead of giving its
        // message.
        ASSERT_EQ(mkfifo(Folder.file("fifo.dsf").c_str(), 0600), 0);
        // Sparse: a gigabyte that takes no room.
        writeBytes(Folder.file("huge.dsf"), "[ISet]\r\n");
        // 1 << 30 is 1,073,741,824 bytes, far above the 16 MB named in the expected message. The
        // file starts with a proper section, so its size is what has to be refused and not its
        // content.
        std::filesystem::resize_file(Folder.file("huge.dsf"), 1ull << 30);
    }
};

// Each failure ends with its code and one line on stderr; stdout stays empty, or with --json
// holds exactly one JSON object with the same message and the code, for a refused command line
// as well.
TEST_P(CliErrors, EndWithTheirCodeOneLineAndWithJsonOneObject) {
    const ErrorCase& c = GetParam();
    // The simulator is there but answers nothing. The port can be opened, so the cases on
    // SILENT_PORT end with "does not answer" and not with "cannot open".
    startSimulator({"--silent"});
    makeHostileFiles();
    // Both forms run against the same simulator and the same files, so the code and the message
    // have to be the same with and without --json.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "with --json" : "without --json");
        std::vector<std::string> arguments;
        for (const std::string& argument : c.Arguments)
            arguments.push_back(argument == "SILENT_PORT" ? kPortNo : argument);
        // Put after the subcommand, since --json is given as an option of the subcommand here and
        // not of the program.
        if (json)
            arguments.insert(arguments.begin() + 1, "--json");
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.ExitCode, c.ExitCode) << outcome.Messages;
        const std::vector<std::string> messages = linesOf(outcome.Messages);
        // An assertion, because messages[0] is used next. It also fixes the rule that a failure is
        // told in one line, with no second message around it.
        ASSERT_EQ(messages.size(), 1u) << outcome.Messages;
        EXPECT_EQ(messages[0].rfind("quorinmet-cli: ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.Message), std::string::npos) << messages[0];
        if (!json) {
            EXPECT_TRUE(outcome.Output.empty()) << outcome.Output;
            continue;
        }
        expectOneJsonObject(outcome.Output, c.ExitCode);
        // The error is the first member of the object, and the message in it is checked with the
        // same piece of text as stderr.
        EXPECT_EQ(outcome.Output.rfind("{\"error\": \"", 0), 0u) << outcome.Output;
        EXPECT_NE(outcome.Output.find(c.Message), std::string::npos) << outcome.Output;
    }
}

// The codes follow the kind of failure: 2 for a refused command line, 3 for a port that cannot be
// opened, 4 for an instrument that does not answer and 6 for files and folders. The rows with 6
// name no port and still expect the file's error. The long data set name has 304 characters, more
// than the 255 bytes Linux file systems commonly allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliErrors,
    ::testing::Values(
        ErrorCase{"NoSuchPort", {"cv", "--device", "/dev/nonexistent-port"}, 3, "cannot open"},
        ErrorCase{"MonitorWithoutPort",
                  {"monitor", "--device", "/dev/nonexistent-port"},
                  3,
                  "cannot open"},
        ErrorCase{"SilentInstrument", {"cv", "--port", "SILENT_PORT"}, 4, "does not answer"},
        ErrorCase{"SilentGet", {"get", "--port", "SILENT_PORT", "ISet"}, 4, "does not answer"},
        ErrorCase{"SilentSet", {"set", "--port", "SILENT_PORT", "ISet=1"}, 4, "does not answer"},
        ErrorCase{"MissingDataSet", {"cv", "--dataset", "missing.dsf"}, 6, "no such file"},
        ErrorCase{"ForeignDataSet",
                  {"get", "--dataset", "./not-a-data-set.dsf", "ISet"},
                  6,
                  "no section of a variable"},
        ErrorCase{"DataSetLinkLoop",
                  {"get", "--dataset", "./loop-a.dsf", "ISet"},
                  6,
                  "Too many levels of symbolic links"},
        ErrorCase{"DataSetNameTooLong",
                  {"get", "--dataset", "./" + std::string(300, 'a') + ".dsf", "ISet"},
                  6,
                  "File name too long"},
        ErrorCase{"DataSetFolder",
                  {"set", "--dataset", "./folder.dsf", "ISet=1"},
                  6,
                  "not a regular file"},
        ErrorCase{"DataSetFifo", {"cv", "--dataset", "./fifo.dsf"}, 6, "not a regular file"},
        ErrorCase{"DataSetHuge", {"cv", "--dataset", "./huge.dsf"}, 6, "larger than 16 MB"},
        // Opens, but every read is refused, for root as well.
        ErrorCase{"DataSetUnreadable",
                  {"get", "--dataset", "/proc/self/mem", "ISet"},
                  6,
                  "Input/output error"},
        ErrorCase{"MissingOutputFolder",
                  {"cv", "--out", "./missing"},
                  6,
                  "cannot write result files into ./missing: No such file or directory"},
        ErrorCase{"UnwritableOutput", {"transient", "--out", "/proc"}, 6, "cannot write"},
        ErrorCase{"RecoverIntoMissingFolder",
                  {"recover", "--out", "./missing"},
                  6,
                  "No such file or directory"},
        ErrorCase{
            "PortZero", {"get", "--port", "0", "ISet"}, 2, "--port: Value 0 not in range 1 to 255"},
        ErrorCase{"PortBeyondRange", {"cv", "--port", "99999999999"}, 2, "not in range 1 to 255"},
        ErrorCase{"UnknownOption", {"cv", "--bogus"}, 2, "bogus"},
        ErrorCase{"PortAndDevice", {"cv", "--port", "4", "--device", "/dev/null"}, 2, "excludes"},
        ErrorCase{"EmptyDevice", {"set", "--device", "", "ISet=1"}, 2, "names no device"},
        ErrorCase{"UnknownVariable", {"get", "NoSuchName"}, 2, "NoSuchName"},
        ErrorCase{"NotANumber", {"set", "ISet=2,5"}, 2, "not a number"},
        ErrorCase{"TableOnlyVariable", {"set", "RAmb=100"}, 2, "not written"}),
    caseName<ErrorCase>);

// One run with an unusual stdout or working folder. JsonObject is false where stdout goes
// elsewhere, since finish() then has nothing to read.
struct SurroundingsCase {
    const char* Name;
    const char* Script;  // runs the program where its stdout or its folder lets it down
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Message;  // a part of what stderr says
    bool JsonObject;      // stdout reaches the test and holds one JSON object
};

class CliSurroundings : public CliProgram,
                        public ::testing::WithParamInterface<SurroundingsCase> {};

// Output that does not get out is a file error naming where it went; a command that failed
// keeps its own code. Started in a folder that was removed, what needs the folder is refused
// as a file error and the rest works.
TEST_P(CliSurroundings, EndWithTheirCodeAndSayWhy) {
    const SurroundingsCase& c = GetParam();
    startSimulator();
    // The script decides where stdout goes and which folder the program starts in. The program
    // itself is named by its full path in $0, so it is found from any folder.
    const Outcome outcome = runScript(c.Script, c.Arguments);
    EXPECT_EQ(outcome.ExitCode, c.ExitCode) << outcome.Messages;
    EXPECT_NE(outcome.Messages.find(c.Message), std::string::npos) << outcome.Messages;
    if (c.JsonObject)
        expectOneJsonObject(outcome.Output, c.ExitCode);
}

// On Linux each write to /dev/full fails with "No space left on device". stderr is turned to its
// file separately, so the message about the failed output can still be read.
constexpr const char* kToDevFull = "exec \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\" >/dev/full";
// ">&-" closes descriptor 1 before the exec, so the program starts without a standard output at
// all, which is a different case from one that fails on writing.
constexpr const char* kStdoutClosed = "exec \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\" >&-";
// A pipe whose reader has gone before the program starts: every write gets EPIPE.
constexpr const char* kReaderGone =
    "mkfifo out.fifo && exec 3<>out.fifo 4>out.fifo 3<&- && "
    "exec \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\" >&4 4>&-";
// The shell removes the folder it stands in and then becomes the program, which inherits a working
// folder that no longer has a name. Relative paths cannot be resolved there, while absolute ones
// still can.
constexpr const char* kInRemovedFolder =
    "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"";

// FailureKeepsItsCode has two failures at once, the port and the output. The port's 3 has to win
// over the output's 6, with both the output's place on stderr and the command's own code kept. In
// the removed folder, cv and a relative data set need the folder and end with 6, while recover
// finds no journal and ends with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSurroundings,
    ::testing::Values(
        SurroundingsCase{"DevFull",
                         kToDevFull,
                         {"get", "--port", "4", "ISet"},
                         6,
                         "cannot write standard output (/dev/full): No space left on device",
                         false},
        SurroundingsCase{"DevFullJson",
                         kToDevFull,
                         {"get", "--json", "--port", "4", "ISet"},
                         6,
                         "(/dev/full)",
                         false},
        SurroundingsCase{"DevFullHelp", kToDevFull, {"--help"}, 6, "(/dev/full)", false},
        SurroundingsCase{
            "ReaderGone", kReaderGone, {"get", "--port", "4", "RDc"}, 6, "Broken pipe", false},
        SurroundingsCase{
            "MonitorReaderGone", kReaderGone, {"monitor", "--port", "4"}, 6, "Broken pipe", false},
        SurroundingsCase{
            "Closed", kStdoutClosed, {"get", "--port", "4", "ISet"}, 6, "it was closed", false},
        SurroundingsCase{"FailureKeepsItsCode",
                         kToDevFull,
                         {"get", "--json", "--device", "/dev/nonexistent-port", "ISet"},
                         3,
                         "(/dev/full)",
                         false},
        SurroundingsCase{"MeasurementInARemovedFolder",
                         kInRemovedFolder,
                         {"cv", "--json", "--port", "4"},
                         6,
                         "cannot write result files into the working folder",
                         true},
        SurroundingsCase{"RelativeDataSetInARemovedFolder",
                         kInRemovedFolder,
                         {"get", "--json", "--port", "4", "--dataset", "./run.dsf", "ISet"},
                         6,
                         "no such file",
                         true},
        SurroundingsCase{"RecoverInARemovedFolder",
                         kInRemovedFolder,
                         {"recover", "--json"},
                         0,
                         "no run journal",
                         true}),
    caseName<SurroundingsCase>);

TEST_F(CliProgram, GetWorksInARemovedFolder) {
    startSimulator();
    // The counterpart of the cases above: get writes no result file and is given no relative path,
    // so the missing folder must not matter to it.
    const Outcome outcome = runScript(kInRemovedFolder, {"get", "--port", kPortNo, "ISet"});
    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    EXPECT_EQ(outcome.Output, "ISet=2.5\n");
}

// An installed copy (bin/ beside share/quorinmet/) keeps its settings in the user's folder:
// without HOME and XDG_CONFIG_HOME there is none. Both programs say so and make nothing at the
// root of the file system; a portable copy needs no home.
TEST_F(CliProgram, WithoutAHomeAnInstalledCopySaysWhatIsMissing) {
    // The machine may have had a /.config before the test. That is noted first, and the check at
    // the end is made only if there was none.
    const bool rootConfigBefore = std::filesystem::exists("/.config");
    std::filesystem::create_directories(Folder.file("usr/share/quorinmet"));
    std::filesystem::create_directories(Folder.file("usr/bin"));
    const std::string installedCli = Folder.file("usr/bin/quorinmet-cli");
    const std::string installedWindow = Folder.file("usr/bin/quorinmet");
    std::filesystem::copy_file(QUORINMET_CLI_EXECUTABLE, installedCli);
    std::filesystem::copy_file(QUORINMET_EXECUTABLE, installedWindow);
    // The variables are removed in the script because environment entries given to startScript()
    // can add to what is inherited but not take away from it.
    const std::string withoutHome =
        "unset HOME XDG_CONFIG_HOME; exec \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"";
    // A device that does not exist serves as a marker of how far a program gets. Code 6 means it
    // stopped at the settings folder, and code 3 means it passed that point and tried the port.
    const std::vector<std::string> noPort = {"get", "--json", "--device", "/dev/nonexistent-port",
                                             "ISet"};
    const std::string missing =
        "no folder for the settings: XDG_CONFIG_HOME is not set and "
        "HOME is not set";

    ChildProcess cli;
    startScript(cli, withoutHome, installedCli, noPort);
    const Outcome refused = finish(cli);
    EXPECT_EQ(refused.ExitCode, 6);
    EXPECT_EQ(refused.Messages.rfind("quorinmet-cli: " + missing, 0), 0u) << refused.Messages;
    expectOneJsonObject(refused.Output, 6);

    ChildProcess window;
    // Qt's offscreen platform lets the window program start without a display, so that the missing
    // home and not a missing display is what it has to report.
    startScript(window, withoutHome, installedWindow, {}, {"QT_QPA_PLATFORM=offscreen"});
    const Outcome windowRefused = finish(window);
    // The window ends with 1 where the command line program ends with 6; the sentence after the
    // program's name is the same.
    EXPECT_EQ(windowRefused.ExitCode, 1);
    EXPECT_EQ(windowRefused.Messages.rfind("quorinmet: " + missing, 0), 0u)
        << windowRefused.Messages;
    if (!rootConfigBefore) {
        EXPECT_FALSE(std::filesystem::exists("/.config"));
    }

    ChildProcess portable;
    // The copy in the test's folder has no share/quorinmet beside a bin folder, so it counts as
    // portable. With the same variables unset it gets as far as the port and ends with 3.
    startScript(portable, withoutHome, Program, noPort);
    const Outcome portableOutcome = finish(portable);
    EXPECT_EQ(portableOutcome.ExitCode, 3) << portableOutcome.Messages;
}

// The settings file cannot be written (a folder stands at its name) and the port cannot be
// opened: both are told and the port's failure ends the command.
TEST_F(CliProgram, AnUnwritableSettingsFileBesideAFailedPortEndsWithThePortsCode) {
    // A folder cannot be opened for writing as a file, whoever runs the test, root included. A
    // read-only file would not do, because root may write to it.
    std::filesystem::create_directory(Folder.file("quorinmet.ini"));
    const Outcome outcome = run({"get", "--json", "--device", "/dev/nonexistent-port", "ISet"});
    EXPECT_EQ(outcome.ExitCode, 3) << outcome.Messages;
    EXPECT_NE(outcome.Messages.find("Unable to write to " + Folder.file("quorinmet.ini")),
              std::string::npos)
        << outcome.Messages;
    EXPECT_NE(outcome.Messages.find("cannot open the port"), std::string::npos);
    expectOneJsonObject(outcome.Output, 3);
}

// One value that set must refuse. Message is compared as a whole after the program's name, so the
// wording, the range and the unit in it are fixed here as well.
struct BadValueCase {
    const char* Name;
    std::vector<std::string> Arguments;  // after "set --port N"
    const char* DataSet;                 // loaded first when not empty
    const char* Message;                 // all that stderr says
};

class CliBadValues : public CliProgram, public ::testing::WithParamInterface<BadValueCase> {};

// A value that is no number, or one the table's clip range or the wire's 32-bit integer cannot
// take, used to go out saturated or as typed; now it ends the command before anything is set.
TEST_P(CliBadValues, EndWithCodeTwoAndNeverReachTheWire) {
    const BadValueCase& c = GetParam();
    startSimulator();
    std::vector<std::string> arguments = {"set", "--port", kPortNo};
    // Rows without a data set give an empty string and not a null pointer, because the first
    // character is read here.
    if (*c.DataSet != '\0')
        arguments.insert(arguments.end(), {"--dataset", dataSet(c.DataSet)});
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_EQ(outcome.Messages, std::string("quorinmet-cli: ") + c.Message + "\n");
    EXPECT_TRUE(outcome.Output.empty()) << outcome.Output;
    // Only the start-up's writes of the table: each variable's writes all carry one value.
    const std::string name = c.Arguments.back().substr(0, c.Arguments.back().find('='));
    // Collects what reached the wire for the variable of the last argument. The "=" belongs to the
    // search, so that ISet does not also pick up a variable whose name only begins that way, such
    // as ISetMax.
    std::vector<std::string> writes;
    for (const std::string& line : sentLines())
        if (line.rfind(name + "=", 0) == 0)
            writes.push_back(line);
    // The start-up may write the variable more than once, with the same value. A refused value
    // that got through would stand out as a different line. If nothing was written, the loop has
    // nothing to check and the test passes.
    for (const std::string& line : writes)
        EXPECT_EQ(line, writes.front()) << c.Name;
}

// Wide limits from a data set: 3e9 lies inside the clip range but not in a 32-bit integer.
const char* const kWideDataSet = "[LoopQuery]\r\nValueMaxClip=1e10\r\n";
const char* const kNarrowDataSet = "[ISet]\r\nValueMaxClip=100\r\n";

// Several rows are texts that strtod would take: "inf", "nan", "0x10" and a number after a blank.
// 1e999 is too large for a double, while -1e39 fits a double but not a float, whose largest value
// is about 3.4e38. 3e9 is above 2147483647, the largest 32-bit integer. In OneOfTwoBad the good
// value stands first, and the command still ends with 2.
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
    caseName<BadValueCase>);

// A C-V run of many steps, followed until the current has been raised to 7.5 mA.
void CliProgram::startLongRun(ChildProcess& cli, const std::vector<std::string>& more) {
    // Returns while the run is still going on, and the caller has to end it. Up to 1000 mA in
    // steps of 2.5 mA there are 400 steps of at least 0.3 s, two minutes in all, so the run does
    // not finish by itself before a test interferes. The entries of more go at the end of the
    // command line.
    std::vector<std::string> arguments = {
        "cv", "--port", kPortNo, "--dataset", dataSet(kLongDataSet), "--json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    start(cli, arguments);
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    // ISet=75 on the wire is the step to 7.5 mA. The samples at 2.5 and 5 mA have been taken by
    // then, which is where the later checks for at least two rows come from.
    auto raised = [this] {
        const std::vector<std::string> sent = sentLines();
        return std::find(sent.begin(), sent.end(), "ISet=75") != sent.end();
    };
    while (!raised() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollInterval);
    // The loop also ends at the deadline, so the condition is checked once more. A failure here
    // leaves this helper, and the test that called it goes on.
    ASSERT_TRUE(raised());
}

// The parameter is the number of the signal that is sent.
class CliSignals : public CliProgram, public ::testing::WithParamInterface<int> {};

TEST_P(CliSignals, StopTheRunTellTheInstrumentAndKeepTheSamples) {
    startSimulator();
    ChildProcess cli;
    startLongRun(cli);
    ASSERT_TRUE(cli.signal(GetParam()));
    const Outcome outcome = finish(cli);
    // The code is 130 for each of the four signals. It does not follow the signal's number, as 128
    // + 15 = 143 would for SIGTERM.
    EXPECT_EQ(outcome.ExitCode, 130) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "stopped");
    EXPECT_NE(outcome.Output.find("\"heater_safe\": true"), std::string::npos) << outcome.Output;

    // The STOP's set point went out after the highest one.
    const std::vector<std::string> sent = sentLines();
    // The search for ISet=0 starts at the first ISet=75 and not at the beginning, because the
    // order is the point: the current has to be taken back after it was raised.
    const auto highest = std::find(sent.begin(), sent.end(), "ISet=75");
    EXPECT_NE(std::find(highest, sent.end(), "ISet=0"), sent.end());

    const std::string file = firstFile(outcome.Output);
    const std::vector<std::string> lines = linesOf(readBytes(file));
    // The header and the rows at 2.5 and 5 mA. There may be more, depending on how far the run got
    // before the signal.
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
                             // sigabbrev_np is a GNU C library function that gives the name
                             // without its prefix, "INT" for SIGINT, which is a valid test name.
                             return std::string(sigabbrev_np(info.param));
                         });

TEST_F(CliProgram, TransientStepsTheCurrentBackBeforeItExits) {
    startSimulator();
    const Outcome outcome =
        run({"transient", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet), "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    const std::vector<std::string> sent = sentLines();
    // The wire carries tenths, so 50 is the step to 5 mA. The search for ISet=25 starts here,
    // because the start-up writes ISet=25 as well and would satisfy a search from the beginning
    // even if the program never stepped back.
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
    // Taken after the stop signal was sent. SIGSTOP freezes the simulator without closing its end
    // of the pseudo-terminal, so the program meets silence and not a lost port.
    const auto stoppedAt = std::chrono::steady_clock::now();
    const Outcome outcome = finish(cli);
    const auto silentFor = std::chrono::steady_clock::now() - stoppedAt;
    // The simulator is woken before the outcome is checked, and after the time was taken. It has
    // to run again for the lines it has not read yet to reach its trace.
    ASSERT_TRUE(Simulator.signal(SIGCONT));
    EXPECT_EQ(outcome.ExitCode, 4) << outcome.Messages;
    EXPECT_EQ(jsonText(outcome.Output, "end"), "silent");
    // With no answer there is no confirmation that the current went down, so the summary must say
    // false here and stderr must warn about the heater.
    EXPECT_NE(outcome.Output.find("\"heater_safe\": false"), std::string::npos) << outcome.Output;
    EXPECT_NE(outcome.Messages.find("heater may still be at"), std::string::npos)
        << outcome.Messages;
    EXPECT_LT(silentFor, kStartLimit) << "the run ends within seconds, not at a watchdog restart";
    EXPECT_TRUE(std::filesystem::is_regular_file(firstFile(outcome.Output))) << outcome.Output;

    // What the program sent into the silence reaches the instrument once it goes on: set
    // points only towards the safe one.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // The simulator needs a moment to work through what piled up while it was stopped. The loop
    // waits until ISet=0 shows in its trace or the time is up.
    std::vector<std::string> sent = sentLines();
    while (std::find(sent.begin(), sent.end(), "ISet=0") == sent.end() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollInterval);
        sent = sentLines();
    }
    // Relies on startLongRun() having seen ISet=75, since the loop begins one past it.
    const auto highest = std::find(sent.begin(), sent.end(), "ISet=75");
    for (auto line = highest + 1; line != sent.end(); ++line) {
        // From the 7.5 mA on, a set point may be 0 or the 2.5 mA of the start. A value such as
        // ISet=100 would mean that the run went on raising the current without answers. Lines for
        // other variables are passed over.
        if (line->rfind("ISet=", 0) == 0) {
            EXPECT_TRUE(*line == "ISet=0" || *line == "ISet=25") << *line;
        }
    }
}

TEST_F(CliProgram, AnOutputFolderRemovedMidRunLosesNoSample) {
    startSimulator();
    // A second folder of its own, so that a path under it can come only from XDG_DATA_HOME and not
    // from the program's folder or the output folder.
    TempFolder dataHome;
    Environment = {"XDG_DATA_HOME=" + dataHome.Path};
    std::filesystem::create_directory(Folder.file("out"));
    ChildProcess cli;
    startLongRun(cli, {"--out", Folder.file("out")});
    // On Linux the removal works while the program has files open in the folder. The run is
    // already at 7.5 mA, so it has rows that must not be lost.
    std::filesystem::remove_all(Folder.file("out"));
    ASSERT_TRUE(cli.signal(SIGINT));
    const Outcome outcome = finish(cli);
    // The run is also interrupted by SIGINT, yet the code is the file error's 6 and not 130: that
    // the result file is missing matters more to the caller.
    EXPECT_EQ(outcome.ExitCode, 6) << outcome.Messages;
    EXPECT_EQ(firstFile(outcome.Output), "") << "no file is named that does not exist";
    const std::string kept = jsonText(outcome.Output, "kept");
    // The rows are still in the run's journal, which the summary names under "kept" instead of
    // "files".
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
    // SIGKILL cannot be caught, so the program had no chance to write its result file or to tidy
    // up. The death by signal is reported as a shell does it: 128 + 9 = 137.
    EXPECT_EQ(cli.waitForExit(kRunLimit), 128 + SIGKILL);

    const Outcome recovered = run({"recover", "--json"});
    ASSERT_EQ(recovered.ExitCode, 0) << recovered.Messages;
    const std::string file = firstFile(recovered.Output);
    // The recovered file gets index 0001, as the killed run would have been the first of this
    // copy.
    ASSERT_EQ(file.rfind(Folder.file("record_0001_"), 0), 0u)
        << recovered.Output << recovered.Messages;
    const std::vector<std::string> lines = linesOf(readBytes(file));
    ASSERT_GE(lines.size(), 3u) << readBytes(file);
    EXPECT_EQ(lines[0].rfind("HVConEna\tHVSet\tISet\t", 0), 0u) << lines[0];
    // Row i was taken at the i-th set point of the sweep.
    for (size_t row = 1; row < lines.size(); ++row) {
        // The field is overwritten at each turn, so after three turns it holds the third column,
        // which the header check above shows to be ISet. Row 1 has to read 2.5, row 2 has to read
        // 5 and so on; a lost or doubled row would break the sequence.
        std::istringstream fields(lines[row]);
        std::string iset;
        for (int column = 0; column <= 2; ++column)
            std::getline(fields, iset, '\t');
        EXPECT_DOUBLE_EQ(platform::parseDecimal(iset.c_str()), 2.5 * static_cast<double>(row));
    }
    // A second recovery must find nothing, so the first one has dealt with the journal and the
    // same rows are not written out twice. Having nothing to recover is no error.
    const Outcome nothingLeft = run({"recover"});
    EXPECT_EQ(nothingLeft.ExitCode, 0);
    EXPECT_NE(nothingLeft.Messages.find("no run journal left behind"), std::string::npos);
}

// The lines of the text that hold the piece.
std::vector<std::string> linesWith(const std::string& text, const std::string& piece) {
    std::vector<std::string> found;
    for (const std::string& line : linesOf(text))
        if (line.find(piece) != std::string::npos)
            found.push_back(line);
    return found;
}

TEST_F(CliProgram, TheLogTellsAShortRunAndAtTraceEveryLineOfTheLink) {
    startSimulator();
    Environment = {"XDG_STATE_HOME=" + Folder.file("state")};
    // The log's place under XDG_STATE_HOME. Both runs of this test write to it.
    const std::string log = Folder.file("state/quorinmet/quorinmet-cli.log");
    const Outcome quiet = run({"get", "--port", kPortNo, "ISet"});
    ASSERT_EQ(quiet.ExitCode, 0) << quiet.Messages;
    EXPECT_EQ(linesWith(readBytes(log), " trace ").size(), 0u) << "no trace at info";
    // The checks below expect each piece in exactly one line, so the lines of the first run have
    // to go before the second begins.
    std::filesystem::remove(log);

    const Outcome outcome = run({"cv", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet),
                                 "--log-level", "trace", "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    const std::string text = readBytes(log);
    const std::string resultFile = firstFile(outcome.Output);
    // One line per event, neither missing nor repeated. The path of the result file loses its last
    // three characters and gets "dsf", which is the name of the table kept beside it.
    for (const std::string& piece :
         {std::string(" info quorinmet-cli " QUORINMET_VERSION " starts: no profile, device ") +
              Folder.file("ports/COM4"),
          std::string(" info link open"), std::string(" info run cv started"),
          std::string(" info Current-Voltage Char completed (ISet reached ISetMax (10.0 mA))"),
          " info wrote " + resultFile.substr(0, resultFile.size() - 3) + "dsf",
          " info wrote " + Folder.file("quorinmet.ini"),
          std::string(" info safe stop confirmed by the instrument"),
          std::string(" info quorinmet-cli exits with code 0")})
        EXPECT_EQ(linesWith(text, piece).size(), 1u) << piece << "\n" << text;
    EXPECT_NE(text.find(resultFile), std::string::npos) << "the run's end names its file";
    // Every line the simulator took is in the trace, in the traffic monitor's form.
    const std::vector<std::string> sent = linesWith(text, " > ");
    const std::vector<std::string> received = linesWith(text, " < ");
    EXPECT_GT(received.size(), 10u);
    // The simulator's own trace is the reference here: whatever it took from the host has to be
    // found in the log by its text. Times and counts are not compared.
    for (const std::string& line : sentLines())
        EXPECT_FALSE(linesWith(text, " > " + line).empty()) << line;
}

TEST_F(CliProgram, ARefusedLogLevelOrProfileIsABadArgument) {
    const std::string rule =
        "quorinmet-cli: --profile: a profile name is 1 to 64 letters, digits, '-', '_' or '.', "
        "not starting with '.'";
    const std::string levels =
        "quorinmet-cli: --log-level: \"loud\" is not a log level: use off, error, warning, "
        "info, debug or trace";
    // The first two arguments are needed in each row, because Arguments[1] labels a failure.
    struct Case {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // The level is refused both after the subcommand and as "--log-level=loud" before it. The
    // profile names miss the rule in different ways: empty, starting with a dot, holding a slash,
    // one character over the limit of 64, and bytes that are no letters.
    const std::vector<Case> cases = {
        {{"recover", "--log-level", "loud"}, levels},
        {{"--log-level=loud", "recover"}, levels},
        {{"recover", "--profile", ""}, rule},
        {{"recover", "--profile", ".."}, rule},
        {{"recover", "--profile", "a/b"}, rule},
        {{"recover", "--profile", std::string(65, 'a')}, rule},
        {{"recover", "--profile", "\xff\xfe"}, rule},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.Arguments);
        EXPECT_EQ(outcome.ExitCode, 2) << c.Arguments[1];
        EXPECT_EQ(outcome.Messages, c.Message + "\n") << c.Arguments[1];
    }
    // The names were refused before they were used as part of a path, so nothing was created for
    // them.
    EXPECT_FALSE(std::filesystem::exists(Folder.file("profiles"))) << "no folder was made";

    // The window refuses alike, before it needs a display.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--log-level", "loud"}, {"--profile=a/b"}}) {
        ChildProcess window;
        startScript(window, "exec \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"", QUORINMET_EXECUTABLE,
                    arguments);
        const Outcome refused = finish(window);
        EXPECT_EQ(refused.ExitCode, 2) << arguments[0];
        // The first row has two arguments and the second has one, which is how the expected text
        // is chosen. "quorinmet-cli" is 13 characters long; replacing them by "quorinmet" turns
        // the command line program's message into the window's.
        EXPECT_EQ(
            refused.Messages,
            std::string(arguments.size() == 2 ? levels : rule).replace(0, 13, "quorinmet") + "\n");
    }
}

// The three programs name themselves and the one version alike, the window without a display.
TEST_F(CliProgram, EveryProgramPrintsItsNameAndTheVersion) {
    // "env -u" takes out the variables that could lead to a display, and the inner exec by env
    // leaves the program itself as the child.
    const std::string noDisplay =
        "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" \"$@\" "
        "2>\"$QUORINMET_CLI_ERR\"";
    // The first pair fixes the type of the list, and the braces after it become pairs of the same
    // type.
    for (const auto& [program, name] : {std::pair{QUORINMET_CLI_EXECUTABLE, "quorinmet-cli"},
                                        {QUORINMET_SIM_EXECUTABLE, "quorinmet-sim"},
                                        {QUORINMET_EXECUTABLE, "quorinmet"}}) {
        ChildProcess child;
        startScript(child, noDisplay, program, {"--version"});
        const Outcome outcome = finish(child);
        EXPECT_EQ(outcome.ExitCode, 0) << name;
        // The literals around QUORINMET_VERSION are joined by the compiler before the "+" is
        // applied, so this is the name, a blank, the version and a newline. stderr has to stay
        // empty, which for the window means no complaint about the display.
        EXPECT_EQ(outcome.Output, std::string(name) + " " QUORINMET_VERSION "\n");
        EXPECT_EQ(outcome.Messages, "") << name;
    }
}

// Without a display the window says so in one line and ends, before it makes its folders or
// opens a port; its help needs none.
TEST_F(CliProgram, TheWindowWithoutADisplaySaysWhatItNeedsAndEnds) {
    const std::string needs =
        "the window needs a graphical session (DISPLAY or WAYLAND_DISPLAY); quorinmet-cli works "
        "without one\n";
    // Environment here is a member of the row and hides the fixture's member of the same name only
    // inside this struct.
    struct Case {
        const char* Environment;  // for env(1)
        std::vector<std::string> Arguments;
        int ExitCode;
        std::string Messages;
    };
    // The rows cover variables that are missing, variables that are set but empty, a platform
    // chosen by an option instead of a variable, and a display that is named but does not exist.
    // The last row shows that --help works with none of them.
    const std::vector<Case> cases = {
        {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
         {},
         1,
         "quorinmet: no display: " + needs},
        {"DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=xcb",
         {"--profile", "no-display"},
         1,
         "quorinmet: no display: " + needs},
        {"-u DISPLAY -u WAYLAND_DISPLAY",
         {"-platform", "xcb"},
         1,
         "quorinmet: no display: " + needs},
        // A display that is named but not there: Qt says why, then the window's line.
        {"-u WAYLAND_DISPLAY DISPLAY=:97531 QT_QPA_PLATFORM=xcb",
         {},
         1,
         "quorinmet: the display cannot be used: " + needs},
        {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", {"--help"}, 0, ""},
    };
    for (const Case& c : cases) {
        ChildProcess window;
        // The row's text is pasted into the script without quotes, so that the shell splits it
        // into separate words for env. A value with a blank in it would fall apart.
        startScript(
            window,
            std::string("exec env ") + c.Environment + " \"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"",
            QUORINMET_EXECUTABLE, c.Arguments);
        const Outcome outcome = finish(window);
        EXPECT_EQ(outcome.ExitCode, c.ExitCode) << c.Environment;
        const std::vector<std::string> lines = linesOf(outcome.Messages);
        // Where a message is expected, the last line alone is compared, since Qt may have printed
        // its own lines before it. Where none is expected, stderr has to be wholly empty.
        if (c.Messages.empty())
            EXPECT_EQ(outcome.Messages, "") << c.Environment;
        else
            EXPECT_EQ(lines.empty() ? "" : lines.back() + "\n", c.Messages) << c.Environment;
    }
    // The window runs from where it was built and not from a copy in the test's folder, so a
    // profile folder made too early would appear beside that executable.
    const std::filesystem::path besideTheWindow =
        std::filesystem::path(QUORINMET_EXECUTABLE).parent_path();
    EXPECT_FALSE(std::filesystem::exists(besideTheWindow / "profiles" / "no-display"));
}

// Whatever stands where the log belongs, the program does its work and says why there is no
// log in one sentence naming the place.
TEST_F(CliProgram, AStateFolderThatCannotBeUsedNeverStopsTheProgram) {
    // The closing slash lets the paths below be formed by plain joining.
    const std::string state = Folder.file("state/");
    struct Case {
        const char* Name;
        // Puts the obstacle in place. It is called in the loop, once the state folder has been
        // emptied.
        std::function<void()> Make;
        std::string Sentence;
    };
    const std::vector<Case> cases = {
        {"a file where the folder belongs", [&] { writeBytes(state + "quorinmet", "x"); },
         "cannot make the folder " + state + "quorinmet/ (File exists)"},
        {"a loop of links",
         [&] { std::filesystem::create_symlink(state + "quorinmet", state + "quorinmet"); },
         "cannot make the folder " + state + "quorinmet/ (Too many levels of symbolic links)"},
        {"a FIFO where the log file belongs",
         [&] {
             // The folder is made first, so that the FIFO at the log's own name is the only thing
             // wrong.
             std::filesystem::create_directory(state + "quorinmet");
             mkfifo((state + "quorinmet/quorinmet-cli.log").c_str(), 0600);
         },
         "cannot use " + state + "quorinmet/quorinmet-cli.log (a FIFO, not a regular file)"},
        {"a folder where the log file belongs",
         [&] { std::filesystem::create_directories(state + "quorinmet/quorinmet-cli.log"); },
         "cannot use " + state + "quorinmet/quorinmet-cli.log (a folder, not a regular file)"},
    };
    Environment = {"XDG_STATE_HOME=" + state};
    for (const Case& c : cases) {
        // Each row starts from an empty state folder, since the obstacle of the row before would
        // otherwise stand in the way. remove_all does not follow links, so it removes the looping
        // one itself.
        std::filesystem::remove_all(state);
        std::filesystem::create_directory(state);
        c.Make();
        const Outcome outcome = run({"recover", "--json"});
        EXPECT_EQ(outcome.ExitCode, 0) << c.Name << outcome.Messages;
        expectOneJsonObject(outcome.Output, 0);
        const std::vector<std::string> told = linesWith(outcome.Messages, "log");
        // One sentence about the log, not one per attempt to write to it. The assertion also
        // guards told[0].
        ASSERT_EQ(told.size(), 1u) << c.Name << outcome.Messages;
        EXPECT_EQ(told[0], "quorinmet-cli: no log file, going on without it: " + c.Sentence);
    }
}

// Root writes into a read-only folder: the program runs as nobody there.
TEST_F(CliProgram, AReadOnlyStateFolderNeverStopsTheProgram) {
    const std::string readOnly = Folder.file("ro/");
    const std::string open = Folder.file("open/");
    std::filesystem::create_directory(readOnly);
    std::filesystem::create_directory(open);
    // The user the program may run as needs to get into the test's folder to reach the program at
    // all.
    chmod(Folder.Path.c_str(), 0755);
    // Read and enter but no write, so the program's own folder for the log cannot be made inside
    // it.
    chmod(readOnly.c_str(), 0555);
    chmod(open.c_str(), 0777);
    // Permission bits do not hold root back. When the tests run as root, setpriv starts the
    // program with user and group 65534 and no further groups; otherwise the prefix is empty and
    // the program runs as the tests do.
    const std::string asNobody =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "";
    ChildProcess cli;
    // The results, the settings and the home all point to the writable folder, so that the state
    // folder is the one place that refuses.
    startScript(cli, "exec " + asNobody + "\"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"", Program,
                {"recover", "--json", "--out", open},
                {"XDG_STATE_HOME=" + readOnly, "XDG_CONFIG_HOME=" + open, "HOME=" + open});
    const Outcome outcome = finish(cli);
    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    EXPECT_EQ(linesWith(outcome.Messages, "log"),
              std::vector<std::string>{"quorinmet-cli: no log file, going on without it: "
                                       "cannot make the folder " +
                                       readOnly + "quorinmet/ (Permission denied)"})
        << outcome.Messages;
}

// Two instruments side by side: each copy has its own settings file, lock, ports/, results
// folder, journals and log, and neither stands in the other's way.
TEST_F(CliProgram, TwoProfilesRunSideBySide) {
    const std::vector<std::string> profiles = {"lab-a", "lab_b"};
    // Held by pointer, so that a growing vector moves pointers and not the objects of running
    // processes.
    std::vector<std::unique_ptr<ChildProcess>> simulators;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    const std::string home = Folder.file("home/");
    for (const std::string& profile : profiles) {
        const std::string folder = Folder.file("profiles/" + profile + "/");
        std::filesystem::create_directories(folder);
        simulators.push_back(std::make_unique<ChildProcess>());
        // Both simulators use port number 4, each in its profile's folder. That the programs do
        // not meet on one port therefore depends on each profile having its own ports folder.
        ASSERT_TRUE(simulators.back()->start(QUORINMET_SIM_EXECUTABLE,
                                             {"--dir", folder, "--port", kPortNo}));
        ASSERT_EQ(simulators.back()->readLine(kStartLimit).rfind("/dev/pts/", 0), 0u);
    }
    // Both runs are started before either is waited for, so that they overlap.
    for (const std::string& profile : profiles) {
        runs.push_back(std::make_unique<ChildProcess>());
        // Each run gets an error file of its own, named after the profile. The shared err.txt
        // would mix the messages of the two.
        startScript(*runs.back(), "exec \"$0\" \"$@\" 2>\"" + Folder.file(profile + ".err") + "\"",
                    Program,
                    {"cv", "--profile", profile, "--port", kPortNo, "--dataset",
                     dataSet(kQuickDataSet), "--json"},
                    {"HOME=" + home, "XDG_STATE_HOME=" + Folder.file("state")});
    }
    for (size_t i = 0; i < profiles.size(); ++i) {
        const std::string& profile = profiles[i];
        // With --json the summary is the one line on stdout, so a single read takes it. It is read
        // before the exit is awaited.
        const std::string summary = runs[i]->readLine(kRunLimit);
        EXPECT_EQ(runs[i]->waitForExit(kRunLimit), 0)
            << profile << readBytes(Folder.file(profile + ".err"));
        const std::string results = home + "Documents/QuorinMet/" + profile + "/";
        EXPECT_EQ(firstFile(summary).rfind(results + "record_0001_", 0), 0u) << summary;
        EXPECT_TRUE(std::filesystem::exists(firstFile(summary)));
        const std::string settings = Folder.file("profiles/" + profile + "/quorinmet.ini");
        // Each profile made one record, so each index is 1. A shared settings file would have
        // reached 2.
        EXPECT_EQ(platform::IniFile(settings).ReadString("quorinmet", "RecordIdx", ""), "1")
            << "each profile counts its own files";
        const std::string log =
            readBytes(Folder.file("state/quorinmet/profiles/" + profile + "/quorinmet-cli.log"));
        EXPECT_EQ(linesWith(log, "starts: profile " + profile + ", device " +
                                     Folder.file("profiles/" + profile + "/ports/COM4"))
                      .size(),
                  1u)
            << log;
        EXPECT_EQ(linesWith(readBytes(Folder.file(profile + ".err")), "in use").size(), 0u);
    }
    // Both runs were given a profile, so the settings file that the copy uses without one must not
    // have come into being.
    EXPECT_FALSE(std::filesystem::exists(Folder.file("quorinmet.ini")))
        << "without the profile's name nothing is shared";
}

}  // namespace

namespace {

// The C-V figures of a run with a known ambient resistance (the quick run's four steps).
const std::string kFiguresDataSet = kQuickDataSet + "[RAmb]\r\nValue=100.000\r\n";

// The text of "key": {...} in a one-line JSON object, up to its closing brace.
std::string jsonMember(const std::string& json, const std::string& key) {
    // Looks for the key with no blank before the brace, unlike jsonNumber(), and stops at the
    // first closing brace. It therefore suits members that hold no object of their own. A missing
    // key gives an empty string.
    const size_t at = json.find("\"" + key + "\":{");
    if (at == std::string::npos)
        return {};
    return json.substr(at, json.find('}', at) - at + 1);
}

TEST_F(CliProgram, CvKeepsItsFiguresBesideTheResultFileAndFiguresRecomputesThem) {
    startSimulator();
    const Outcome outcome = run({"cv", "--port", kPortNo, "--dataset", dataSet(kFiguresDataSet),
                                 "--working-temperature", "40", "--json"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    const std::string file = firstFile(outcome.Output);
    // The last four characters, the dot and the ending, are exchanged, as for the ".dsf" table.
    const std::string figuresFile = file.substr(0, file.size() - 4) + ".json";
    EXPECT_NE(outcome.Output.find("\"" + figuresFile + "\""), std::string::npos)
        << "the figures file is among the files the run wrote: " << outcome.Output;
    const std::string thermal = jsonMember(outcome.Output, "ThermalResistance");
    ASSERT_FALSE(thermal.empty()) << outcome.Output;
    // One point per step: 2.5, 5, 7.5 and 10 mA. The next check makes sure that a value came out
    // of them, since a figure may also be given as null.
    EXPECT_NE(thermal.find("\"points\":4"), std::string::npos) << thermal;
    EXPECT_EQ(thermal.find("\"value\":null"), std::string::npos) << thermal;
    EXPECT_NE(outcome.Output.find("\"title\":\"power at 40 \u00b0C\""), std::string::npos)
        << outcome.Output;
    // Told on stderr before the closing sentence.
    EXPECT_NE(outcome.Messages.find("\nthermal resistance: "), std::string::npos)
        << outcome.Messages;

    const std::string kept = readBytes(figuresFile);
    EXPECT_NE(kept.find("\"program\": \"QuorinMet\""), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"run\": \"cv\""), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"ThermalResistance\": {"), std::string::npos) << kept;

    // Recomputed from the file, the figures are the run's own, value for value.
    const Outcome recomputed = run({"figures", "--json", "--working-temperature", "40", file});
    ASSERT_EQ(recomputed.ExitCode, 0) << recomputed.Messages;
    expectOneJsonObject(recomputed.Output, 0);
    // The two objects are compared as text, so a difference in the last printed digit counts as
    // well.
    EXPECT_EQ(jsonMember(recomputed.Output, "ThermalResistance"), thermal);
    const Outcome plain = run({"figures", file});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Messages;
    const std::vector<std::string> lines = linesOf(plain.Output);
    // The lines with index 0 and 1 are read next: the file's path and, indented by two blanks, its
    // first figure.
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], file);
    EXPECT_EQ(lines[1].rfind("  resistance at zero power: ", 0), 0u) << plain.Output;
}

// Name is the file that is looked up in the test's folder, and the suite's generator also makes
// the test's name from it.
struct FiguresFileCase {
    const char* Name;
    std::string Message;  // a part of what stderr and the JSON's problem say
};

class CliFiguresOfBadFiles : public CliProgram,
                             public ::testing::WithParamInterface<FiguresFileCase> {
protected:
    void makeBadFiles() {
        writeBytes(Folder.file("empty.dat"), "");
        // The length is given because the text holds a zero byte, at which the string would
        // otherwise end. The literal is split because E is a hexadecimal digit and "\x7fE" would
        // be read as one escape.
        writeBytes(Folder.file("binary.dat"), std::string("\x7f"
                                                          "ELF\0\x01\x02\xff\xfe",
                                                          9));
        // The columns are known ones, so what is missing is a row; in other.dat there is a row,
        // but the columns belong to neither kind of result file.
        writeBytes(Folder.file("header-only.dat"), "PLoad\tRDc\tISet\t\r\n");
        writeBytes(Folder.file("other.dat"), "A\tB\t\r\n1\t2\t\r\n");
        std::filesystem::create_directory(Folder.file("folder.dat"));
        ASSERT_EQ(mkfifo(Folder.file("fifo.dat").c_str(), 0600), 0);
        std::filesystem::create_directory_symlink("loop-b.dat", Folder.file("loop-a.dat"));
        std::filesystem::create_directory_symlink("loop-a.dat", Folder.file("loop-b.dat"));
        writeBytes(Folder.file("huge.dat"), "Time\tRDc\t\r\n");
        // 300 MiB, or 314,572,800 bytes, most of it a hole that takes no room. The header is a
        // proper one, so the size has to be what ends the command.
        std::filesystem::resize_file(Folder.file("huge.dat"), 300ull << 20);
    }
};

// A file that gives no figures ends with the file error's code and names the file and why;
// nothing waits on a FIFO and nothing is read beyond the bound.
TEST_P(CliFiguresOfBadFiles, EndWithTheFileErrorAndSayWhy) {
    const FiguresFileCase& c = GetParam();
    makeBadFiles();
    // makeBadFiles() does not create missing.dat, which is how that row comes to its error.
    const std::string path = Folder.file(c.Name);
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "with --json" : "without --json");
        const Outcome outcome = json ? run({"figures", "--json", path}) : run({"figures", path});
        EXPECT_EQ(outcome.ExitCode, 6) << outcome.Messages;
        EXPECT_NE(outcome.Messages.find(path), std::string::npos) << outcome.Messages;
        EXPECT_NE(outcome.Messages.find(c.Message), std::string::npos) << outcome.Messages;
        if (!json) {
            EXPECT_TRUE(outcome.Output.empty()) << outcome.Output;
            continue;
        }
        expectOneJsonObject(outcome.Output, 6);
        // The object still has its "figures" member, empty, so that a script can read the same
        // shape as after a success.
        EXPECT_NE(outcome.Output.find("\"figures\": {}"), std::string::npos) << outcome.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFiguresOfBadFiles,
    ::testing::Values(FiguresFileCase{"missing.dat", "No such file or directory"},
                      FiguresFileCase{"empty.dat", "the file is empty"},
                      FiguresFileCase{"binary.dat", "binary data"},
                      FiguresFileCase{"header-only.dat", "no sample"},
                      FiguresFileCase{"other.dat", "neither a record file"},
                      FiguresFileCase{"folder.dat", "folder"}, FiguresFileCase{"fifo.dat", "FIFO"},
                      FiguresFileCase{"loop-a.dat", "symbolic links"},
                      FiguresFileCase{"huge.dat", "larger than"}),
    [](const ::testing::TestParamInfo<FiguresFileCase>& info) {
        std::string name = info.param.Name;
        // Dots and hyphens are not allowed in a test's name: "header-only.dat" becomes
        // "header_only_dat".
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

}  // namespace

namespace {

// A C-V record file of five steps that holds its own constants, as a run writes it.
const std::string kCvRecord =
    "ISet\tPLoad\tResistance\tRAmb\tAlpha\tTempAmb\t\r\n"
    "2.5\t1\t100.010\t100.000\t3.930\t25\t\r\n"
    "22.5\t51\t100.830\t100.000\t3.930\t25\t\r\n"
    "42.5\t186\t102.910\t100.000\t3.930\t25\t\r\n"
    "62.5\t417\t106.560\t100.000\t3.930\t25\t\r\n"
    "82.5\t763\t111.980\t100.000\t3.930\t25\t\r\n";

// One state of the figures file's place. An empty Message means that the file has to be written.
struct WriteCase {
    const char* Name;     // what stands at the figures file's name before
    std::string Message;  // empty: written; else a part of what stderr and the JSON say
};

// figures --write puts the figures file beside each result file as a run does: where nothing
// stands or our own figures file of that result file, never over anything else, which stays as
// it was, is named with the reason, and makes the exit code the file error's.
TEST_F(CliProgram, FiguresWriteTheFiguresFileOnlyWhereItIsOurs) {
    const std::string result = Folder.file("record_0001.dat");
    const std::string figures = Folder.file("record_0001.json");
    writeBytes(result, kCvRecord);
    for (const WriteCase& c :
         {WriteCase{"nothing", ""}, WriteCase{"our figures file", ""},
          WriteCase{"somebody's file", "exists and is not the figures of this result file"},
          WriteCase{"folder", "exists as a folder"}, WriteCase{"FIFO", "exists as a FIFO"},
          WriteCase{"loop of links", "exists as a link"},
          WriteCase{"dangling link", "exists as a link"}}) {
        const std::string name = c.Name;
        SCOPED_TRACE(name);
        // This row needs the file that the row before it wrote, so the order of the first two rows
        // matters. The other rows start with the place cleared.
        if (name != "our figures file")
            std::filesystem::remove_all(figures);
        if (name == "somebody's file")
            writeBytes(figures, "{\"program\": \"QuorinMet\", \"result_file\": \"other.dat\"}");
        else if (name == "folder")
            std::filesystem::create_directory(figures);
        else if (name == "FIFO")
            ASSERT_EQ(mkfifo(figures.c_str(), 0600), 0);
        else if (name == "loop of links")
            std::filesystem::create_symlink("record_0001.json", figures);
        else if (name == "dangling link")
            std::filesystem::create_symlink(Folder.file("elsewhere.json"), figures);
        // lstat looks at what stands at the name itself, also where that is a link which leads
        // nowhere. For the row "nothing" it finds nothing, but the rows that are written do not
        // use the result.
        struct stat before {};
        lstat(figures.c_str(), &before);

        // In the row "nothing" the second pass already meets the file from the first and has to
        // accept it as the program's own.
        for (const bool json : {false, true}) {
            SCOPED_TRACE(json ? "with --json" : "without --json");
            const Outcome outcome = json ? run({"figures", "--write", "--json", result})
                                         : run({"figures", "--write", result});
            if (c.Message.empty()) {
                ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
                const std::string kept = readBytes(figures);
                EXPECT_NE(kept.find("\"result_file\": \"record_0001.dat\""), std::string::npos)
                    << kept;
                EXPECT_NE(kept.find("\"expanded_uncertainty\": "), std::string::npos) << kept;
                EXPECT_NE(outcome.Output.find(json ? "\"figures_file\": \"" + figures + "\""
                                                   : "  figures file: " + figures),
                          std::string::npos)
                    << outcome.Output;
                continue;
            }
            EXPECT_EQ(outcome.ExitCode, 6) << outcome.Messages;
            EXPECT_NE(outcome.Messages.find(figures + " " + c.Message), std::string::npos)
                << outcome.Messages;
            // The refusal concerns the file alone. The figures themselves are still given on
            // stdout although the code is 6.
            EXPECT_NE(outcome.Output.find(json ? "\"figures_file\": null" : "thermal resistance"),
                      std::string::npos)
                << "the figures are still shown: " << outcome.Output;
            struct stat after {};
            ASSERT_EQ(lstat(figures.c_str(), &after), 0) << "what stood there stays";
            // The same inode and the same time of change show that what stood there was neither
            // replaced nor written to.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtime, before.st_mtime);
        }
        // Writing through the dangling link would have created its target, so the target has to be
        // still missing.
        EXPECT_FALSE(std::filesystem::exists(Folder.file("elsewhere.json")));
    }
    // Without --write nothing is written.
    std::filesystem::remove_all(figures);
    ASSERT_EQ(run({"figures", result}).ExitCode, 0);
    // symlink_status does not follow links, so a link left at the name would count as existing
    // too.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(figures)));
}

}  // namespace

namespace {

// A short plan against the simulated heater: the ambient resistance within limits, then a C-V
// run of three steps whose thermal resistance must stay below `thermalMax` K/mW.
std::string quickPlan(const std::string& thermalMax) {
    // thermalMax goes into the text without quotes, so it has to be a JSON number. It becomes the
    // maximum allowed for ISetMax, which the same step sets to 7.5 mA: with "10" the step passes,
    // with "5" it fails because 7.5 is above 5.
    return R"({"version": 1, "name": "quick", "heater": "H-1", "steps": [
        {"step": "set", "values": [{"variable": "Settling", "value": 0.3, "unit": "s"}]},
        {"step": "ambient", "limits": [{"figure": "RAmb", "min": 90, "max": 110}]},
        {"step": "cv", "set": [{"variable": "ISetMax", "value": 7.5, "unit": "mA"}],
         "limits": [{"variable": "ISetMax", "max": )" +
           thermalMax + R"(}]}]})";
}

// One plan and how it has to end. Message is a part of what stderr says.
struct PlanExitCase {
    const char* Name;
    std::string Plan;
    int ExitCode;
    const char* Message;
};

std::ostream& operator<<(std::ostream& out, const PlanExitCase& c) {
    // For this type both this function and the template further up would fit; the language prefers
    // the one that is no template, so the call stays unambiguous.
    return out << c.Name;
}

class CliPlan : public CliProgram, public ::testing::WithParamInterface<PlanExitCase> {};

TEST_P(CliPlan, EndsWithTheCodeOfHowThePlanWent) {
    startSimulator();
    writeBytes(Folder.file("plan.json"), GetParam().Plan);
    const Outcome outcome = run({"plan", "--port", kPortNo, "--json", Folder.file("plan.json")});
    EXPECT_EQ(outcome.ExitCode, GetParam().ExitCode) << outcome.Messages;
    EXPECT_NE(outcome.Messages.find(GetParam().Message), std::string::npos) << outcome.Messages;
    EXPECT_EQ(jsonNumber(outcome.Output, "exit"), GetParam().ExitCode) << outcome.Output;
    // Code 7 is a plan that ran but missed a limit. Its output has to name the value and the limit
    // that was broken, not just the verdict.
    if (GetParam().ExitCode == 7) {
        EXPECT_NE(outcome.Output.find("ISetMax 7.5 is above the maximum 5"), std::string::npos)
            << "the failed step's event carries its reason: " << outcome.Output;
    }
}

// 0 for a plan that passed, 7 for one that ran and failed, 2 for one that cannot be understood.
// The misspelt "cvv" is reported by step number and field, so that the place in the file can be
// found.
INSTANTIATE_TEST_SUITE_P(
    CliProgram, CliPlan,
    ::testing::Values(PlanExitCase{"AllPassed", quickPlan("10"), 0, "plan passed"},
                      PlanExitCase{"ALimitMissed", quickPlan("5"), 7, "plan failed"},
                      PlanExitCase{"BadPlan", R"({"version": 1, "name": "x", "steps": [
                                       {"step": "cvv"}]})",
                                   2, "step 1, field \"step\""}),
    [](const ::testing::TestParamInfo<PlanExitCase>& info) {
        return std::string(info.param.Name);
    });

// A mistyped plan file is told as such, not as the port that would have been opened next.
TEST_F(CliProgram, AMissingPlanFileIsToldBeforeThePortIsOpened) {
    // No simulator runs in this test, so port 200 could not be opened either. Code 6 and a message
    // without the word "port" show that the plan file was looked at first.
    const Outcome outcome = run({"plan", "--port", "200", Folder.file("nothere.json")});
    EXPECT_EQ(outcome.ExitCode, 6) << outcome.Messages;
    EXPECT_NE(outcome.Messages.find(Folder.file("nothere.json")), std::string::npos)
        << outcome.Messages;
    EXPECT_EQ(outcome.Messages.find("port"), std::string::npos) << outcome.Messages;
}

TEST_F(CliProgram, PlanKeepsItsResultsInAFolderOfItsOwnAndRefusesAFifo) {
    startSimulator();
    writeBytes(Folder.file("plan.json"), quickPlan("10"));
    std::filesystem::create_directory(Folder.file("out"));
    Environment = {"XDG_STATE_HOME=" + Folder.file("state")};
    const Outcome outcome = run({"plan", "--port", kPortNo, "--out", Folder.file("out"), "--dut",
                                 "H 2", Folder.file("plan.json")});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    // The folder is the last line of the output. The assertion on the exit code stands before it,
    // since back() needs at least one line.
    const std::string folder = linesOf(outcome.Output).back();
    const std::string log = readBytes(Folder.file("state/quorinmet/quorinmet-cli.log"));
    for (const std::string& piece :
         {" info plan quick started for heater H 2, results in " + folder,
          std::string(" info plan quick passed")})
        EXPECT_EQ(linesWith(log, piece).size(), 1u) << piece << "\n" << log;
    // The heater comes from --dut and takes the place of the plan's own "H-1". In the folder's
    // name its blank has become an underscore, while the log and the catalogue keep "H 2".
    EXPECT_EQ(folder.rfind(Folder.file("out/quick_H_2_"), 0), 0u) << folder;
    // The plan is kept character for character, so the folder alone tells what was run.
    EXPECT_EQ(readBytes(folder + "/plan.json"), quickPlan("10"));
    // The plan has three steps, set, ambient and cv, and each gives a row, also the one that
    // measures nothing.
    EXPECT_EQ(linesOf(readBytes(folder + "/summary.csv")).size(), 4u) << "a header and 3 rows";
    EXPECT_NE(outcome.Messages.find("step 3 cv: completed, pass"), std::string::npos)
        << outcome.Messages;
    // The catalogue knows the plan's runs by its name, step and heater.
    const Outcome catalogued = run({"runs", "--json", "list", "--text", "H 2", "--kind", "cv"});
    ASSERT_EQ(catalogued.ExitCode, 0) << catalogued.Messages;
    for (const char* field : {R"("plan": "quick")", R"("step": "3")", R"("heater": "H 2")"})
        EXPECT_NE(catalogued.Output.find(field), std::string::npos) << field << catalogued.Output;

    // As with the data sets, a plain open would wait for a writer. The plan file has to be refused
    // by its type.
    ASSERT_EQ(mkfifo(Folder.file("fifo.json").c_str(), 0600), 0);
    const Outcome fifo = run({"plan", "--port", kPortNo, Folder.file("fifo.json")});
    EXPECT_EQ(fifo.ExitCode, 6);
    EXPECT_NE(fifo.Messages.find("a FIFO"), std::string::npos) << fifo.Messages;
}

// The run catalogue beside the program copy, as the settings file is.
TEST_F(CliProgram, RunsLandInTheCatalogueAndRunsFindsTagsNotesAndExportsThem) {
    startSimulator();
    const Outcome cv = run({"cv", "--port", kPortNo, "--dataset", dataSet(kQuickDataSet),
                            "--heater", "H-17", "--operator", "Ada", "--json"});
    ASSERT_EQ(cv.ExitCode, 0) << cv.Messages;
    const std::string file = firstFile(cv.Output);

    const Outcome listed = run({"runs", "list", "--json"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Messages;
    EXPECT_EQ(jsonNumber(listed.Output, "count"), 1.0) << listed.Output;
    EXPECT_EQ(jsonText(listed.Output, "result_file"), file);
    EXPECT_EQ(jsonText(listed.Output, "outcome"), "completed");
    EXPECT_EQ(jsonText(listed.Output, "heater"), "H-17");
    EXPECT_EQ(jsonText(listed.Output, "operator"), "Ada");
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder.file("runs.sqlite")));

    // The catalogue is new, so its one run has the number 1, which the tag and the note refer to.
    ASSERT_EQ(run({"runs", "tag", "1", "reference"}).ExitCode, 0);
    ASSERT_EQ(run({"runs", "note", "1", "after the repair, \"new\" seal"}).ExitCode, 0);
    struct Filter {
        std::vector<std::string> Arguments;
        size_t Lines;
    };
    // The text filter finds a part of the tag, of the note and of the heater's name, without
    // regard to case: "REFER" matches "reference" and "h-17" matches "H-17". The heater has about
    // 100 Ohm, so its resistance at zero power lies above 50. The rows with 0 are the counterparts
    // that must find nothing.
    const Filter filters[] = {
        {{"--text", "REFER"}, 1},
        {{"--text", "seal"}, 1},
        {{"--text", "h-17"}, 1},
        {{"--text", "H-99"}, 0},
        {{"--kind", "cv"}, 1},
        {{"--kind", "transient"}, 0},
        {{"--where", "resistance_at_zero_power>50"}, 1},
        {{"--where", "resistance_at_zero_power<50"}, 0},
        {{"--from", "2000-01-01", "--to", "2999-12-31"}, 1},
        {{"--to", "2000-01-01"}, 0},
    };
    for (const Filter& filter : filters) {
        std::vector<std::string> arguments = {"runs", "list"};
        arguments.insert(arguments.end(), filter.Arguments.begin(), filter.Arguments.end());
        const Outcome found = run(arguments);
        ASSERT_EQ(found.ExitCode, 0) << filter.Arguments[1] << found.Messages;
        // The plain list has one line per run and no heading, so no match means no output, and
        // still code 0.
        EXPECT_EQ(linesOf(found.Output).size(), filter.Lines) << filter.Arguments[1];
        if (filter.Lines == 1) {
            EXPECT_NE(found.Output.find(file), std::string::npos) << found.Output;
        }
    }

    const Outcome exported = run({"runs", "export", Folder.file("runs.csv")});
    ASSERT_EQ(exported.ExitCode, 0) << exported.Messages;
    const std::vector<std::string> csv = linesOf(readBytes(Folder.file("runs.csv")));
    // The header and the one run.
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0].rfind("id,kind,started,ended,outcome,", 0), 0u) << csv[0];
    // The note holds a comma and quotes, so the field is enclosed in quotes and its own quotes are
    // doubled. The tag needs neither.
    EXPECT_NE(csv[1].find(",reference,\"after the repair, \"\"new\"\" seal\","), std::string::npos)
        << csv[1];

    // What the files hold, read into a catalogue of its own.
    const Outcome rescanned =
        run({"runs", "--catalogue", Folder.file("other.sqlite"), "rescan", Folder.Path});
    // The other catalogue starts empty, so the run counts as added. The folder also holds data
    // sets, figures and an exported table by now, yet one result file is counted.
    ASSERT_EQ(rescanned.ExitCode, 0) << rescanned.Messages;
    EXPECT_EQ(rescanned.Output, "1 result files: 1 added, 0 already catalogued\n");
}

TEST_F(CliProgram, RunsRefusesWhatItCannotDoWithItsCode) {
    // Text that is no SQLite database, standing where the program keeps its catalogue.
    writeBytes(Folder.file("runs.sqlite"), std::string(5000, 'x'));
    std::filesystem::create_directory(Folder.file("folder.sqlite"));
    struct Refusal {
        std::vector<std::string> Arguments;
        int ExitCode;
        const char* Says;
    };
    // Code 2 is for what was asked wrongly, including a run that does not exist, and 6 for a
    // catalogue or a folder that cannot be used. Each row needs three arguments at least, because
    // the third one labels a failure.
    const Refusal refusals[] = {
        {{"runs", "list", "--where", "thermal_resistance>0.03 OR 1=1"}, 2, "is no number"},
        {{"runs", "list", "--where", "heater>1"}, 2, "is no figure"},
        {{"runs", "list", "--sort", "detail"}, 2, "detail"},
        {{"runs", "list", "--from", "yesterday"}, 2, "is no date or time"},
        {{"runs", "show", "7"}, 2, "no run 7"},
        {{"runs", "tag", "1", "two words"}, 2, "one word"},
        {{"runs", "--catalogue", Folder.file("folder.sqlite"), "list"}, 6, "is a folder"},
        {{"runs", "rescan", Folder.file("missing")}, 6, "no folder"},
    };
    for (const Refusal& refusal : refusals) {
        const Outcome outcome = run(refusal.Arguments);
        EXPECT_EQ(outcome.ExitCode, refusal.ExitCode) << refusal.Arguments[2];
        EXPECT_NE(outcome.Messages.find(refusal.Says), std::string::npos) << outcome.Messages;
    }
    // The corrupt catalogue was set aside on the first command, once.
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder.file("runs.sqlite.corrupt")));
    // Most rows open the same catalogue. A second file set aside would mean that the new one made
    // after the first was taken for corrupt again.
    EXPECT_FALSE(std::filesystem::exists(Folder.file("runs.sqlite.corrupt-2")));
}

TEST_F(CliProgram, AReadOnlyCatalogueIsListedButNotWritten) {
    // The first list creates the catalogue, which has to exist before its permissions can be
    // changed.
    ASSERT_EQ(run({"runs", "list"}).ExitCode, 0);
    // The folder stays open to everybody, so that the read-only file is what stands in the way and
    // not the folder around it.
    chmod(Folder.Path.c_str(), 0777);
    chmod(Folder.file("runs.sqlite").c_str(), 0444);
    // As in the test with the read-only state folder: root would pass over the 0444, so the
    // program then runs as user 65534.
    const std::string asNobody =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "";
    const Outcome listed =
        runScript("exec " + asNobody + "\"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"", {"runs", "list"});
    EXPECT_EQ(listed.ExitCode, 0) << listed.Messages;
    const Outcome tagged = runScript("exec " + asNobody + "\"$0\" \"$@\" 2>\"$QUORINMET_CLI_ERR\"",
                                     {"runs", "note", "1", "x"});
    // The catalogue holds no run at all, yet the answer is the file error's 6 and not the 2 of an
    // unknown run: that it cannot be written is found first.
    EXPECT_EQ(tagged.ExitCode, 6) << tagged.Messages;
    EXPECT_NE(tagged.Messages.find("readonly"), std::string::npos) << tagged.Messages;
}

// The fleet's watcher and a station against a broker the test starts.
class CliFleet : public CliProgram {
protected:
    // Overrides the base fixture's SetUp, so the program copy has to be asked for at the end.
    // GTEST_SKIP leaves this function, and GoogleTest then does not run the test's body, so a
    // machine without the broker shows skipped tests instead of failures.
    void SetUp() override {
        if (const std::string missing = mosquittoMissing(); !missing.empty())
            GTEST_SKIP() << missing;
        CliProgram::SetUp();
    }
    // Not started by the fixture. Its address can be used before that, which gives some tests a
    // broker that cannot be reached.
    MosquittoBroker Broker;
};

TEST_F(CliFleet, ABrokerThatCannotBeReachedIsToldInOneSentenceWithItsCode) {
    // Nobody listens on the port of the broker that was never started.
    const Outcome plain = run({"fleet", "--broker", Broker.address()});
    // Code 8 belongs to the broker. It is used for the watcher, which can do nothing without one;
    // a measurement goes on without it.
    EXPECT_EQ(plain.ExitCode, 8);
    EXPECT_EQ(linesOf(plain.Messages).size(), 1u) << plain.Messages;
    EXPECT_NE(plain.Messages.find("cannot be reached (Connection refused)"), std::string::npos)
        << plain.Messages;
    const Outcome json = run({"fleet", "--broker", Broker.address(), "--json"});
    EXPECT_EQ(json.ExitCode, 8);
    EXPECT_NE(json.Output.find("\"exit\": 8"), std::string::npos) << json.Output;
}

TEST_F(CliFleet, ShowsEachStationsNewsSkipsHostileMessagesAndEndsCleanlyOnSigterm) {
    ASSERT_TRUE(Broker.start());
    MqttSubscriber other(Broker.Port);
    ASSERT_TRUE(other.waitSubscribed());
    // Published before the watcher starts and still expected as its first line. That works in MQTT
    // for a retained message, which the broker keeps and hands to later subscribers.
    ASSERT_TRUE(other.publish("quorinmet/bench-1/status",
                              R"({"version":1,"state":"online","link":"answering","run":null})",
                              true));
    ChildProcess cli;
    start(cli, {"fleet", "--broker", Broker.address(), "--json"});
    const std::string first = cli.readLine(kRunLimit);
    EXPECT_EQ(jsonText(first, "station"), "bench-1") << first;
    EXPECT_EQ(jsonText(first, "state"), "online") << first;

    const std::string hostile[] = {
        std::string("\0\xff\x01binary", 9), "not json", R"({"version":2,"state":"offline"})",
        R"({"version":1,"state":")" + std::string(1 << 20, 'x') + R"("})"};
    for (const std::string& payload : hostile)
        ASSERT_TRUE(other.publish("quorinmet/bench-1/status", payload));
    // Sent after the hostile ones by the same client. When its line arrives, the earlier messages
    // to this station have had their turn.
    ASSERT_TRUE(other.publish("quorinmet/bench-1/runs",
                              R"({"version":1,"event":"ended","kind":"cv","outcome":"tripped"})"));
    // If a hostile message had produced a line, that line would be read here instead and would
    // carry no "cv tripped". One of them says "offline" under version 2, so a state that is still
    // "online" shows it was passed over.
    const std::string next = cli.readLine(kRunLimit);
    EXPECT_EQ(jsonText(next, "last_outcome"), "cv tripped") << next;
    EXPECT_EQ(jsonText(next, "state"), "online") << "the hostile ones changed nothing";

    ASSERT_TRUE(cli.signal(SIGTERM));
    // finish() collects what has not been read so far, so an empty Output means that nothing
    // followed the two lines above, not even a closing object.
    const Outcome outcome = finish(cli);
    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    EXPECT_EQ(outcome.Output, "") << "nothing after the station's lines";
}

// A broker that cannot be reached holds no run; the log tells why once, not at every retry.
TEST_F(CliFleet, ARunWithItsBrokerDownCompletesAndTheLogTellsWhyOnce) {
    startSimulator();
    Environment = {"XDG_STATE_HOME=" + Folder.file("state")};
    const Outcome outcome = run({"ambient", "--port", kPortNo, "--dataset",
                                 dataSet(kAmbientDataSet), "--broker", Broker.address()});
    // The same unreachable broker that ends the fleet command with 8 must not change the code of a
    // measurement.
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    const std::string log = readBytes(Folder.file("state/quorinmet/quorinmet-cli.log"));
    // The sentence says that the program keeps trying, so several attempts may have failed by the
    // end. The log must hold it once.
    EXPECT_EQ(linesWith(log, " warning fleet broker: the broker at " + Broker.address() +
                                 " cannot be reached (Connection refused); trying again")
                  .size(),
              1u)
        << log;
}

TEST_F(CliFleet, AMeasurementPublishesItsRunAndGoesOfflineAtItsEnd) {
    ASSERT_TRUE(Broker.start());
    MqttSubscriber watcher(Broker.Port);
    // The subscription has to stand before the run starts, or the message about the start could
    // pass unseen.
    ASSERT_TRUE(watcher.waitSubscribed());
    startSimulator();
    const Outcome outcome =
        run({"ambient", "--port", kPortNo, "--dataset", dataSet(kAmbientDataSet), "--broker",
             Broker.address(), "--station", "bench/7"});
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Messages;
    // Waits until a message on the topic holds the text, so the checks below do not depend on how
    // fast the broker delivers.
    const auto has = [&watcher](const std::string& topic, const std::string& text) {
        return watcher.waitFor([&](const ReceivedMessage& m) {
            return m.Topic == topic && m.Payload.find(text) != std::string::npos;
        });
    };
    // The station was given as "bench/7". A slash would open a further level in an MQTT topic, so
    // it appears as "bench_7".
    EXPECT_TRUE(has("quorinmet/bench_7/runs", R"("event":"started")"));
    EXPECT_TRUE(has("quorinmet/bench_7/runs", R"("outcome":"completed")"));
    EXPECT_TRUE(has("quorinmet/bench_7/values", R"("values":{)"));
    EXPECT_TRUE(has("quorinmet/bench_7/status", R"("state":"offline")"));
}

TEST_F(CliFleet, APlanPublishesItsStartStepsVerdictsAndEnd) {
    ASSERT_TRUE(Broker.start());
    // Subscribed to the plan's topic alone, so the first and the last message received can be
    // checked as the plan's start and end.
    MqttSubscriber watcher(Broker.Port, "quorinmet/rig/plans");
    ASSERT_TRUE(watcher.waitSubscribed());
    startSimulator();
    // With a maximum of 5 the cv step fails after the ambient step has passed, which gives one
    // verdict of each kind.
    writeBytes(Folder.file("plan.json"), quickPlan("5"));
    const Outcome outcome = run({"plan", "--port", kPortNo, "--broker", Broker.address(),
                                 "--station", "rig", Folder.file("plan.json")});
    EXPECT_EQ(outcome.ExitCode, 7) << outcome.Messages;
    // The quote before "ended" belongs to the search, so the messages with "step ended" do not
    // satisfy it. Once the plan's end is there, the messages before it can be looked at together.
    ASSERT_TRUE(watcher.waitFor([](const ReceivedMessage& m) {
        return m.Payload.find(R"("event":"ended")") != std::string::npos;
    }));
    const std::vector<ReceivedMessage> messages = watcher.messages();
    // All parts have to be found in one and the same message. Pieces scattered over several
    // messages would prove nothing about a single step.
    const auto has = [&messages](std::initializer_list<const char*> parts) {
        return std::any_of(messages.begin(), messages.end(), [&parts](const ReceivedMessage& m) {
            return std::all_of(parts.begin(), parts.end(), [&m](const char* part) {
                return m.Payload.find(part) != std::string::npos;
            });
        });
    };
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.front().Payload.find(R"("event":"started")"), std::string::npos);
    EXPECT_TRUE(has({R"("event":"started")", R"("plan":"quick")", R"("heater":"H-1")"}));
    EXPECT_TRUE(has({R"("event":"step ended")", R"("kind":"ambient")", R"("verdict":"pass")"}));
    EXPECT_TRUE(has({R"("event":"step ended")", R"("kind":"cv")", R"("verdict":"fail")"}));
    EXPECT_TRUE(has({R"("event":"ended")", R"("end":"failed")"}));
    EXPECT_NE(messages.back().Payload.find(R"("event":"ended")"), std::string::npos);
}

}  // namespace
