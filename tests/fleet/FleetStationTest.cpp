// A station against the simulated instrument publishes to a real Mosquitto broker: its
// retained status, its values at most five times a second, its runs; the broker's last will
// when it dies; a broker that is down, is killed mid-run or refuses it never holds a run; and a
// broker that requires TLS with the station's own certificate takes it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "control/Session.h"
#include "fleet/BrokerLink.h"
#include "fleet/FleetPublishing.h"
#include "fleet/FleetWatch.h"
#include "tests/fault/FaultRun.h"
#include "tests/fleet/MosquittoBroker.h"
#include "tests/support/TestSession.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr const char* kStation = "bench-1";

Json parsed(const ReceivedMessage& message) {
    return Json::parse(message.Payload, nullptr, false);
}

bool isStatus(const ReceivedMessage& message, const std::string& state) {
    const Json json = parsed(message);
    return message.Topic == std::string("quorinmet/") + kStation + "/status" && json.is_object() &&
           json.value("state", "") == state;
}

class FleetStation : public FaultRun {
protected:
    void SetUp() override {
        if (const std::string missing = mosquittoMissing(); !missing.empty())
            GTEST_SKIP() << missing;
        FaultRun::SetUp();
        Variables.Settling.SetValue(0.5f);
        Variables.ISetMax.SetValue(10.0f);
        Settings.ComPortNo = portNumber();
        Watching = testSession().subscribe([this](const SessionEvent& event) {
            if (const auto* broker = std::get_if<BrokerChanged>(&event))
                Told.push_back(*broker);
            if (const auto* ended = std::get_if<RunEnded>(&event))
                Ended.push_back(ended->Outcome);
        });
    }
    void TearDown() override {
        Publishing.reset();
        if (Watching != 0)
            testSession().unsubscribe(Watching);
        FaultRun::TearDown();
    }

    FleetSettings settings() const {
        FleetSettings fleet;
        EXPECT_EQ(parseBrokerAddress(Broker.address(), fleet), "");
        fleet.KeepAliveS = 5;
        return fleet;
    }

    void publish() {
        Publishing =
            std::make_unique<FleetPublishing>(testSession(), settings(), kStation, "9.9.9");
    }

