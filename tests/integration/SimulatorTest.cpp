// Tests of the instrument simulator through its real pseudo-terminal, and of quorinmet-sim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "../platform/ChildProcess.h"
#include "platform/TickCount.h"
#include "sim/InstrumentCommand.h"
#include "sim/InstrumentSimulator.h"
#include "sim/SimulatorOptions.h"

namespace {

using Clock = std::chrono::steady_clock;

// Real time allowed for bytes to cross the pseudo-terminal or for the program to react.
constexpr std::chrono::milliseconds kWaitLimit{5000};
// The simulator runs in the test's own thread, so a wait on the port must be short and then return
// to servicing it; a long wait would hold up the very answer it waits for.
constexpr int kPollSliceMs = 5;
constexpr uint32_t kStepMs = 10;
// Serves as both the group and the user id when a test started as root drops its privileges in a
// child process.
constexpr uint32_t kUnprivilegedId = 65534;

// The order is that of the lines in one stream block: the stream test matches line i with entry i
// % 8, and finds RDc at index 4 of the first block and at size - 4 in the last.
const std::vector<std::string> kTransientNames = {"ISense", "VSense", "IAc",   "VAc",
                                                  "RDc",    "RAc",    "PLoad", "Time"};

// Opens the port as the host does: non-blocking, exclusive by TIOCEXCL and flock.
int openLikeHost(const std::string& path) {
    // O_NONBLOCK makes a read of an empty port return at once, which pump relies on to end its
    // loop; O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // TIOCEXCL makes later opens fail for processes without privileges, while flock also refuses a
    // second holder that runs as root but asks for the lock. If either fails, the descriptor is
    // closed so that a refused open leaves nothing behind.
    if (ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True also when poll reports a hang-up or an error, so it means that a read will not block, not
// that there are bytes. A timeout and a failed poll both give false.
bool waitReadable(int fd, int timeoutMs) {
    pollfd wait{fd, POLLIN, 0};
    return poll(&wait, 1, timeoutMs) > 0;
}

// The raw value of a "Name=<raw>" line; fails the test for any other line.
int32_t rawOf(const std::string& line, const std::string& name) {
    int32_t raw = 0;
    EXPECT_EQ(line.rfind(name + "=", 0), 0u) << line;
    // The size check comes first because substr throws when its start lies beyond the end. For
    // "ISet=25" and "ISet" the part from index 5, "25", is parsed; a bare "ISet" stops at the size
    // check.
    EXPECT_TRUE(line.size() > name.size() && parseWholeInteger(line.substr(name.size() + 1), raw))
        << line;
    return raw;
}

// Joins a simulator on a fake clock to a host port that is real. The simulator acts when service
// is called, so a test decides what happens at which fake time, but bytes still need real time to
// cross; the helpers below keep the two kinds of waiting apart.
class SimulatorTest : public ::testing::Test {
protected:
    InstrumentSimulator Simulator;
    // The fake time in ms handed to service. Sending, asking and waiting leave it unchanged, so a
    // test moves it on purpose, through advance or by adding to it directly.
    uint32_t NowMs = 1000;
    // -1 means that no port is open. A test that closes the port itself must set this back to -1,
    // or TearDown would close the same number again, which may by then belong to another
    // descriptor.
    int Port = -1;
    // Bytes read from the port that do not yet form a complete line.
    std::string Received;

    void SetUp() override {
        ASSERT_TRUE(Simulator.open());
        Simulator.service(NowMs);
        Port = openLikeHost(Simulator.slavePath());
        ASSERT_GE(Port, 0);
    }

    void TearDown() override {
        if (Port >= 0)
            close(Port);
    }

    void send(const std::string& text) {
        // The port is non-blocking, so a full buffer would show as a short or failed write; the
        // check turns that into a failure here rather than a puzzling missing answer later. ASSERT
        // leaves this helper only, and the calling test goes on.
        ASSERT_EQ(write(Port, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    void pump() {
        char buffer[4096];
        ssize_t count = 0;
        // Ends when read gives 0 or less. An empty port (-1 with EAGAIN) and a hung-up one look
        // the same here, so a lost port shows up as a condition that is not met in time, not as an
        // error from pump.
        while ((count = read(Port, buffer, sizeof buffer)) > 0)
            Received.append(buffer, count);
    }

    // Counts carriage returns, so a line ended by CR and LF still counts once and an unfinished
    // line does not count.
    size_t completeLines() const { return std::count(Received.begin(), Received.end(), '\r'); }

    // Services the simulator at the present fake time until the condition holds; the bytes in
    // between cross the pseudo-terminal in real time, so that wait is bounded.
    template <typename Condition>
    bool serviceUntil(Condition done) {
        // The deadline is on the real clock because the fake one stands still in this loop;
        // measured by NowMs it would never be reached.
        const Clock::time_point deadline = Clock::now() + kWaitLimit;
        while (true) {
            // Service, read, then test: the condition is checked at least once on fresh data, even
            // if the deadline has already passed.
            Simulator.service(NowMs);
            pump();
            if (done())
                return true;
            if (Clock::now() > deadline)
                return false;
            // The result does not matter: with or without new bytes the next round must service
            // the simulator, which may not have received the host's text yet.
            waitReadable(Port, kPollSliceMs);
        }
    }

    // Takes complete lines from Received, up to and including the first that starts with
    // prefix.
    std::vector<std::string> linesUntil(const std::string& prefix) {
        // Lives outside the lambda because serviceUntil calls the lambda many times; lines taken
        // in earlier rounds are kept while the wanted one is still on its way.
        std::vector<std::string> lines;
        const bool found = serviceUntil([&] {
            size_t end = 0;
            while ((end = Received.find('\r')) != std::string::npos) {
                lines.push_back(Received.substr(0, end));
                // Removes the line with its CR. Text behind the match stays for the next call:
                // with "Time=0\rISet=25\rVAc=1\r" and the prefix "ISet=", two lines are returned
                // and "VAc=1\r" remains.
                Received.erase(0, end + 1);
                if (lines.back().rfind(prefix, 0) == 0)
                    return true;
            }
            return false;
        });
        EXPECT_TRUE(found) << "no line starting with " << prefix;
        return lines;
    }

    // The one line that answers the command.
    std::string ask(const std::string& command, const std::string& answerPrefix) {
        send(command + "\r");
        const std::vector<std::string> lines = linesUntil(answerPrefix);
        // One line exactly: a stray line ahead of the answer, such as a stream line or an error,
        // fails the test instead of being skipped. Streams must therefore be over or drained
        // before this is used.
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? std::string() : lines.back();
    }

    // For example, query("ISet") sends "ISet?" and turns the answer "ISet=25" into 25.
    int32_t query(const std::string& name) { return rawOf(ask(name + "?", name + "="), name); }

    void writeVariable(const std::string& name, int32_t raw) {
        const std::string text = name + "=" + std::to_string(raw);
        // A write is answered by an echo of the same text, so waiting for it also guarantees that
        // the value has been taken in before the test goes on.
        EXPECT_EQ(ask(text, name + "="), text);
    }

    // Waits until the simulator has taken in count lines in all.
    void awaitConsumed(uint32_t count) {
        // The count runs over the simulator's whole life, not from this call, so callers add up
        // the lines sent before, including those of query and writeVariable. It also works for
        // lines that get no answer.
        ASSERT_TRUE(serviceUntil([&] { return Simulator.linesReceived() >= count; }));
    }

    // Moves the fake clock on in 10 ms steps, servicing and reading at each.
    void advance(uint32_t ms) {
        // The last step is shortened to land exactly on the target: 777 ms are 77 steps of 10 and
        // one of 7. Reading at each step keeps a long stream from filling the pseudo-terminal's
        // buffer, and a call with 0 does nothing.
        for (uint32_t done = 0; done < ms; done += kStepMs) {
            NowMs += std::min(kStepMs, ms - done);
            Simulator.service(NowMs);
            pump();
        }
    }
};

// ---- Parsing -----------------------------------------------------------------------------

struct CommandCase {
    const char* Line;
    CommandKind Kind;
    // Empty for the kinds that name no variable; the test then expects index -1 and does not look
    // the name up.
    const char* Name;
    int32_t Raw;
};

// GoogleTest prints parameters with this operator, so a failing case shows its command text
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CommandCase& c) {
    return out << '"' << c.Line << '"';
}

class CommandParsing : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandParsing, GivesKindVariableAndValue) {
    const CommandCase& c = GetParam();
    const InstrumentCommand command = parseCommand(c.Line);
    EXPECT_EQ(command.Kind, c.Kind);
    const bool namesVariable = c.Kind == CommandKind::Query || c.Kind == CommandKind::Write;
    EXPECT_EQ(command.Index, namesVariable ? variableIndex(c.Name) : -1);
    EXPECT_EQ(command.Raw, c.Raw);
}

// The numeric cases sit at the edges of int32_t: -2147483648 is accepted, while 2147483648, one
// above the maximum, makes the whole line unknown rather than being wrapped or clamped. Names must
// match in case and leave no space before the question mark.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandParsing,
    ::testing::Values(CommandCase{"ISet?", CommandKind::Query, "ISet", 0},
                      CommandCase{"LoopQueryTime?", CommandKind::Query, "LoopQueryTime", 0},
                      CommandCase{"ISet=250", CommandKind::Write, "ISet", 250},
                      CommandCase{"ISet=-7", CommandKind::Write, "ISet", -7},
                      CommandCase{"HVSet=-2147483648", CommandKind::Write, "HVSet", INT32_MIN},
                      CommandCase{"MeasData?", CommandKind::MeasurementRequest, "", 0},
                      CommandCase{"", CommandKind::Empty, "", 0},
                      CommandCase{"ISet", CommandKind::Unknown, "", 0},
                      CommandCase{"ISet=", CommandKind::Unknown, "", 0},
                      CommandCase{"ISet=12x", CommandKind::Unknown, "", 0},
                      CommandCase{"ISet=2147483648", CommandKind::Unknown, "", 0},
                      CommandCase{"iset?", CommandKind::Unknown, "", 0},
                      CommandCase{"ISet ?", CommandKind::Unknown, "", 0},
                      CommandCase{"MeasData", CommandKind::Unknown, "", 0}));

TEST(SimulatorOptionsTest, ReadsEveryOption) {
    const char* argv[] = {"quorinmet-sim",
                          "--port",
                          "7",
                          "--dir",
                          "/tmp/x",
                          "--seed",
                          "42",
                          "--duration",
                          "1.5",
                          "--silent",
                          "--drop-rate",
                          "0.25",
                          "--garbage-rate",
                          "0.5",
                          "--long-line-rate",
                          "1",
                          "--long-line-length",
                          "1200",
                          "--crlf",
                          "--unplug-after",
                          "2.5",
                          "--reopen-after",
                          "0.75",
                          "--silent-after",
                          "3",
                          "--silent-for",
                          "1.5",
                          "--flood",
                          "--trace",
                          "/tmp/wire.trace",
                          "--heater-resistance",
                          "50.5",
                          "--heater-alpha",
                          "0.0035",
                          "--thermal-resistance",
                          "80",
                          "--time-constant",
                          "1.5",
                          "--noise",
                          "0"};
    SimulatorOptions options;
    std::string error;
    ASSERT_TRUE(parseSimulatorOptions(static_cast<int>(std::size(argv)), argv, options, error))
        << error;
    EXPECT_EQ(options.PortNo, 7);
    EXPECT_EQ(options.Folder, "/tmp/x");
    EXPECT_EQ(options.Seed, 42u);
    // Durations are given in seconds, with fractions, and stored in whole milliseconds: "1.5"
    // becomes 1500 and "0.75" becomes 750.
    EXPECT_EQ(options.DurationMs, 1500u);
    EXPECT_TRUE(options.Faults.Silent);
    // Doubles are compared exactly on purpose: the parser must give the same value as the compiler
    // does for the same digits.
    EXPECT_EQ(options.Faults.DropRate, 0.25);
    EXPECT_EQ(options.Faults.GarbageRate, 0.5);
    EXPECT_EQ(options.Faults.LongLineRate, 1.0);
    EXPECT_EQ(options.Faults.LongLineLength, 1200u);
    EXPECT_TRUE(options.Faults.CrLf);
    EXPECT_EQ(options.Faults.UnplugAfterMs, 2500u);
    EXPECT_EQ(options.Faults.ReopenAfterMs, 750u);
    EXPECT_EQ(options.Faults.SilentAfterMs, 3000u);
    EXPECT_EQ(options.Faults.SilentForMs, 1500u);
    EXPECT_TRUE(options.Flood);
    EXPECT_EQ(options.TracePath, "/tmp/wire.trace");
    EXPECT_EQ(options.Heater.ResistanceAmbientOhm, 50.5);
    EXPECT_EQ(options.Heater.AlphaPerK, 0.0035);
    EXPECT_EQ(options.Heater.ThermalResistanceKPerW, 80.0);
    EXPECT_EQ(options.Heater.TimeConstantS, 1.5);
    EXPECT_EQ(options.NoiseScale, 0.0);
}

class BadOptions : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(BadOptions, AreRefusedWithAMessage) {
    // The parser expects the usual argv layout with the program name first, so each case is placed
    // behind one.
    std::vector<const char*> argv = {"quorinmet-sim"};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    SimulatorOptions options;
    std::string error;
    EXPECT_FALSE(parseSimulatorOptions(static_cast<int>(argv.size()), argv.data(), options, error));
    EXPECT_FALSE(error.empty());
}

// Besides malformed numbers the cases cover an unknown option, a missing or empty value, values
// out of range, and "--silent-after", whose value is well formed but which is refused when it
// stands alone. A duration of 1e9 seconds would be 10^12 ms.
INSTANTIATE_TEST_SUITE_P(Arguments, BadOptions,
                         ::testing::Values(std::vector<const char*>{"--bogus"},
                                           std::vector<const char*>{"--port"},
                                           std::vector<const char*>{"--trace"},
                                           std::vector<const char*>{"--trace", ""},
                                           std::vector<const char*>{"--port", "0"},
                                           std::vector<const char*>{"--port", "2x"},
                                           std::vector<const char*>{"--drop-rate", "1.5"},
                                           std::vector<const char*>{"--time-constant", "0"},
                                           std::vector<const char*>{"--heater-resistance", "-1"},
                                           std::vector<const char*>{"--noise", "nan"},
                                           std::vector<const char*>{"--garbage-rate", "-0.1"},
                                           std::vector<const char*>{"--unplug-after", "abc"},
                                           std::vector<const char*>{"--duration", "0x10"},
                                           std::vector<const char*>{"--silent-for", " 1"},
                                           std::vector<const char*>{"--silent-for", "-1"},
                                           std::vector<const char*>{"--silent-for", "1e9"},
                                           std::vector<const char*>{"--silent-after", "2"},
                                           std::vector<const char*>{"--dir", ""}));

// ---- Protocol ----------------------------------------------------------------------------

struct StoredValue {
    const char* Name;
    int32_t Raw;
};

std::ostream& operator<<(std::ostream& out, const StoredValue& v) {
    return out << v.Name << "=" << v.Raw;
}

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base next to the one from SimulatorTest.
class SimulatorQueryTest : public SimulatorTest,
                           public ::testing::WithParamInterface<StoredValue> {};

TEST_P(SimulatorQueryTest, AnswersTheRawValueOfTheDefaultTable) {
    EXPECT_EQ(query(GetParam().Name), GetParam().Raw);
}

INSTANTIATE_TEST_SUITE_P(Defaults, SimulatorQueryTest,
                         ::testing::Values(StoredValue{"HVConEna", 1}, StoredValue{"ISet", 25},
                                           StoredValue{"GenFreq", 25}, StoredValue{"DemodBW", 350},
                                           StoredValue{"ISetMax", 10000},
                                           StoredValue{"LoopQuery", 0},
                                           StoredValue{"LoopQueryTime", 0}));

class SimulatorWriteTest : public SimulatorTest,
                           public ::testing::WithParamInterface<StoredValue> {};

TEST_P(SimulatorWriteTest, IsEchoedAndThenAnsweredByQueries) {
    writeVariable(GetParam().Name, GetParam().Raw);
    // The query after the echo shows that the value was stored; an instrument that merely repeated
    // the text would pass the line above.
    EXPECT_EQ(query(GetParam().Name), GetParam().Raw);
}

// Negative, zero and largest values must come back as written: the simulator stores what it is
// told and does not clamp.
INSTANTIATE_TEST_SUITE_P(Values, SimulatorWriteTest,
                         ::testing::Values(StoredValue{"ISet", 1234}, StoredValue{"IAcSet", -5},
                                           StoredValue{"LoopQueryTime", 10000},
                                           StoredValue{"GenFreq", 0},
                                           StoredValue{"DeltaISet", INT32_MAX}));

TEST_F(SimulatorTest, AnswersWhatItDoesNotUnderstandWithAnErrorLineNamingNoVariable) {
    for (const char* line : {"Foo?", "ISet=abc", "ISet=99999999999", "iset?", "MeasData"}) {
        EXPECT_EQ(ask(line, "ERR"), "ERR") << line;
    }
    // The line is too long to be a command yet ends in a valid one. Exactly one ERR must come
    // back, so its tail must not be taken as a query of its own.
    EXPECT_EQ(ask(std::string(300, 'A') + "ISet?", "ERR"), "ERR");
    for (const DefaultVariableRow& row : DefaultVariableTable) {
        // Searches for each variable name inside "ERR", so a host that looks for known names
        // anywhere in a line cannot take an error for a value.
        EXPECT_EQ(std::string("ERR").find(row.VarName), std::string::npos);
    }
}

TEST_F(SimulatorTest, SlaveIsRawBeforeAnyHostSetsIt) {
    termios settings{};
    // openLikeHost changes no terminal settings, so what is read here is what the simulator itself
    // put in place.
    ASSERT_EQ(tcgetattr(Port, &settings), 0);
    // With ECHO on, the terminal would send the simulator's own answers back to it as if the host
    // had typed them; with ICANON on, the host would get nothing until a line feed arrived.
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // ICRNL would turn the CR that ends each answer into a line feed, and IXON would swallow the
    // XON and XOFF bytes.
    EXPECT_EQ(settings.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

TEST_F(SimulatorTest, IgnoresLineFeedsAndEmptyLines) {
    // Line feeds are dropped wherever they stand, so "Gen\nFreq?" reads as GenFreq?, and the empty
    // line between the two queries brings no ERR. The ask at the end would fail on any late extra
    // line.
    send("ISet?\r\n\r\nGen\nFreq?\r\n");
    const std::vector<std::string> lines = linesUntil("GenFreq=");
    EXPECT_EQ(lines, (std::vector<std::string>{"ISet=25", "GenFreq=25"}));
    EXPECT_EQ(ask("HVConEna?", "HVConEna="), "HVConEna=1");
}

// ---- Heater ------------------------------------------------------------------------------

TEST_F(SimulatorTest, ResistanceRisesWithTheTimeConstantAndSettles) {
    const HeaterParameters& p = Simulator.Heater.Parameters;
    // Without AC excitation the DC current alone heats the element, as the formula below assumes.
    // ISet counts in 0.1 mA, so 500 is the 0.05 A used there.
    writeVariable("IAcSet", 0);
    writeVariable("ISet", 500);
    const double currentA = 0.05;
    // Constant current: dT/dt = (Rth I^2 R0 (1 + alpha dT) - dT) / tau, a first-order lag with
    // a time constant stretched by the resistance's own rise.
    const double feedback =
        p.ThermalResistanceKPerW * currentA * currentA * p.ResistanceAmbientOhm * p.AlphaPerK;
    // Valid while feedback is below 1; beyond that the temperature would run away. With 80 K/W,
    // 0.05 A, 50.5 ohm and 0.0035 per K, feedback is 80 x 0.0025 x 50.5 x 0.0035 = 0.035, and the
    // time constant grows by about 3.7 percent.
    const double tauMs = p.TimeConstantS * 1000.0 / (1.0 - feedback);
    const double finalRiseOhm = p.ResistanceAmbientOhm * p.AlphaPerK * p.ThermalResistanceKPerW *
                                currentA * currentA * p.ResistanceAmbientOhm / (1.0 - feedback);
    // Asks the simulator anew at each call, so the result belongs to the present fake time. RDc is
    // in milliohms.
    const auto rise = [&] { return query("RDc") / 1000.0 - p.ResistanceAmbientOhm; };

    // The clock has not moved since the current was set, so the element must still be at its
    // ambient resistance.
    EXPECT_NEAR(rise(), 0.0, 0.02);
    advance(static_cast<uint32_t>(std::lround(tauMs)));
    // After one time constant a first-order lag has covered 1 - 1/e, about 63 percent, of its way.
    EXPECT_NEAR(rise() / finalRiseOhm, 1.0 - std::exp(-1.0), 0.01);
    // Makes ten time constants in all; what is then left of the rise, e^-10, is under 0.01 percent
    // and far within the tolerance.
    advance(static_cast<uint32_t>(std::lround(9 * tauMs)));
    const double settled = rise();
    EXPECT_NEAR(settled / finalRiseOhm, 1.0, 0.01);
    advance(static_cast<uint32_t>(std::lround(2 * tauMs)));
    EXPECT_NEAR(rise(), settled, 0.02);

    // Thermal balance: the temperature rise read from the resistance is Rth times the power.
    const double temperatureRiseK = settled / p.ResistanceAmbientOhm / p.AlphaPerK;
    EXPECT_NEAR(temperatureRiseK, p.ThermalResistanceKPerW * query("PLoad") / 1000.0, 0.2);
}

class SimulatorCurrentTest : public SimulatorTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SimulatorCurrentTest, VSenseIsISenseTimesResistanceWithinNoise) {
    const int32_t iSetRaw = GetParam();
    writeVariable("ISet", iSetRaw);
    advance(5000);
    // Raw units are 0.1 mA, mV and milliohms. Rounding the current to 0.1 mA hides up to 0.05 mA,
    // which across 100 ohm is 5 mV, so the tolerance on the voltage below has to grow with the
    // resistance.
    const double iSenseMa = query("ISense") / 10.0;
    const double vSenseV = query("VSense") / 1000.0;
    const double rDcOhm = query("RDc") / 1000.0;
    EXPECT_NEAR(iSenseMa, iSetRaw / 10.0, 0.1);
    // ISense carries 0.1 mA steps; the noise is far below that.
    EXPECT_NEAR(vSenseV, iSenseMa / 1000.0 * rDcOhm, 0.06e-3 * rDcOhm + 0.002);
    EXPECT_GT(rDcOhm, Simulator.Heater.Parameters.ResistanceAmbientOhm - 0.1);
}

INSTANTIATE_TEST_SUITE_P(SetPoints, SimulatorCurrentTest, ::testing::Values(25, 500, 1000, 1500));

TEST_F(SimulatorTest, ReadBacksOfTheDriverAgreeWithEachOther) {
    writeVariable("ISet", 1000);
    advance(3000);
    // The fake clock stands still during the queries that follow, so all the readings describe the
    // same instant and can be compared although they are asked for one by one.
    const double vSenseV = query("VSense") / 1000.0;
    const double iSenseMa = query("ISense") / 10.0;
    const double hvSetV = query("HVSet") / 1000.0;
    const double vSatV = query("VSat") / 1000.0;
    // Automatic supply control: the headroom above the peak of DC and AC excitation.
    const double acPeakV = query("IAc") / 100.0 / 1000.0 * query("RDc") / 1000.0;
    EXPECT_NEAR(hvSetV, vSenseV + acPeakV + Simulator.Heater.Parameters.HeadroomV, 0.01);
    EXPECT_NEAR(vSatV, hvSetV - vSenseV, 0.005);
    // Volts times milliamperes give milliwatts, the raw unit of PLoad and PSat, so no scaling is
    // needed.
    EXPECT_NEAR(query("PLoad"), vSenseV * iSenseMa, 2.0);
    EXPECT_NEAR(query("PSat"), vSatV * iSenseMa, 2.0);
    EXPECT_GT(query("VFB2"), 0);
    // With the demodulator on the generator's frequency, RAc reads the same resistance as RDc.
    EXPECT_NEAR(query("IAc") / 100.0, 2.5, 0.02);
    EXPECT_NEAR(query("RAc") / 1000.0, query("RDc") / 1000.0, 0.5);
    // Moves the demodulator away from the generator, which stays at its default of 25; no signal
    // is found there and RAc reads 0.
    writeVariable("DemodFreq", 80);
    EXPECT_EQ(query("RAc"), 0);
}

struct ComplianceCase {
    // 1 leaves the supply to the automatic control, 0 makes HVSet the supply voltage.
    int32_t HVConEna;
    // Written only while automatic supply control is off.
    int32_t HVSetRaw;
    // The largest voltage expected across the element itself, in volts, not the supply voltage.
    double ComplianceV;
};

std::ostream& operator<<(std::ostream& out, const ComplianceCase& c) {
    return out << "HVConEna=" << c.HVConEna << " HVSet=" << c.HVSetRaw;
}

class SimulatorComplianceTest : public SimulatorTest,
                                public ::testing::WithParamInterface<ComplianceCase> {};

TEST_P(SimulatorComplianceTest, LimitsTheCurrentToWhatTheSupplyCanDrive) {
    const ComplianceCase& c = GetParam();
    const double ambientOhm = Simulator.Heater.Parameters.ResistanceAmbientOhm;
    writeVariable("HVConEna", c.HVConEna);
    if (c.HVConEna == 0)
        writeVariable("HVSet", c.HVSetRaw);
    // Asks for 1000 mA, more than the supply can drive, so the current is expected to be the
    // compliance voltage over the resistance: 26 V across 50 ohm, for instance, would allow 520
    // mA.
    writeVariable("ISet", 10000);
    // Read before the clock moves, so the ambient resistance still applies; the check after the 30
    // s of heating is against this same cold value.
    EXPECT_NEAR(query("ISense") / 10.0, c.ComplianceV / ambientOhm * 1000.0, 0.2);
    EXPECT_NEAR(query("VSense") / 1000.0, c.ComplianceV, 0.005);
    advance(30000);
    // Heated, the element takes even less current at the same voltage.
    const double heatedMa = query("ISense") / 10.0;
    EXPECT_LT(heatedMa, c.ComplianceV / ambientOhm * 1000.0 - 5.0);
    EXPECT_NEAR(query("VSense") / 1000.0, c.ComplianceV, 0.005);
    EXPECT_GT(query("RDc") / 1000.0, ambientOhm + 5.0);
}

// Set by hand to 12 V, the supply leaves 11 V for the element; under automatic control the limit
// is 26 V.
INSTANTIATE_TEST_SUITE_P(Supplies, SimulatorComplianceTest,
                         ::testing::Values(ComplianceCase{1, 0, 26.0},
                                           ComplianceCase{0, 12000, 11.0}));

// ---- Measurement data --------------------------------------------------------------------

TEST_F(SimulatorTest, MeasDataStreamsBlocksOfTheTransientVariablesForLoopQueryTime) {
    constexpr uint32_t kDurationMs = 2000;
    writeVariable("LoopQueryTime", kDurationMs);
    writeVariable("ISet", 1000);
    send("MeasData?\r");
    // Three lines: the two writes and the request. The clock may move only after the request is
    // in, or the stream would start late and its block times would not match the steps.
    awaitConsumed(3);
    // Runs one second past the end of the stream, so that blocks sent after LoopQueryTime would
    // show up in the line count.
    advance(kDurationMs + 1000);
    // Whatever the stream sent comes before the answer to a later query.
    send("HVConEna?\r");
    std::vector<std::string> lines = linesUntil("HVConEna=");
    ASSERT_FALSE(lines.empty());
    lines.pop_back();

    // 2000 ms at one block every 50 ms are 40 blocks, and 8 lines each make 320 lines. The first
    // block is at 0 ms, so the last one is at 1950 and not at 2000.
    const size_t blocks = kDurationMs / kStreamBlockIntervalMs;
    ASSERT_EQ(lines.size(), blocks * kTransientNames.size());
    std::vector<int32_t> blockTimes;
    size_t streamBytes = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& name = kTransientNames[i % kTransientNames.size()];
        const int32_t raw = rawOf(lines[i], name);
        if (name == "Time")
            blockTimes.push_back(raw);
        streamBytes += lines[i].size() + 1;
    }
    // Time counts ms since the request, one block every 50 ms from the request on.
    for (size_t k = 0; k < blockTimes.size(); ++k) {
        EXPECT_EQ(blockTimes[k], static_cast<int32_t>(k * kStreamBlockIntervalMs));
    }
    // Every second of the stream carries far more than the 8 lines a MEAS DATA step needs,
    // and the stream fits the 115200-baud line.
    for (uint32_t start = 0; start + 1000 <= kDurationMs; start += kStreamBlockIntervalMs) {
        // Counts the blocks of one full second beginning at start; each block stands for 8 lines.
        const auto inWindow = std::count_if(blockTimes.begin(), blockTimes.end(), [&](int32_t t) {
            return t >= static_cast<int32_t>(start) && t < static_cast<int32_t>(start + 1000);
        });
        EXPECT_GE(inWindow * kTransientNames.size(), 8u);
    }
    // At 115200 baud a byte takes 10 bits with its start and stop bits, hence 11520 bytes per
    // second; the stream may use less than half of that.
    EXPECT_LT(streamBytes * 1000.0 / kDurationMs, 11520.0 / 2);
    // The stream shows the heater warming after the step.
    EXPECT_GT(rawOf(lines[lines.size() - 4], "RDc") - rawOf(lines[4], "RDc"), 5000);
}

class SimulatorTimeTest : public SimulatorTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SimulatorTimeTest, CountsMillisecondsSinceTheLastRequest) {
    // Moves the clock before the request, so a Time counted from the opening of the port would be
    // off by 777.
    advance(777);
    send("MeasData?\r");
    // Takes the whole block that answers the request. LoopQueryTime is still 0 here, so this
    // single block is all that comes, and the later query finds its answer alone on the line.
    linesUntil("Time=");
    advance(GetParam());
    EXPECT_EQ(query("Time"), static_cast<int32_t>(GetParam()));
    send("MeasData?\r");
    EXPECT_EQ(rawOf(linesUntil("Time=").back(), "Time"), 0);
}

INSTANTIATE_TEST_SUITE_P(Delays, SimulatorTimeTest, ::testing::Values(0u, 1234u, 60000u));

// ---- Measurement hooks -------------------------------------------------------------------

TEST_F(SimulatorTest, FloodFillsTheLineAtItsByteRateFromTheHostsFirstLine) {
    const std::vector<std::string> readBacks = {"HVSet", "ISense", "VSense", "VSat", "VSGnd",
                                                "VFB2",  "IAc",    "VAc",    "RDc",  "RAc",
                                                "PLoad", "PSat",   "Time"};
    Simulator.Flood = true;
    advance(500);
    EXPECT_TRUE(Received.empty()) << "flooded before the host spoke";
    // The first host line starts the flood, but the flood is paid for in fake time, which has not
    // moved yet; therefore the answer must arrive alone.
    send("ISet?\r");
    EXPECT_EQ(linesUntil("ISet=").size(), 1u);
    EXPECT_TRUE(Received.empty());

    advance(1000);
    // The simulator has sent its bytes by now, but the last of them may still be crossing the
    // pseudo-terminal.
    ASSERT_TRUE(serviceUntil([&] { return Received.size() >= kLineBytesPerSecond; }));
    // The flood stops at the line's byte rate; only the line that crosses it goes beyond.
    EXPECT_LT(Received.size(), kLineBytesPerSecond + std::string("HVSet=12345\r").size());
    size_t start = 0;
    std::vector<std::string> names;
    // Walks through the text without removing lines. After the last CR, start equals the size of
    // the text, which the check below uses to show that no partial line is left.
    for (size_t end = 0; (end = Received.find('\r', start)) != std::string::npos; start = end + 1) {
        const std::string line = Received.substr(start, end - start);
        const std::string name = line.substr(0, line.find('='));
        EXPECT_NE(std::find(readBacks.begin(), readBacks.end(), name), readBacks.end()) << line;
        rawOf(line, name);
        names.push_back(name);
    }
    EXPECT_EQ(start, Received.size()) << "a line was cut";
    EXPECT_GT(names.size(), 1000u);
    // The flood goes round the 13 read-backs in a fixed order, beginning with the first.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 13), readBacks);
}

TEST_F(SimulatorTest, TraceStampsEachHostLineWithTheTimeOfItsFirstByte) {
    std::vector<std::pair<std::string, uint64_t>> traced;
    // The callback holds a reference to a local variable, so the simulator must not be serviced
    // after this test's body has ended.
    Simulator.OnHostLine = [&](const std::string& line, uint64_t firstByteUs) {
        traced.emplace_back(line, firstByteUs);
    };
    // The stamps come from the real monotonic clock, not from NowMs, so real times taken around
    // each step are used as bounds.
    const uint64_t beforeUs = platform::monotonicMicroseconds();
    send("IS");
    // Waits on the simulator's side until "IS" has arrived, so that the next service call surely
    // reads the start of the line and stamps it before betweenUs is taken.
    ASSERT_TRUE(waitReadable(Simulator.pollDescriptor(), kWaitLimit.count()));
    Simulator.service(NowMs);
    const uint64_t betweenUs = platform::monotonicMicroseconds();
    // Finishes the first line and brings the whole second one. The first must keep its old stamp,
    // while the second, whose first byte is sent only now, must get a later one.
    send("et?\rHVSet=5\r");
    awaitConsumed(2);
    const uint64_t afterUs = platform::monotonicMicroseconds();

    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0].first, "ISet?");
    EXPECT_EQ(traced[1].first, "HVSet=5");
    EXPECT_GE(traced[0].second, beforeUs);
    EXPECT_LE(traced[0].second, betweenUs) << "stamped at the end of the line, not its start";
    EXPECT_GE(traced[1].second, betweenUs);
    EXPECT_LE(traced[1].second, afterUs);
}

