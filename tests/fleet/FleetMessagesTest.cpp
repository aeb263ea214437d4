// The fleet's payloads read back by the watcher's table, hostile messages skipped without
// fault, and the broker's address and settings as the operator writes them.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "fleet/FleetMessages.h"
#include "fleet/FleetSettings.h"
#include "fleet/StationTable.h"
#include "tests/platform/TempFolder.h"

namespace {

// Topic and Payload are std::string so that a payload may hold NUL bytes and keep its full length.
// Name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct HostileCase {
    const char* Name;
    std::string Topic;
    std::string Payload;
};

// googletest prints a parameter through this operator. The name alone keeps binary and
// megabyte-long payloads out of the test output.
std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
    return out << c.Name;
}

class HostileMessages : public ::testing::TestWithParam<HostileCase> {};

// One good message at 1 ms gives the table a row to lose. The hostile one comes at 2 ms, so a
// LastMessageMs still at 1 shows that it did not touch the row.
TEST_P(HostileMessages, AreSkippedAndCountedLeavingTheTableAsItWas) {
    StationTable table;
    ASSERT_TRUE(table.take("quorinmet/a/status",
                           R"({"version":1,"state":"online","link":"answering"})", 1));
    // A copy, because a reference into the table would be compared with itself below.
    const StationRow before = table.stations().at("a");
    EXPECT_FALSE(table.take(GetParam().Topic, GetParam().Payload, 2));
    EXPECT_EQ(table.skipped(), 1u);
    // Still one row: a bad topic must not add a station either.
    ASSERT_EQ(table.stations().size(), 1u);
    EXPECT_EQ(table.stations().at("a").State, before.State);
    EXPECT_EQ(table.stations().at("a").LastMessageMs, 1u);
}