    // Cycles, giving the broker's threads real time, until the condition holds; true when it did.
    template <typename Condition>
    bool cycleUntil(Condition condition, std::chrono::seconds limit = 40s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            cycle();
            if (condition())
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    bool toldState(BrokerState state) const { return !Told.empty() && Told.back().State == state; }

    RunOutcome run(RunKind kind) {
        const size_t before = Ended.size();
        EXPECT_EQ(testSession().commands().StartMeasurement(kind), "");
        EXPECT_TRUE(runUntilIdle(60000));
        EXPECT_EQ(Ended.size(), before + 1);
        return Ended.empty() ? RunOutcome{} : Ended.back();
    }

    MosquittoBroker Broker;
    std::unique_ptr<FleetPublishing> Publishing;
    std::vector<BrokerChanged> Told;
    std::vector<RunOutcome> Ended;
    int Watching = 0;
};

TEST_F(FleetStation, PublishesItsStatusValuesAndRunsAndSaysGoodbye) {
    ASSERT_TRUE(Broker.start());
    MqttSubscriber early(Broker.Port);
    ASSERT_TRUE(early.waitSubscribed());
    const uint32_t firstMs = FakeNow;
    publish();
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connected); }));
    EXPECT_EQ(Told.back().Broker, Broker.address());
    EXPECT_EQ(Told.back().Reason, "");

    const RunOutcome cv = run(RunKind::CurrentVoltage);
    ASSERT_EQ(cv.End, RunEnd::Completed);
    runFor(2000);
    const uint32_t elapsedMs = FakeNow - firstMs;
    ASSERT_TRUE(Publishing->link().waitUntilSent(10s));
    ASSERT_TRUE(early.waitFor(
        [](const ReceivedMessage& m) { return parsed(m).value("event", "") == "ended"; }));

    const std::regex isoUtc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    size_t values = 0;
    bool sawRunInStatus = false;
    std::vector<Json> runs;
    for (const ReceivedMessage& message : early.messages()) {
        const Json json = parsed(message);
        ASSERT_TRUE(json.is_object()) << message.Payload;
        EXPECT_EQ(json.value("version", 0), 1) << message.Payload;
        if (!message.Retained) {
            EXPECT_TRUE(std::regex_match(json.value("time", ""), isoUtc)) << message.Payload;
        }
        const std::string leaf = message.Topic.substr(message.Topic.rfind('/') + 1);
        if (leaf == "values") {
            ++values;
            EXPECT_EQ(message.Qos, 0);
            EXPECT_FALSE(json["values"].empty());
        } else if (leaf == "runs") {
            EXPECT_EQ(message.Qos, 1);
            runs.push_back(json);
        } else if (leaf == "status" && json["run"].is_object()) {
            sawRunInStatus = json["run"].value("kind", "") == "cv";
        }
    }
    // The values come at most every 200 ms of the cycle's clock, and do come.
    EXPECT_GE(values, 2u);
    EXPECT_LE(values, elapsedMs / FleetPublishing::kValuesIntervalMs + 1);
    EXPECT_TRUE(sawRunInStatus);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["event"], "started");
    EXPECT_EQ(runs[0]["kind"], "cv");
    EXPECT_EQ(runs[1]["event"], "ended");
    EXPECT_EQ(runs[1]["outcome"], "completed");
    EXPECT_EQ(runs[1]["samples"], cv.Samples);
    EXPECT_EQ(runs[1]["files"], Json(cv.Files));
    EXPECT_FALSE(runs[1]["figures"].empty());

    // One that comes later finds the station's status kept by the broker.
    MqttSubscriber late(Broker.Port);
    // The device is the one the port's link leads to.
    ASSERT_TRUE(late.waitFor([this](const ReceivedMessage& m) {
        const Json json = parsed(m);
        return m.Retained && isStatus(m, "online") && json.value("link", "") == "answering" &&
               json.value("port", 0) == Settings.ComPortNo &&
               json.value("device", "") == InstrumentPath && json.value("program", "") == "9.9.9" &&
               json["run"].is_null();
    })) << late.messages().size()
        << " messages";

    Publishing.reset();
    EXPECT_TRUE(late.waitFor([](const ReceivedMessage& m) { return isStatus(m, "offline"); }));
}

TEST_F(FleetStation, TheBrokerTellsAStationThatDiedWithoutAGoodbyeAsOffline) {
    ASSERT_TRUE(Broker.start());
    MqttSubscriber watcher(Broker.Port, "quorinmet/+/status");
    ASSERT_TRUE(watcher.waitSubscribed());
    const FleetSettings fleet = settings();
    StationStatus station;
    station.Station = kStation;
    const std::string topic = fleetTopic(kStation, "status");

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The dying station: connected, its status sent, then killed.
        close(ready[0]);
        BrokerLink link(fleet, "dying", {topic, statusPayload(station, false, {}), 1, true});
        link.setStatus({topic, statusPayload(station, true, "now"), 1, true});
        if (link.waitForState(BrokerState::Connected, 10s) && link.waitUntilSent(10s))
            (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    pollfd readable{ready[0], POLLIN, 0};
    EXPECT_EQ(poll(&readable, 1, 20000), 1);
    close(ready[0]);
    EXPECT_TRUE(watcher.waitFor([](const ReceivedMessage& m) { return isStatus(m, "online"); }));

    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(watcher.waitFor([](const ReceivedMessage& m) { return isStatus(m, "offline"); }));
}

TEST_F(FleetStation, ABrokerThatIsDownHoldsNoRunCountsTheDropsAndIsReachedOnceItComes) {
    publish();
    const RunOutcome cv = run(RunKind::CurrentVoltage);
    EXPECT_EQ(cv.End, RunEnd::Completed);
    // Enough values to overflow the queue while nobody takes them.
    ASSERT_TRUE(cycleUntil([this] { return Publishing->broker().Dropped > 0; }, 60s));
    ASSERT_TRUE(cycleUntil([this] { return !Told.empty() && Told.back().Dropped > 0; }, 5s));
    EXPECT_EQ(Told.back().State, BrokerState::Connecting);
    EXPECT_NE(Told.back().Reason.find(Broker.address()), std::string::npos) << Told.back().Reason;
    EXPECT_EQ(run(RunKind::AmbientRes).End, RunEnd::Completed);

    ASSERT_TRUE(Broker.start());
    MqttSubscriber watcher(Broker.Port);
    ASSERT_TRUE(watcher.waitSubscribed());
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connected); }))
        << Told.size() << " " << static_cast<int>(Publishing->broker().State) << " "
        << Publishing->broker().Reason;
    EXPECT_TRUE(watcher.waitFor([](const ReceivedMessage& m) { return isStatus(m, "online"); }));
}

