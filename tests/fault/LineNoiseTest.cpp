// Garbage bytes and over-long lines in a line filled to its full rate while the program polls:
// values still arrive, the link stays up and the receive line stays inside its buffer.
#include <string>

#include "FaultRun.h"

namespace {

constexpr uint32_t kNoisyMs = 5000;

struct NoiseCase {
    const char* Name;
    double GarbageRate;
    double LongLineRate;
    uint32_t LongLineLength;
    bool CrLf;
};

std::ostream& operator<<(std::ostream& out, const NoiseCase& c) {
    return out << c.Name;
}

class LineNoise : public FaultRun, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(LineNoise, ValuesArriveAndTheReceiveLineStaysInItsBuffer) {
    const NoiseCase& c = GetParam();
    Sim.Flood = true;
    Sim.Faults.GarbageRate = c.GarbageRate;
    Sim.Faults.LongLineRate = c.LongLineRate;
    Sim.Faults.LongLineLength = c.LongLineLength;
    Sim.Faults.CrLf = c.CrLf;
    const int32_t rxBefore = QuorinMetDevice.RxCount;

    int cycles = 0;
    int cyclesAtTheRightCurrent = 0;
    for (uint32_t elapsed = 0; elapsed < kNoisyMs; elapsed += kTickInterval) {
        cycle();
        ASSERT_GE(QuorinMetDevice.RxLength, 0);
        ASSERT_LE(QuorinMetDevice.RxLength, kRxLineLength);
        ++cycles;
        cyclesAtTheRightCurrent += isAtStartCurrent(Variables.ISense.Value) ? 1 : 0;
    }

    // The flood alone is about 1000 lines/s; each line counts, whatever it holds.
    EXPECT_GT(QuorinMetDevice.RxCount - rxBefore, static_cast<int32_t>(kNoisyMs / 2));
    EXPECT_GT(Variables.ISense.Downloads, 100);
    EXPECT_GT(cyclesAtTheRightCurrent, cycles / 2)
        << "a damaged line may carry a wrong value now and then, most do not";
    EXPECT_EQ(StartUps, 1) << "more lines arrive than go out: the watchdog never fires";

    Sim.Faults = FaultModes{};
    Sim.Flood = false;
    Variables.ISet.SetValue(12.5f);
    runFor(1000);
    EXPECT_NEAR(Variables.ISense.Value, 12.5f, 0.3f) << "the link works on as before";
}

INSTANTIATE_TEST_SUITE_P(Faults, LineNoise,
                         ::testing::Values(NoiseCase{"GarbageBytes", 0.5, 0.0, 0, false},
                                           NoiseCase{"LinesOverTheBuffer", 0.0, 0.02, 3000, false},
                                           NoiseCase{"LinesOneOverTheBuffer", 0.0, 0.05,
                                                     kRxLineLength + 1, false},
                                           NoiseCase{"EverythingWithCrLf", 0.3, 0.02, 3000, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
