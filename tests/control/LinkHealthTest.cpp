// Link state and rates from the counters, the words for a link that is down, and choosing the
// device a port number opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "control/Commands.h"
#include "control/Controller.h"
#include "control/LinkHealth.h"
#include "link/comport.h"
#include "platform/FileLocations.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "tests/link/PtyDevice.h"

namespace {

// Feeds clock readings and message counters to the link's bookkeeping and checks the state, rates
// and words that come out. LinkRates turns counters into rates and a state, SteadyLinkState holds
// back changes that do not last, and the text functions put a link that is down into words.
// LinkHealth is then sampled against the global controller and device record, once with a
// pseudo-terminal as the port and once with a port that does not open. Time is passed in as
// milliseconds, so nothing waits.
TEST(LinkRates, CountsWholeSecondsAndTellsAnsweringFromSilent) {
    LinkRates rates;
    rates.sample(5000, 10, 10, true);
    EXPECT_EQ(rates.State, LinkState::Open);
    rates.sample(5999, 60, 59, true);
    EXPECT_EQ(rates.SentPerSecond, 0.0) << "no figure before a second has passed";

    // Measured from the sample at 5000, because the one at 5999 came too early to set a new base:
    // 60 - 10 sent and 58 - 10 answered over 1000 ms.
    rates.sample(6000, 60, 58, true);
    EXPECT_EQ(rates.State, LinkState::Answering);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 50.0);
    EXPECT_DOUBLE_EQ(rates.RepliesPerSecond, 48.0);

    // Messages went out and not one reply came back, which is what makes the link silent.
    rates.sample(8000, 110, 58, true);
    EXPECT_EQ(rates.State, LinkState::Silent);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 25.0) << "50 over two seconds";
    EXPECT_DOUBLE_EQ(rates.RepliesPerSecond, 0.0);

    rates.sample(9000, 110, 58, true);
    EXPECT_EQ(rates.State, LinkState::Silent)
        << "a second with no traffic either way (the watchdog holding off) tells nothing new";
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 0.0);
}

TEST(LinkRates, ARestartThatZeroesTheCountersCountsFromZero) {
    LinkRates rates;
    rates.sample(0, 5000, 4990, true);
    // The counters are lower than before, so they must have been zeroed in between. The rate is
    // taken from 0, giving 12 and not 12 - 5000.
    rates.sample(1000, 12, 11, true);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 12.0);
    EXPECT_DOUBLE_EQ(rates.RepliesPerSecond, 11.0);
}

TEST(LinkRates, ClosedAtOnceAndStartsAfreshWhenOpenAgain) {
    LinkRates rates;
    rates.sample(0, 0, 0, true);
    rates.sample(1000, 50, 50, true);
    // Only 10 ms after the last figures: closing does not wait for a full second and clears the
    // rates.
    rates.sample(1010, 51, 51, false);
    EXPECT_EQ(rates.State, LinkState::Closed);
    EXPECT_EQ(rates.SentPerSecond, 0.0);
    // The first sample after reopening is only a new base, so the rate below covers 1500 to 2500
    // ms.
    rates.sample(1500, 0, 0, true);
    EXPECT_EQ(rates.State, LinkState::Open);
    rates.sample(2500, 40, 40, true);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 40.0);
}

TEST(LinkRates, TheClockWrapsWithoutAHiccup) {
    LinkRates rates;
    rates.sample(0xFFFFFF00u, 0, 0, true);
    // The sum wraps to 744, yet the unsigned difference to the first reading is still 1000 ms.
    rates.sample(0xFFFFFF00u + 1000u, 30, 30, true);
    EXPECT_DOUBLE_EQ(rates.SentPerSecond, 30.0);
}

TEST(SteadyLinkState, ChangesOnlyOnceANewStateHasHeldForASecond) {
    SteadyLinkState steady;
    const struct {
        uint32_t nowMs;
        LinkState seen;
        LinkState shown;
    } steps[] = {
        {100, LinkState::Closed, LinkState::Closed},  // the first state at once
        {350, LinkState::Open, LinkState::Closed},
        {1349, LinkState::Open, LinkState::Closed},
        {1350, LinkState::Open, LinkState::Open},
        {2000, LinkState::Silent, LinkState::Open},
        {2500, LinkState::Answering, LinkState::Open},  // a flicker starts the second anew
        {3250, LinkState::Silent, LinkState::Open},
        {4249, LinkState::Silent, LinkState::Open},
        {4250, LinkState::Silent, LinkState::Silent},
        {0xFFFFFF00u, LinkState::Closed, LinkState::Silent},
        {0xFFFFFF00u + 1000u, LinkState::Closed, LinkState::Closed},  // across the clock's wrap
    };
    // One object goes through all the steps, so each row depends on those before it. Open is first
    // seen at 350, is held back at 1349 after 999 ms, and is shown at 1350.
    for (const auto& step : steps) {
        EXPECT_EQ(steady.update(step.nowMs, step.seen), step.shown) << "at " << step.nowMs;
        EXPECT_EQ(steady.Shown, step.shown);
    }
}