TEST_F(FleetStation, ABrokerKilledMidRunHoldsNoCycleDropsWhatComesAndHasTheStationBackOnline) {
    ASSERT_TRUE(Broker.start());
    publish();
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connected); }));
    size_t cycles = 0;
    const int counting = testSession().subscribe([&cycles](const SessionEvent& event) {
        cycles += std::holds_alternative<CycleEnded>(event) ? 1 : 0;
    });

    ASSERT_EQ(testSession().commands().StartMeasurement(RunKind::CurrentVoltage), "");
    ASSERT_TRUE(runUntil([] { return QuorinMetDevice.HighState != 0; }, 5000));
    // Killed while the status that tells the run may still be on its way: the status retained
    // after the restart must be the fresh one all the same.
    Broker.stop();
    const size_t cyclesAtKill = cycles;
    const uint32_t killedAtMs = FakeNow;
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connecting); }, 10s));
    EXPECT_TRUE(Ended.empty()) << "the run ended before the broker's loss was noticed";
    const uint64_t sentAtKill = Publishing->broker().Sent;
    ASSERT_TRUE(runUntilIdle(60000));
    ASSERT_EQ(Ended.size(), 1u);
    EXPECT_EQ(Ended.back().End, RunEnd::Completed);
    // More values than the queue holds, while the broker is still down.
    ASSERT_TRUE(runUntil(
        [this] { return Publishing->broker().Dropped > 0; },
        static_cast<uint32_t>(10 * BrokerLink::kQueueLimit * FleetPublishing::kValuesIntervalMs)));
    ASSERT_TRUE(cycleUntil([this] { return !Told.empty() && Told.back().Dropped > 0; }, 5s));
    EXPECT_EQ(Told.back().State, BrokerState::Connecting);
    // Every cycle of the outage came through the session.
    EXPECT_EQ(cycles - cyclesAtKill, (FakeNow - killedAtMs) / kTickInterval);
    testSession().unsubscribe(counting);

    // Without cycles meanwhile, what reaches the restarted broker is only what was kept: at most
    // the queue, the messages in flight at the kill and the status.
    ASSERT_TRUE(Broker.start());
    ASSERT_TRUE(Publishing->link().waitForState(BrokerState::Connected, 40s))
        << Publishing->broker().Reason;
    ASSERT_TRUE(Publishing->link().waitUntilSent(10s));
    EXPECT_LE(Publishing->broker().Sent - sentAtKill,
              BrokerLink::kQueueLimit + BrokerLink::kInFlightLimit + 2);
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connected); }));
    MqttSubscriber late(Broker.Port);
    EXPECT_TRUE(late.waitFor([](const ReceivedMessage& m) {
        return m.Retained && isStatus(m, "online") && parsed(m)["run"].is_null();
    })) << late.messages().size()
        << " messages";
}

TEST_F(FleetStation, ABrokerThatRefusesTheStationIsToldWhyAndTheRunsGoOn) {
    ASSERT_TRUE(Broker.start({"allow_anonymous false"}));
    publish();
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Refused); }, 10s))
        << Told.size() << " " << static_cast<int>(Publishing->broker().State) << " "
        << Publishing->broker().Reason;
    EXPECT_NE(Told.back().Reason.find("not authorised"), std::string::npos) << Told.back().Reason;
    EXPECT_EQ(run(RunKind::AmbientRes).End, RunEnd::Completed);
}