// ---- Faults ------------------------------------------------------------------------------

TEST_F(SimulatorTest, SilentAnswersNothingButStillObeys) {
    writeVariable("LoopQueryTime", 500);
    Simulator.Faults.Silent = true;
    send("ISet=777\rISet?\rFoo?\rMeasData?\r");
    // Five lines: the write above and the four sent here. Since none of the four is answered, the
    // count is the only sign that they were taken in.
    awaitConsumed(5);
    // Lets the 500 ms stream run out while the simulator is silent, so none of it is left to
    // appear afterwards.
    advance(1000);
    Simulator.Faults.Silent = false;
    send("ISet?\r");
    // A single line shows both points: the answers withheld were dropped, not queued, and the
    // silent write took effect.
    EXPECT_EQ(linesUntil("ISet="), std::vector<std::string>{"ISet=777"});
}

// The instrument hangs for a while mid-run and comes back: a measurement stream stops for the
// period and goes on after it; what the host sent meanwhile took effect unanswered.
TEST_F(SimulatorTest, SilentPeriodStopsTheLinesOnceForItsTimeThenTheyComeBack) {
    constexpr uint32_t kAfterMs = 2000;
    constexpr uint32_t kForMs = 3000;
    Simulator.Faults.SilentAfterMs = kAfterMs;
    Simulator.Faults.SilentForMs = kForMs;
    advance(5000);  // the period counts from the host's first line, not from the open
    // This is the host's first line and starts the count of the silent period. The stream is
    // requested at the same fake time, so block times and the period share one origin.
    writeVariable("LoopQueryTime", 20000);
    send("MeasData?\r");
    awaitConsumed(2);

    // The block times (ms since the request) of the stream lines that come before the answer
    // to a query of name; every line before that answer belongs to the stream.
    const auto blockTimesBefore = [this](const std::string& name) {
        send(name + "?\r");
        std::vector<std::string> lines = linesUntil(name + "=");
        std::vector<int32_t> times;
        // Leaves out the last line, which is the answer to the query. Writing i + 1 < size also
        // copes with an empty list, where size - 1 would wrap around.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string line = lines[i];
            const std::string lineName = line.substr(0, line.find('='));
            EXPECT_NE(std::find(kTransientNames.begin(), kTransientNames.end(), lineName),
                      kTransientNames.end())
                << line;
            if (lineName == "Time")
                times.push_back(rawOf(line, "Time"));
        }
        return times;
    };
    // Stops at 1990 ms, one step before the silence; the newest block is then that of 1950 ms.
    advance(kAfterMs - kStepMs);
    const std::vector<int32_t> before = blockTimesBefore("GenFreq");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), static_cast<int32_t>(kAfterMs - kStreamBlockIntervalMs));

    advance(kStepMs);
    send("ISet=777\rISet?\rFoo?\r");
    // Six lines in all: two at the start, the GenFreq query, and the three just sent.
    awaitConsumed(6);
    // Ends at 5000 ms. The silence covers the blocks from 2000 to 4950, so the next block seen is
    // that of 5000.
    advance(kForMs);
    const std::vector<int32_t> after = blockTimesBefore("DemodFreq");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), static_cast<int32_t>(kAfterMs + kForMs))
        << "no block of the silent period, and the first one at its end";
    EXPECT_EQ(query("ISet"), 777);

    // Once: the stream goes on without a gap.
    constexpr uint32_t kLaterMs = 2 * (kAfterMs + kForMs);
    // Goes on to 15000 ms, still within the 20000 ms of the stream. The block at 5000 was taken
    // above, so those from 5050 to 15000 remain, 10000 / 50 = 200 of them; a second silence would
    // leave a hole in the count.
    advance(kLaterMs);
    const std::vector<int32_t> later = blockTimesBefore("GenFreq");
    EXPECT_EQ(later.size(), kLaterMs / kStreamBlockIntervalMs);
    EXPECT_EQ(later.back(), static_cast<int32_t>(kAfterMs + kForMs + kLaterMs));
}