TEST(SilentLinkText, CountsTheRestartsAndGivesTheTimeOfDay) {
    // 2026-12-16 14:02:11 as a stamp: whole days since 1899-12-30 times 86400 plus the second.
    const uint32_t stamp = 46372u * 86400u + 14u * 3600u + 2u * 60u + 11u;
    // Only the stamp's remainder by 86400 matters for the time of day: 50531 seconds are 14:02:11.
    EXPECT_EQ(silentLinkText(3, stamp),
              "the instrument does not answer (the watchdog restarted the link 3 times, last at "
              "14:02:11)");
    EXPECT_EQ(silentLinkText(1, 46372u * 86400u + 5u),
              "the instrument does not answer (the watchdog restarted the link 1 time, last at "
              "00:00:05)");
    // Without a restart there is no time to give, so the stamp is ignored.
    EXPECT_EQ(silentLinkText(0, 0), "the instrument does not answer");
}

TEST(LinkDownText, EmptyWhileUpAndTheReasonWhileDown) {
    const PortOpenFailure open;
    EXPECT_EQ(linkDownText(LinkState::Answering, open, 2, 0), "");
    EXPECT_EQ(linkDownText(LinkState::Open, open, 2, 0), "");
    EXPECT_EQ(linkDownText(LinkState::Silent, open, 0, 0), "the instrument does not answer");
    // A failure record without a failure gives no reason, so the text stays empty even for a
    // closed link.
    EXPECT_EQ(linkDownText(LinkState::Closed, open, 0, 0), "") << "not closed any more";
    EXPECT_EQ(linkDownText(LinkState::Closed, openFailureFor("/nonexistent/ttyUSB7", ENOENT), 0, 0),
              "no such device: /nonexistent/ttyUSB7 (unplugged?)");
}

// An instrument that never answers, through the watchdog's rhythm: 2 s of unanswered messages,
// a restart that zeroes the counters, 2 s holding off. The views' words must hold still and
// count as the status bar does.
TEST(LinkHealth, SilenceIsToldSteadilyWithTheOneRestartCount) {
    const linktest::PtyDevice pty;
    const linktest::PortLink link(pty.SlavePath);
    Settings.ComPortNo = link.PortNo;
    StartUp();
    ASSERT_TRUE(Controller.Port->present());

    LinkHealth health;
    bool toldSilence = false;
    // Four samples a second over four cycles of 4 s; the extra one at 16000 makes the fourth
    // restart.
    for (uint32_t nowMs = 0; nowMs <= 16000; nowMs += 250) {
        const uint32_t phase = nowMs % 4000;
        if (phase == 0 && nowMs > 0) {
            // No tick runs in this test, so the loop does the watchdog's part itself: it counts
            // the restart, stamps it and zeroes both counters.
            ++Controller.WatchdogRestarts;
            Controller.LastRestart = 46372u * 86400u + nowMs / 1000;
            QuorinMetDevice.TxCount = QuorinMetDevice.RxCount = 0;
        } else if (phase < 2000) {
            QuorinMetDevice.TxCount += 12;  // 50 messages a second, no reply
        }
        health.sample(nowMs);
        EXPECT_EQ(health.Restarts, Controller.WatchdogRestarts);
        // Stays set once silence was seen. The samples before that are not checked, as a new state
        // is shown only after it has held for a while.
        toldSilence = toldSilence || health.State == LinkState::Silent;
        if (!toldSilence)
            continue;
        EXPECT_EQ(health.State, LinkState::Silent) << "at " << nowMs;
        // The words must follow the controller's count in the very sample in which it changes.
        EXPECT_EQ(health.DownText,
                  silentLinkText(Controller.WatchdogRestarts, Controller.LastRestart))
            << "at " << nowMs;
    }
    EXPECT_TRUE(toldSilence);
    EXPECT_EQ(Controller.WatchdogRestarts, 4);
}

TEST(LinkHealth, APortThatDoesNotOpenIsToldAtOnceAndItsReasonFollows) {
    Settings.ComPortNo = 0;
    StartUp();
    LinkHealth health;
    // A single sample is enough, since the first state seen is shown without the one-second delay.
    health.sample(10);
    EXPECT_EQ(health.State, LinkState::Closed);
    EXPECT_EQ(health.DownText, "no port: the port number must be 1 or more");
    EXPECT_DOUBLE_EQ(health.SentPerSecond, 0.0);
}

TEST(UsePortDevice, LinksTheConfiguredNumberAndReopensAtTheNextTick) {
    // Taken from the process number, so that test processes running side by side seldom share a
    // link name.
    Settings.ComPortNo = 90000 + static_cast<int32_t>(getpid() % 10000);
    // Makes the port look already opened under this number, so the -1 found below comes from the
    // command. The next tick then sees a changed number and starts up.
    Controller.LastPortNo = Settings.ComPortNo;
    const std::string link =
        platform::writableFolder() + "ports/COM" + std::to_string(Settings.ComPortNo);

    EXPECT_TRUE(Commands.UsePortDevice("/dev/serial/by-id/usb-test-if00-port0"));
    // Reads where the link points, which works without the device being there.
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