// A CA of the test's own, the broker's and the station's certificates it signs, and another CA
// the station is told to trust instead; empty when openssl made them, else the failed command.
std::string makeCertificates(const TempFolder& folder) {
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1";
    const std::string in = "cd " + folder.Path + " && ";
    const std::string commands[] = {
        "openssl req -x509" + key + " -keyout ca.key -out ca.pem -subj /CN=TestCA",
        "openssl req" + key + " -keyout broker.key -out broker.csr -subj /CN=127.0.0.1",
        "openssl x509 -req -in broker.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out broker.pem -days 1",
        "openssl req" + key + " -keyout station.key -out station.csr -subj /CN=bench-1",
        "openssl x509 -req -in station.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out station.pem -days 1",
        "openssl req -x509" + key + " -keyout other.key -out other.pem -subj /CN=OtherCA",
        // A broker started as root reads them as the user it becomes.
        "chmod 755 . && chmod 644 *",
    };
    for (const std::string& command : commands)
        if (std::system((in + command + " >/dev/null 2>&1").c_str()) != 0)
            return command;
    return {};
}

// Over TLS, a broker that is not there yet is told as such (libmosquitto alone would keep
// writing to the refused connection without a word), and taken once it comes.
TEST_F(FleetStation, ATlsBrokerThatIsDownIsToldAsUnreachableAndTakenOnceItComes) {
    TempFolder certificates;
    ASSERT_EQ(makeCertificates(certificates), "");
    FleetSettings fleet = settings();
    fleet.CaFile = certificates.file("ca.pem");
    Publishing = std::make_unique<FleetPublishing>(testSession(), fleet, kStation, "9.9.9");
    ASSERT_TRUE(cycleUntil([this] {
        return !Told.empty() && Told.back().Reason.find("cannot be reached (Connection refused)") !=
                                    std::string::npos;
    })) << (Told.empty() ? "" : Told.back().Reason);
    EXPECT_EQ(Told.back().State, BrokerState::Connecting);

    ASSERT_TRUE(Broker.start({"allow_anonymous true", "cafile " + certificates.file("ca.pem"),
                              "certfile " + certificates.file("broker.pem"),
                              "keyfile " + certificates.file("broker.key")}));
    EXPECT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connected); }))
        << (Told.empty() ? "" : Told.back().Reason);
}

// The command line's watcher says why it cannot watch a TLS broker, at once: not there yet, or
// a certificate it does not trust.
TEST_F(FleetStation, AWatcherOfATlsBrokerItCannotUseSaysWhy) {
    TempFolder certificates;
    ASSERT_EQ(makeCertificates(certificates), "");
    FleetSettings fleet = settings();
    fleet.CaFile = certificates.file("other.pem");
    const auto ignored = [](const std::string&, std::string_view) {};
    EXPECT_NE(FleetWatch(fleet, ignored).problem().find("cannot be reached (Connection refused)"),
              std::string::npos);
    ASSERT_TRUE(Broker.start({"allow_anonymous true", "cafile " + certificates.file("ca.pem"),
                              "certfile " + certificates.file("broker.pem"),
                              "keyfile " + certificates.file("broker.key")}));
    const FleetWatch untrusting(fleet, ignored);
    EXPECT_NE(untrusting.problem().find("failed the TLS handshake"), std::string::npos)
        << untrusting.problem();
    EXPECT_NE(untrusting.problem().find("certificate verify failed"), std::string::npos)
        << untrusting.problem();
}

TEST_F(FleetStation, ABrokerWithACertificateNotTrustedIsRefusedAndTheRunsGoOn) {
    TempFolder certificates;
    ASSERT_EQ(makeCertificates(certificates), "");
    ASSERT_TRUE(Broker.start({"allow_anonymous true", "cafile " + certificates.file("ca.pem"),
                              "certfile " + certificates.file("broker.pem"),
                              "keyfile " + certificates.file("broker.key")}));
    FleetSettings fleet = settings();
    fleet.CaFile = certificates.file("other.pem");
    Publishing = std::make_unique<FleetPublishing>(testSession(), fleet, kStation, "9.9.9");
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Refused); }))
        << (Told.empty() ? "" : Told.back().Reason);
    EXPECT_NE(Told.back().Reason.find("certificate verify failed"), std::string::npos)
        << Told.back().Reason;
    EXPECT_EQ(run(RunKind::AmbientRes).End, RunEnd::Completed);

    // Trusting the right CA, the next station is taken.
    Publishing.reset();
    Told.clear();
    fleet.CaFile = certificates.file("ca.pem");
    Publishing = std::make_unique<FleetPublishing>(testSession(), fleet, kStation, "9.9.9");
    EXPECT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connected); }))
        << (Told.empty() ? "" : Told.back().Reason);
}