TEST_F(SimulatorTest, CrLfEndsEveryLineWithCrAndLf) {
    Simulator.Faults.CrLf = true;
    send("ISet?\rGenFreq?\r");
    // Waits for the second LF rather than the CR before it, as the two bytes may arrive in
    // separate reads.
    ASSERT_TRUE(
        serviceUntil([&] { return std::count(Received.begin(), Received.end(), '\n') == 2; }));
    EXPECT_EQ(Received, "ISet=25\r\nGenFreq=25\r\n");
}

TEST_F(SimulatorTest, GarbageMixesRandomBytesWithNulIntoLinesWithoutSplittingThem) {
    constexpr int kLines = 200;
    Simulator.Faults.GarbageRate = 0.5;
    std::string queries;
    for (int i = 0; i < kLines; ++i)
        queries += "HVConEna?\r";
    send(queries);
    // Equality also checks the garbage: a random CR would split a line and push the count past
    // 200.
    ASSERT_TRUE(serviceUntil([&] { return completeLines() == kLines; }));
    int corrupted = 0;
    size_t start = 0;
    for (int i = 0; i < kLines; ++i) {
        const size_t end = Received.find('\r', start);
        const std::string line = Received.substr(start, end - start);
        start = end + 1;
        if (line == "HVConEna=1")
            continue;
        ++corrupted;
        // The untouched answer has 10 characters, so a corrupted line carries between 1 and 8
        // extra bytes.
        EXPECT_GT(line.size(), 10u);
        EXPECT_LE(line.size(), 18u);
    }
    // About 100 of the 200 lines should be hit, with a standard deviation near 7, so the limits of
    // 50 and 150 leave ample room for any seed.
    EXPECT_GT(corrupted, kLines / 4);
    EXPECT_LT(corrupted, kLines * 3 / 4);
    EXPECT_NE(Received.find('\0'), std::string::npos);
}

