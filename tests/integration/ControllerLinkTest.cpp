// The controller, the real serial port and the simulated instrument keep the variables in step.
#include <string>
#include <vector>

#include "LinkedController.h"

namespace {

using ControllerLink = LinkedController;

TEST_F(ControllerLink, StartUpWritesGoOutFirstThenTheHiLoPollOrder) {
    runFor(60 * kTickInterval);
    const std::vector<std::string> expected = {
        // Pending writes after the table build, lowest index first; variables the host does
        // not control (HVSet while HVConEna is on, the read-backs) are only marked delivered.
        "HVConEna=1", "ISet=25", "IAcSet=25", "GenFreq=25", "DemodFreq=25", "DemodBW=350",
        "LoopQuery=0", "LoopQueryTime=0",
        // Then each HI variable once per pass and one LO variable after it.
        "HVSet?", "ISense?", "VSense?", "VSat?", "IAc?", "VAc?", "RDc?", "RAc?", "PLoad?", "PSat?",
        "Time?", "HVConEna?", "HVSet?", "ISense?", "VSense?", "VSat?", "IAc?", "VAc?", "RDc?",
        "RAc?", "PLoad?", "PSat?", "Time?", "ISet?", "HVSet?"};
    const std::vector<std::string> sent = wire();
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + expected.size()), expected);
    EXPECT_EQ(StartUps, 1) << "one start-up for the port number, no watchdog restart";
    EXPECT_NE(Controller.OpenPortNo, -1);
}

TEST_F(ControllerLink, ReceivedValuesReachTheRecordsAndTheDerivedQuantities) {
    runFor(3000);
    // 2.5 mA through the cold 100 Ohm element.
    EXPECT_NEAR(Variables.ISense.Value, 2.5f, 0.15f);
    EXPECT_NEAR(Variables.VSense.Value, 0.25f, 0.02f);
    EXPECT_NEAR(Variables.RDc.Value, 100.0f, 2.0f);
    EXPECT_NEAR(Variables.RAc.Value, 100.0f, 2.0f);
    EXPECT_NEAR(Variables.Resistance.Value, Variables.RAc.Value, 0.5f) << "ResSource selects RAc";
    EXPECT_GT(Variables.ISense.Downloads, 5);
    // The 13 start-up writes of variables the host does not control are counted but never
    // sent, so they stay unanswered; every message that went out was answered, but the last.
    EXPECT_LE(QuorinMetDevice.TxCount - QuorinMetDevice.RxCount, 14);
    EXPECT_EQ(StartUps, 1);
}

TEST_F(ControllerLink, OperatorChangeIsWrittenAtTheNextFreeTick) {
    runFor(1000);
    Variables.ISet.SetValue(12.5f);
    cycle();
    EXPECT_EQ(wire().back(), "ISet=125");
    runFor(1000);
    EXPECT_NEAR(Variables.ISense.Value, 12.5f, 0.3f) << "the instrument follows the new set point";
}

TEST_F(ControllerLink, SilentInstrumentMakesTheWatchdogReopenAfter101UnansweredMessages) {
    Sim.Faults.Silent = true;
    int32_t largestGap = 0;
    const bool restarted = runUntil(
        [&] {
            if (Controller.LinkHoldOff != 0)
                return true;
            largestGap = std::max(largestGap, QuorinMetDevice.TxCount - QuorinMetDevice.RxCount);
            return false;
        },
        10000);
    ASSERT_TRUE(restarted);
    EXPECT_EQ(largestGap, 101) << "100 unanswered messages are tolerated, the 101st is not";
    EXPECT_EQ(StartUps, 2);
    EXPECT_EQ(QuorinMetDevice.TxCount, 0);

    Sim.Faults.Silent = false;
    runFor(5000);  // 2 s hold-off, then polling again
    EXPECT_EQ(StartUps, 2) << "the answering instrument keeps the link up";
    EXPECT_GT(QuorinMetDevice.RxCount, 100);
}

TEST_F(ControllerLink, UnpluggedInstrumentIsReopenedAndPolledAgain) {
    Sim.Faults.UnplugAfterMs = 2000;
    Sim.Faults.ReopenAfterMs = 1000;
    runFor(1900);
    const int32_t before = Variables.ISense.Downloads;
    EXPECT_GT(before, 3);

    // While unplugged nothing answers; the watchdog restarts the link until the device is back.
    runFor(6000);
    Sim.Faults.UnplugAfterMs = 0;
    runFor(4000);
    EXPECT_GE(StartUps, 2);
    EXPECT_NE(Controller.OpenPortNo, -1);
    const int32_t after = Variables.ISense.Downloads;
    runFor(2000);
    EXPECT_GT(Variables.ISense.Downloads, after) << "polled again after the reopen";
    EXPECT_NEAR(Variables.ISense.Value, 2.5f, 0.15f);
}

TEST_F(ControllerLink, ASecondProgramCannotOpenThePortInUse) {
    runFor(200);
    ASSERT_NE(Controller.OpenPortNo, -1);
    int32_t second = Settings.ComPortNo;
    comport other(second, kBaudRate, kByteSize, kNoParity, kOneStopBit);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(other.readAvailable(), kPortAbsent);
    runFor(200);
    EXPECT_EQ(StartUps, 1) << "the first program keeps its port";
}

}  // namespace