TEST_F(FleetStation, ABrokerThatRequiresTheStationsCertificateTakesItAndItsStatus) {
    TempFolder certificates;
    ASSERT_EQ(makeCertificates(certificates), "");
    // The TLS listener for the station, a plain one for the test's subscriber.
    const int plainPort = freeLoopbackPort();
    ASSERT_TRUE(
        Broker.start({"allow_anonymous true", "cafile " + certificates.file("ca.pem"),
                      "certfile " + certificates.file("broker.pem"),
                      "keyfile " + certificates.file("broker.key"), "require_certificate true",
                      "listener " + std::to_string(plainPort) + " 127.0.0.1"}));
    ASSERT_TRUE(waitUntilAccepting(plainPort));
    MqttSubscriber watcher(plainPort);
    ASSERT_TRUE(watcher.waitSubscribed());
    FleetSettings fleet = settings();
    fleet.CaFile = certificates.file("ca.pem");
    // Without a certificate of its own the station is refused, and told why. With TLS 1.3 the
    // broker's alert may come after the handshake the station took as done: then the station
    // reads it as the connection breaking.
    Publishing = std::make_unique<FleetPublishing>(testSession(), fleet, kStation, "9.9.9");
    const auto toldWhyNot = [this] {
        return !Told.empty() &&
               (Told.back().Reason.find("certificate required") != std::string::npos ||
                Told.back().Reason.find("Protocol error") != std::string::npos);
    };
    ASSERT_TRUE(cycleUntil(toldWhyNot)) << (Told.empty() ? "" : Told.back().Reason);
    EXPECT_NE(Told.back().State, BrokerState::Connected) << Told.back().Reason;
    Publishing.reset();
    Told.clear();

    fleet.CertFile = certificates.file("station.pem");
    fleet.KeyFile = certificates.file("station.key");
    Publishing = std::make_unique<FleetPublishing>(testSession(), fleet, kStation, "9.9.9");
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connected); }))
        << (Told.empty() ? "" : Told.back().Reason);
    EXPECT_TRUE(watcher.waitFor([](const ReceivedMessage& m) {
        return isStatus(m, "online") && parsed(m).value("program", "") == "9.9.9";
    }));
    EXPECT_EQ(run(RunKind::AmbientRes).End, RunEnd::Completed);
    EXPECT_TRUE(watcher.waitFor(
        [](const ReceivedMessage& m) { return parsed(m).value("event", "") == "ended"; }));
}

TEST_F(FleetStation, TheLoginsPasswordComesFromItsFileAndAnUnreadableFileIsTold) {
    const std::string passwords = Broker.file("passwords");
    ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + passwords + " bench s3cret").c_str()), 0);
    chmod(passwords.c_str(), 0644);
    ASSERT_TRUE(Broker.start({"allow_anonymous false", "password_file " + passwords}));
    TempFolder secrets;
    FleetSettings fleet = settings();
    fleet.User = "bench";
    fleet.PasswordFile = secrets.file("missing");
    Publishing = std::make_unique<FleetPublishing>(testSession(), fleet, kStation, "9.9.9");
    ASSERT_TRUE(cycleUntil([this] { return toldState(BrokerState::Refused); }));
    EXPECT_NE(Told.back().Reason.find(fleet.PasswordFile), std::string::npos) << Told.back().Reason;

    Publishing.reset();
    Told.clear();
    writeBytes(secrets.file("password"), "s3cret\n");
    fleet.PasswordFile = secrets.file("password");
    Publishing = std::make_unique<FleetPublishing>(testSession(), fleet, kStation, "9.9.9");
    EXPECT_TRUE(cycleUntil([this] { return toldState(BrokerState::Connected); }))
        << (Told.empty() ? "" : Told.back().Reason);
}

}  // namespace