// The cases up to DeeplyNested use station a's good topic, so only the payload can be at fault;
// the last four carry a good version, so only the topic can. Binary needs its explicit length of
// 5, since its first byte is NUL and would otherwise end the string at once. Huge is well-formed
// JSON of version 1, with 1048576 characters of state, so its size is what sets it apart.
INSTANTIATE_TEST_SUITE_P(
    Fleet, HostileMessages,
    ::testing::Values(
        HostileCase{"Binary", "quorinmet/a/status", std::string("\0\xff\xfe{\x01", 5)},
        HostileCase{"NotJson", "quorinmet/a/status", "online"},
        HostileCase{"TruncatedJson", "quorinmet/a/status", R"({"version":1,"state":"onl)"},
        HostileCase{"JsonButNoObject", "quorinmet/a/status", "[1,2,3]"},
        HostileCase{"WrongVersion", "quorinmet/a/status", R"({"version":2,"state":"offline"})"},
        HostileCase{"VersionAsText", "quorinmet/a/status", R"({"version":"1","state":"x"})"},
        HostileCase{"NoVersion", "quorinmet/a/status", R"({"state":"offline"})"},
        HostileCase{"Huge", "quorinmet/a/status",
                    R"({"version":1,"state":")" + std::string(1 << 20, 'x') + R"("})"},
        HostileCase{"DeeplyNested", "quorinmet/a/status", std::string(100000, '[')},
        HostileCase{"UnknownLeaf", "quorinmet/a/commands", R"({"version":1})"},
        HostileCase{"NoStation", "quorinmet//status", R"({"version":1})"},
        HostileCase{"OtherRoot", "elsewhere/a/status", R"({"version":1})"},
        HostileCase{"OnlyTheRoot", "quorinmet/a", R"({"version":1})"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.Name; });

// Unlike a wrong version, a wrong field type does not cost the whole message: take() still returns
// true and the fields it could not use read as empty.
TEST(StationTable, FieldsOfTheWrongTypeReadAsMissing) {
    StationTable table;
    ASSERT_TRUE(table.take("quorinmet/a/status",
                           R"({"version":1,"state":7,"link":null,"run":{"kind":[],"samples":"x"}})",
                           5));
    const StationRow& row = table.stations().at("a");
    EXPECT_EQ(row.State, "");
    EXPECT_EQ(row.Link, "");
    EXPECT_EQ(row.Activity, "");
}

TEST(StationTable, ReadsWhatAStationPublishes) {
    StationStatus status;
    status.Station = "bench-1";
    status.Program = "1.1.0";
    status.PortNo = 3;
    status.Link = LinkState::Answering;
    status.Run = RunKind::CurrentVoltage;
    status.Samples = 12;
    StationTable table;
    ASSERT_TRUE(table.take("quorinmet/bench-1/status", statusPayload(status, true, "T"), 10));
    // Copied, since the later messages change the table's own row; it is read anew after the
    // offline status.
    StationRow row = table.stations().at("bench-1");
    EXPECT_EQ(row.State, "online");
    EXPECT_EQ(row.Link, "answering");
    EXPECT_EQ(row.Activity, "cv, 12 samples");
    EXPECT_EQ(row.LastTime, "T");

    RunOutcome outcome;
    outcome.Run = RunKind::CurrentVoltage;
    outcome.End = RunEnd::Tripped;
    ASSERT_TRUE(table.take("quorinmet/bench-1/runs", runEndedPayload(outcome, "S", "U"), 20));
    EXPECT_EQ(table.stations().at("bench-1").LastOutcome, "cv tripped");

    // With no run, the activity is told from the plan. Index counts from zero, so 2 of 7 shows as
    // 3/7, and the 12 samples still set in the status do not appear.
    status.Run.reset();
    status.Plan = "burn-in";
    status.Step = "2.3";
    status.Index = 2;
    status.Total = 7;
    ASSERT_TRUE(table.take("quorinmet/bench-1/status", statusPayload(status, true, "V"), 30));
    EXPECT_EQ(table.stations().at("bench-1").Activity, "plan burn-in 3/7 (2.3)");

    // The verdict must be paired with the step in Row, which has just ended, and not with Step,
    // which has already moved on: "2.3 fail", not "2.4 fail".
    PlanChanged step;
    step.Change = PlanChange::StepEnded;
    step.Step = "2.4";  // the next action's
    step.Row.Step = "2.3";
    step.Row.Verdict = "fail";
    ASSERT_TRUE(table.take("quorinmet/bench-1/plans", planPayload(step, "W"), 40));
    EXPECT_EQ(table.stations().at("bench-1").LastVerdict, "2.3 fail");
    // The plan's end takes the place of the last step's verdict in the same field.
    PlanChanged ended;
    ended.Change = PlanChange::Ended;
    ended.End = PlanEnd::Aborted;
    ASSERT_TRUE(table.take("quorinmet/bench-1/plans", planPayload(ended, "X"), 50));
    EXPECT_EQ(table.stations().at("bench-1").LastVerdict, "plan aborted");

    // The status still names the plan, yet a station that is offline shows no activity.
    ASSERT_TRUE(table.take("quorinmet/bench-1/status", statusPayload(status, false, ""), 60));
    row = table.stations().at("bench-1");
    EXPECT_EQ(row.State, "offline");
    EXPECT_EQ(row.Activity, "");
    EXPECT_EQ(row.LastOutcome, "cv tripped") << "kept from before";
    EXPECT_EQ(row.LastMessageMs, 60u);
}

TEST(FleetMessages, TextThatIsNoUtf8AndValuesThatAreNoNumbersStillMakeJson) {
    // The lone byte B0 is not valid UTF-8 and becomes the replacement character U+FFFD, bytes EF
    // BF BD. JSON has no NaN, so that value becomes null. The keys come out sorted, whatever order
    // they went in.
    const std::string values = valuesPayload({{"T\xb0", 1.5f}, {"NaN", std::nanf("")}}, "T");
    EXPECT_EQ(values,
              "{\"time\":\"T\",\"values\":{\"NaN\":null,\"T\xef\xbf\xbd\":1.5},\"version\":1}");
}

TEST(FleetMessages, TheInstrumentsFloatsKeepTheirOwnDigits) {
    // Widened to double, 0.3f would print as 0.30000001192092896; the payload must carry the
    // shortest digits that give the same float. 16777216 is 2 to the 24th, where floats stop
    // holding each whole number.
    const std::string values = valuesPayload(
        {{"Alpha", 3.93f}, {"Settling", 0.3f}, {"Tiny", 1e-7f}, {"Big", 16777216.0f}}, "T");
    EXPECT_EQ(values,
              "{\"time\":\"T\",\"values\":{\"Alpha\":3.93,\"Big\":16777216.0,"
              "\"Settling\":0.3,\"Tiny\":1e-07},\"version\":1}");
}

// For a refused address Port is not compared, so its 0 there means nothing.
struct AddressCase {
    const char* Text;
    const char* Host;  // nullptr: refused
    int32_t Port;
};

// An IPv6 address needs brackets to tell its own colons from the one before the port. Ports
// outside 1 to 65535, trailing characters, a missing host and an unclosed bracket are refused.
TEST(FleetSettings, BrokerAddressesAsTheOperatorWritesThem) {
    const AddressCase cases[] = {
        {"broker.lab", "broker.lab", kMqttPort},
        {"broker.lab:1884", "broker.lab", 1884},
        {"10.0.0.5:8883", "10.0.0.5", 8883},
        {"[::1]:1885", "::1", 1885},
        {"[fe80::1]", "fe80::1", kMqttPort},
        {"broker.lab:0", nullptr, 0},
        {"broker.lab:70000", nullptr, 0},
        {"broker.lab:12x", nullptr, 0},
        {":1883", nullptr, 0},
        {"", nullptr, 0},
        {"[::1", nullptr, 0},
    };
    for (const AddressCase& c : cases) {
        // Fresh for each case, so a port parsed earlier cannot pass for the default.
        FleetSettings settings;
        const std::string problem = parseBrokerAddress(c.Text, settings);
        if (c.Host == nullptr) {
            EXPECT_NE(problem, "") << c.Text;
            continue;
        }
        EXPECT_EQ(problem, "") << c.Text;
        EXPECT_EQ(settings.Host, c.Host) << c.Text;
        EXPECT_EQ(settings.Port, c.Port) << c.Text;
    }
}

TEST(FleetSettings, ReadFromTheirOwnSectionWithDefaultsForWhatIsMissingOrUnusable) {
    TempFolder folder;
    writeBytes(folder.file("q.ini"),
               "[quorinmet]\nComPortNo=3\n[Fleet]\nBroker=broker.lab\nCaFile=/etc/ca.pem\n"
               "User=bench\nPasswordFile=/etc/pw\nKeepAlive=2\nStation=hall/2\n");
    const FleetSettings settings = readFleetSettings(platform::IniFile(folder.file("q.ini")));
    EXPECT_EQ(settings.Host, "broker.lab");
    EXPECT_EQ(settings.Port, kMqttTlsPort) << "TLS's port with a CA file";
    EXPECT_EQ(settings.CaFile, "/etc/ca.pem");
    EXPECT_EQ(settings.User, "bench");
    EXPECT_EQ(settings.PasswordFile, "/etc/pw");
    EXPECT_EQ(settings.KeepAliveS, 30) << "2 s is shorter than libmosquitto takes";
    // The slash is replaced because it separates topic levels: "hall/2" would otherwise add a
    // level to the station's topics.
    EXPECT_EQ(stationName(settings.Station, 3), "hall_2");
    EXPECT_EQ(readFleetSettings(platform::IniFile(folder.file("none.ini"))).Host, "")
        << "no section: publishing is off";
    // Only the port's part is checked, as the rest of the default name depends on the computer.
    EXPECT_NE(stationName("", 7).find("-7"), std::string::npos);
}

}  // namespace
