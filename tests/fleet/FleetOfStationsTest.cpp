// Twenty stations on one broker: twenty copies of `quorinmet-cli monitor`, each against a
// quorinmet-sim of its own, publish while `quorinmet-cli fleet --json` follows them all. The
// program's records are program-wide, so each station is a process of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fleet/FleetSettings.h"
#include "tests/fleet/MosquittoBroker.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kStations = 20;
constexpr auto kFleetLineLimit = 20s;

// Each station's default name: the computer's and the port's, so the twenty do not collide.
std::string stationOnPort(size_t portNo) {
    return stationName("", static_cast<int32_t>(portNo));
}

class FleetOfStations : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = mosquittoMissing(); !missing.empty())
            GTEST_SKIP() << missing;
        // The program finds ports/COM<n> beside itself.
        Program = Folder.file("quorinmet-cli");
        std::filesystem::copy_file(QUORINMET_CLI_EXECUTABLE, Program);
    }

    // The simulator on port portNo and a station publishing its traffic's news; the station's
    // printed lines go nowhere, so that nobody needs to read them.
    void startStation(size_t portNo) {
        const std::string port = std::to_string(portNo);
        ChildProcess& simulator = Simulators[portNo - 1];
        ASSERT_TRUE(
            simulator.start(QUORINMET_SIM_EXECUTABLE, {"--dir", Folder.Path, "--port", port}));
        ASSERT_EQ(simulator.readLine(5s).rfind("/dev/pts/", 0), 0u);
        ASSERT_TRUE(
            Stations[portNo - 1].start("/bin/sh",
                                       {"-c", "exec \"$0\" \"$@\" >/dev/null", Program, "monitor",
                                        "--port", port, "--broker", Broker.address()},
                                       {}, Folder.Path));
    }

    // Reads the fleet view's lines until every station is in the state; false when a line is
    // late.
    bool followUntilAll(const std::string& state) {
        static const std::regex row(R"re("station": "([^"]*)", "state": "([^"]*)")re");
        while (!allIn(state)) {
            const std::string line = Fleet.readLine(kFleetLineLimit);
            std::smatch match;
            if (line.empty())
                return false;
            if (std::regex_search(line, match, row))
                States[match[1]] = match[2];
        }
        return true;
    }

    bool allIn(const std::string& state) const {
        for (size_t portNo = 1; portNo <= kStations; ++portNo) {
            const auto found = States.find(stationOnPort(portNo));
            if (found == States.end() || found->second != state)
                return false;
        }
        return true;
    }

    TempFolder Folder;
    std::string Program;
    MosquittoBroker Broker;
    std::array<ChildProcess, kStations> Simulators;
    std::array<ChildProcess, kStations> Stations;
    ChildProcess Fleet;
    std::map<std::string, std::string> States;  // each station's state as the view last told it
};

TEST_F(FleetOfStations, TwentyStationsAreFollowedOnlineAndThenOfflineOnceTheyEnd) {
    ASSERT_TRUE(Broker.start());
    ASSERT_TRUE(
        Fleet.start(Program, {"fleet", "--broker", Broker.address(), "--json"}, {}, Folder.Path));
    for (size_t portNo = 1; portNo <= kStations; ++portNo)
        startStation(portNo);
    ASSERT_TRUE(followUntilAll("online")) << States.size() << " stations seen";
    EXPECT_EQ(States.size(), kStations);

    for (ChildProcess& station : Stations)
        ASSERT_TRUE(station.signal(SIGTERM));
    for (ChildProcess& station : Stations)
        EXPECT_EQ(station.waitForExit(20s), 0);
    ASSERT_TRUE(followUntilAll("offline"));

    ASSERT_TRUE(Fleet.signal(SIGTERM));
    EXPECT_EQ(Fleet.waitForExit(20s), 0);
}

}  // namespace
