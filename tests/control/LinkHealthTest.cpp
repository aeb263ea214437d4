// Link state and rates from the counters, the words for a link that is down, and choosing the
// device a port number opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "control/Commands.h"
#include "control/Controller.h"
#include "control/LinkHealth.h"
#include "platform/FileLocations.h"
#include "records/Settings.h"

namespace {

TEST(LinkRates, CountsWholeSecondsAndTellsAnsweringFromSilent) {
    LinkRates rates;
    rates.sample(5000, 10, 10, true);
    EXPECT_EQ(rates.State, LinkState::Open);
    rates.sample(5999, 60, 59, true);
    EXPECT_EQ(rates.SentPerSecond, 0.0) << "no figure before a second has passed";

    rates.sample(6000, 60, 58, true);
    EXPECT_EQ(rates.State, LinkState::Answering);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 50.0);
    EXPECT_DOUBLE_EQ(rates.RepliesPerSecond, 48.0);

    rates.sample(8000, 110, 58, true);
    EXPECT_EQ(rates.State, LinkState::Silent);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 25.0) << "50 over two seconds";
    EXPECT_DOUBLE_EQ(rates.RepliesPerSecond, 0.0);

    rates.sample(9000, 110, 58, true);
    EXPECT_EQ(rates.State, LinkState::Open) << "nothing sent, nothing received";
}

TEST(LinkRates, ARestartThatZeroesTheCountersCountsFromZero) {
    LinkRates rates;
    rates.sample(0, 5000, 4990, true);
    rates.sample(1000, 12, 11, true);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 12.0);
    EXPECT_DOUBLE_EQ(rates.RepliesPerSecond, 11.0);
}

TEST(LinkRates, ClosedAtOnceAndStartsAfreshWhenOpenAgain) {
    LinkRates rates;
    rates.sample(0, 0, 0, true);
    rates.sample(1000, 50, 50, true);
    rates.sample(1010, 51, 51, false);
    EXPECT_EQ(rates.State, LinkState::Closed);
    EXPECT_EQ(rates.SentPerSecond, 0.0);
    rates.sample(1500, 0, 0, true);
    EXPECT_EQ(rates.State, LinkState::Open);
    rates.sample(2500, 40, 40, true);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 40.0);
}

TEST(LinkRates, TheClockWrapsWithoutAHiccup) {
    LinkRates rates;
    rates.sample(0xFFFFFF00u, 0, 0, true);
    rates.sample(0xFFFFFF00u + 1000u, 30, 30, true);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 30.0);
}

TEST(SilentLinkText, CountsTheRestartsAndGivesTheTimeOfDay) {
    // 2026-12-16 14:02:11 as a stamp: whole days since 1899-12-30 times 86400 plus the second.
    const uint32_t stamp = 46372u * 86400u + 14u * 3600u + 2u * 60u + 11u;
    EXPECT_EQ(silentLinkText(3, stamp),
              "the instrument does not answer (the watchdog restarted the link 3 times, last at "
              "14:02:11)");
    EXPECT_EQ(silentLinkText(1, 46372u * 86400u + 5u),
              "the instrument does not answer (the watchdog restarted the link 1 time, last at "
              "00:00:05)");
    EXPECT_EQ(silentLinkText(0, 0), "the instrument does not answer");
}

TEST(LinkDownText, EmptyWhileUpAndTheReasonWhileDown) {
    const PortOpenFailure open;
    EXPECT_EQ(linkDownText(true, open, LinkState::Answering, 2, 0), "");
    EXPECT_EQ(linkDownText(true, open, LinkState::Open, 2, 0), "");
    EXPECT_EQ(linkDownText(true, open, LinkState::Silent, 0, 0), "the instrument does not answer");
    EXPECT_EQ(linkDownText(false, openFailureFor("/nonexistent/ttyUSB7", ENOENT), LinkState::Closed,
                           0, 0),
              "no such device: /nonexistent/ttyUSB7 (unplugged?)");
    PortOpenFailure console;
    console.Reason = PortOpenReason::SystemConsole;
    console.PortNo = 1;
    console.Device = "/dev/ttyS0";
    EXPECT_EQ(linkDownText(false, console, LinkState::Closed, 0, 0),
              "COM1 is /dev/ttyS0, the system console: not used, to keep commands off the console");
}

TEST(UsePortDevice, LinksTheConfiguredNumberAndReopensAtTheNextTick) {
    Settings.ComPortNo = 90000 + static_cast<int32_t>(getpid() % 10000);
    Controller.LastPortNo = Settings.ComPortNo;
    const std::string link =
        platform::writableFolder() + "ports/COM" + std::to_string(Settings.ComPortNo);

    EXPECT_TRUE(Commands.UsePortDevice("/dev/serial/by-id/usb-test-if00-port0"));
    EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/serial/by-id/usb-test-if00-port0");
    EXPECT_EQ(Controller.LastPortNo, -1);
    unlink(link.c_str());

    std::string reported;
    Commands.ReportError = [&](const std::string& message) { reported = message; };
    Settings.ComPortNo = 0;
    EXPECT_FALSE(Commands.UsePortDevice("/dev/ttyUSB0"));
    EXPECT_EQ(reported, "the port number must be 1 or more");
}

}  // namespace