TEST_F(SimulatorTest, DropRateLosesAboutThatShareOfTheLines) {
    constexpr int kLines = 200;
    Simulator.Faults.DropRate = 0.5;
    std::string queries;
    for (int i = 0; i < kLines; ++i)
        queries += "HVConEna?\r";
    send(queries);
    // All the queries must be handled before the drop rate goes back to 0; a query handled later
    // would surely be answered and spoil the share.
    awaitConsumed(kLines);
    Simulator.Faults.DropRate = 0;
    send("ISet?\r");
    const std::vector<std::string> lines = linesUntil("ISet=");
    const auto answered = std::count(lines.begin(), lines.end(), "HVConEna=1");
    // Apart from the closing ISet answer, each line received must be an intact reply: a line is
    // lost whole or arrives whole.
    EXPECT_EQ(answered, static_cast<long>(lines.size()) - 1);
    EXPECT_GT(answered, kLines / 4);
    EXPECT_LT(answered, kLines * 3 / 4);
}

TEST_F(SimulatorTest, LongLinesOfThreeThousandCharactersCarryNoValue) {
    Simulator.Faults.LongLineRate = 1.0;
    send("ISet?\r");
    const std::vector<std::string> lines = linesUntil("ISet=");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 3000u);
    // Without an equals sign or a space the long line cannot be read as a name with a value, and
    // the true answer still follows it.
    EXPECT_EQ(lines[0].find_first_of("= "), std::string::npos);
    EXPECT_EQ(lines[1], "ISet=25");
}

