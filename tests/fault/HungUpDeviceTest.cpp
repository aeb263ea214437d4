// The instrument's device hangs up or goes away while the link is polling: the link restarts at
// the next tick, also after a stream of unsolicited lines that the watchdog counts as replies.
#include "FaultRun.h"

namespace {

struct HangUpCase {
    const char* Name;
    int32_t Credit;  // lines received beyond the messages sent before the hang-up
};

std::ostream& operator<<(std::ostream& out, const HangUpCase& c) {
    return out << c.Name;
}

class HungUpDevice : public FaultRun, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HungUpDevice, LinkRestartsAtTheNextTick) {
    ASSERT_GT(Variables.ISense.Downloads, 0) << "polling under way";
    // A transient's data stream, or noise, arrives without being asked for: every such line
    // counts as received, so the watchdog would need this many more silent messages.
    QuorinMetDevice.RxCount += GetParam().Credit;
    const int startUps = StartUps;
    const uint32_t before = FakeNow;

    // The pseudo-terminal goes: reads of the host's side fail with EIO, its node is deleted.
    Sim.Faults.UnplugAfterMs = 1;
    ASSERT_TRUE(runUntil([&] { return StartUps > startUps; }, 200))
        << "still not restarted after " << FakeNow - before << " ms";
    EXPECT_LE(FakeNow - before, 5 * static_cast<uint32_t>(kTickInterval));
    EXPECT_EQ(Controller.OpenPortNo, -1) << "the device is gone, so the reopen fails";

    // The instrument back: the link is up again at a later restart.
    Sim.Faults.UnplugAfterMs = 0;
    Sim.Faults.ReopenAfterMs = 1;
    ASSERT_TRUE(runUntil([] { return Controller.OpenPortNo != -1; }, 3 * kLinkHoldOff));
    const int32_t downloads = Variables.ISense.Downloads;
    // Polling starts after the restart's hold-off.
    EXPECT_TRUE(
        runUntil([&] { return Variables.ISense.Downloads > downloads; }, kLinkHoldOff + 1000));
}

INSTANTIATE_TEST_SUITE_P(Moments, HungUpDevice,
                         ::testing::Values(HangUpCase{"WhilePolling", 0},
                                           HangUpCase{"AfterATransientStream", 2000}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