TEST_F(SimulatorTest, UnplugRemovesTheSlaveAndReopenGivesANewWorkingPort) {
    Simulator.Faults.UnplugAfterMs = 500;
    Simulator.Faults.ReopenAfterMs = 1000;
    writeVariable("ISet", 321);
    const std::string firstPath = Simulator.slavePath();
    advance(500);
    EXPECT_TRUE(Simulator.slavePath().empty());
    struct stat info {};
    EXPECT_NE(stat(firstPath.c_str(), &info), 0);
    // The host's descriptor is hung up: nothing more to read, ever.
    char byte = 0;
    // Cleared because a read that returns 0 does not set errno, and the message below prints it.
    errno = 0;
    const ssize_t count = read(Port, &byte, 1);
    EXPECT_TRUE(count == 0 || (count < 0 && errno == EIO)) << count << " " << errno;
    close(Port);
    Port = -1;

    // Stops 10 ms short of the 1000 ms, so that the next step shows the port coming back on time
    // and not earlier.
    advance(990);
    EXPECT_TRUE(Simulator.slavePath().empty());
    advance(10);
    ASSERT_FALSE(Simulator.slavePath().empty());
    Port = openLikeHost(Simulator.slavePath());
    ASSERT_GE(Port, 0);
    // The instrument itself stayed on: its values survived the unplug.
    EXPECT_EQ(query("ISet"), 321);
    // The fault repeats: 500 ms after its return the port is gone again.
    advance(500);
    EXPECT_TRUE(Simulator.slavePath().empty());
}

TEST_F(SimulatorTest, HostWithoutPrivilegesCanReopenThePortItClosed) {
    const std::string path = Simulator.slavePath();
    close(Port);
    Port = -1;
    // Without CAP_SYS_ADMIN, TIOCEXCL refuses every other open: run the host as nobody.
    if (geteuid() == 0) {
        // The child gives up root before it opens the port, so the mode must let other users in.
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    }
    // Our own open above left TIOCEXCL set; the simulator clears it once the port is free.
    NowMs += 200;
    Simulator.service(NowMs);
    // Two pipes keep the processes in step: the child reports each close on one and waits on the
    // other until the simulator has been serviced.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe2(toParent, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
    constexpr int kRounds = 3;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process would no longer have the right to
        // change it.
        if (geteuid() == 0 && (setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0)) {
            _exit(10);
        }
        for (int round = 0; round < kRounds; ++round) {
            const int fd = openLikeHost(path);
            if (fd < 0)
                _exit(20 + round);
            // While the first descriptor is open, a second open must fail; success here means that
            // the port was not exclusive in this round.
            const int intruder = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (intruder >= 0)
                _exit(30 + round);
            close(fd);
            char token = 'c';
            if (::write(toParent[1], &token, 1) != 1 || read(toChild[0], &token, 1) != 1)
                _exit(40);
        }
        // The child leaves through _exit throughout, so it does not run the parent's test
        // framework or exit handlers. The code tells the parent what went wrong: 10 for the
        // privileges, 20 and up for a refused open, 30 and up for missing exclusivity, 40 for the
        // pipes.
        _exit(0);
    }
    // With its own copy of the write end closed, the parent sees end of file as soon as the child
    // exits, and need not wait the full 5 seconds for a token.
    close(toParent[1]);
    close(toChild[0]);
    for (int round = 0; round < kRounds; ++round) {
        char token = 0;
        const bool closed = waitReadable(toParent[0], 5000) && read(toParent[0], &token, 1) == 1;
        if (!closed)
            break;
        // The simulator runs between the host's close and its next attempt.
        NowMs += 200;
        // Gives the simulator the chance to find the port free and clear TIOCEXCL; without this
        // the child's next open would be refused.
        Simulator.service(NowMs);
        token = 'g';
        ASSERT_EQ(::write(toChild[1], &token, 1), 1);
    }
    close(toChild[1]);
    close(toParent[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- The program -------------------------------------------------------------------------

class SimulatorProgramTest : public ::testing::Test {
protected:
    std::string Folder;
    std::string LinkPath;
    ChildProcess Program;

    void SetUp() override {
        // A writable array, because mkdtemp puts the final name into it in place.
        char pattern[] = "/tmp/quorinmet-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        LinkPath = Folder + "/ports/COM7";
    }

    void TearDown() override {
        // The program is stopped before the clean-up so that it no longer uses the folder. Then
        // the link goes first and the folders from the inside out, since rmdir removes empty
        // directories only; failures for things already gone are ignored.
        Program.stop();
        unlink(LinkPath.c_str());
        rmdir((Folder + "/ports").c_str());
        rmdir(Folder.c_str());
    }

    void start(const std::vector<std::string>& arguments) {
        ASSERT_TRUE(Program.start(QUORINMET_SIM_EXECUTABLE, arguments));
    }

    std::string linkTarget() const {
        char buffer[256];
        const ssize_t length = readlink(LinkPath.c_str(), buffer, sizeof buffer);
        // readlink adds no terminating zero, so the length it returns sets the end of the string.
        // A missing link gives -1 and thus an empty string.
        return length > 0 ? std::string(buffer, length) : std::string();
    }
};

TEST_F(SimulatorProgramTest, LinksThePortAndRemovesTheLinkOnSigterm) {
    ASSERT_EQ(mkdir((Folder + "/ports").c_str(), 0755), 0);
    // Leaves a link from an earlier run in the way, which the program has to replace instead of
    // failing on it.
    ASSERT_EQ(symlink("/dev/pts/stale-from-an-earlier-run", LinkPath.c_str()), 0);
    start({"--dir", Folder, "--port", "7"});
    // The program prints the path of its pseudo-terminal as its first line; waiting for that line
    // also ensures that the port exists.
    const std::string path = Program.readLine(kWaitLimit);
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    EXPECT_EQ(linkTarget(), path);

    const int port = openLikeHost(LinkPath);
    ASSERT_GE(port, 0);
    ASSERT_EQ(::write(port, "ISet?\r", 6), 6);
    std::string answer;
    const Clock::time_point deadline = Clock::now() + kWaitLimit;
    // The simulator is a process of its own here, so nothing has to be serviced; the loop just
    // collects bytes until the CR or the deadline.
    while (answer.find('\r') == std::string::npos && Clock::now() < deadline) {
        char buffer[64];
        if (!waitReadable(port, kPollSliceMs))
            continue;
        const ssize_t count = read(port, buffer, sizeof buffer);
        if (count > 0)
            answer.append(buffer, count);
    }
    close(port);
    EXPECT_EQ(answer, "ISet=25\r");

    ASSERT_TRUE(Program.signal(SIGTERM));
    EXPECT_EQ(Program.waitForExit(kWaitLimit), 0);
    struct stat info {};
    // lstat looks at the link itself. Once the program has ended, stat would fail even if a
    // dangling link had been left behind.
    EXPECT_NE(lstat(LinkPath.c_str(), &info), 0);
}

TEST_F(SimulatorProgramTest, EndsByItselfAfterTheDurationAndRemovesTheLink) {
    start({"--dir", Folder, "--port", "7", "--duration", "0.3"});
    const std::string path = Program.readLine(kWaitLimit);
    EXPECT_EQ(linkTarget(), path);
    EXPECT_EQ(Program.waitForExit(kWaitLimit), 0);
    struct stat info {};
    EXPECT_NE(lstat(LinkPath.c_str(), &info), 0);
}

}  // namespace
