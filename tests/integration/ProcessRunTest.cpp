// Measurements end to end: the process machines drive the simulated heater through the real link.
#include <string>
#include <vector>

#include "LinkedController.h"
#include "ResultFile.h"
#include "platform/CNumeric.h"
#include "process/ProcessStates.h"

namespace {

// Starts ambient, C-V and transient measurements by writing HighState, cycles until both state
// machines are back at 0 and checks what is left behind: values in the variable table, fields of
// the result files and lines the simulator received. The last test instead lowers the current
// limit beneath a running C-V measurement. File fields arrive as text and are turned into numbers
// before they are compared. Counts of received lines cover the whole connection, start-up
// included.
double number(const std::string& text) {
    return platform::parseDecimal(text.c_str());
}

class ProcessRun : public LinkedController {
protected:
    void SetUp() override {
        LinkedController::SetUp();
        Settings.AddRecordDateTime = 0;
        runFor(1000);  // start-up writes done, polling under way
    }
};

TEST_F(ProcessRun, AmbientResistanceStoresTheColdResistance) {
    Variables.Settling.SetValue(1.0f);
    QuorinMetDevice.HighState = 80;
    ASSERT_TRUE(runUntilIdle(10000));
    EXPECT_NEAR(Variables.RAmb.Value, 100.0f, 1.5f) << "2.5 mA hardly warms the element";
    EXPECT_EQ(Variables.ISet.Value, 2.5f) << "2.0 is raised to ISetMin";
    // The wire carries tenths of a mA, so 2.5 mA is sent as 25.
    EXPECT_EQ(count("ISet=25"), 2) << "start-up and after the ambient current was floored";
}

TEST_F(ProcessRun, CurrentVoltageRunWritesARecordFile) {
    Variables.Settling.SetValue(0.5f);
    Variables.ISetMax.SetValue(10.0f);
    QuorinMetDevice.HighState = 96;
    ASSERT_TRUE(runUntilIdle(30000));
    ASSERT_EQ(Settings.RecordFile, "record_0001.dat");
    const Table table = readResultTable(Folder.file("record_0001.dat"));
    ASSERT_EQ(table.size(), 5u) << "header and the samples at 2.5, 5, 7.5 and 10 mA";
    EXPECT_EQ(table.front().size(), 34u);
    const size_t iset = columnOf(table, "ISet");
    const size_t isense = columnOf(table, "ISense");
    const size_t vsense = columnOf(table, "VSense");
    for (size_t row = 1; row < table.size(); ++row) {
        // Row 0 is the header, so row 1 is 2.5 mA and row 4 is 10 mA.
        const double setPoint = 2.5 * static_cast<double>(row);
        // The set point is compared exactly because it is commanded, while the measured current
        // below gets a tolerance.
        EXPECT_DOUBLE_EQ(number(table[row][iset]), setPoint);
        EXPECT_NEAR(number(table[row][isense]), setPoint, 0.3);
        // About 100 Ohm: VSense in V is a tenth of the current in mA.
        EXPECT_NEAR(number(table[row][vsense]) / number(table[row][isense]), 0.1, 0.005);
    }
    EXPECT_EQ(Variables.Progress.Value, 0.0f);
}

TEST_F(ProcessRun, TransientRunWritesOneHundredRowsOfRisingTime) {
    Variables.Settling.SetValue(0.5f);
    QuorinMetDevice.HighState = 112;
    ASSERT_TRUE(runUntilIdle(30000));
    ASSERT_EQ(Settings.TransientFile, "trans_0001.dat");
    const Table table = readResultTable(Folder.file("trans_0001.dat"));
    ASSERT_EQ(table.size(), 101u);
    const std::vector<std::string> header = {"ISense", "VSense", "IAc",   "VAc",
                                             "RDc",    "RAc",    "PLoad", "Time"};
    EXPECT_EQ(table.front(), header);
    const size_t time = columnOf(table, "Time");
    // Starts at 2 because row 0 is the header and row 1 has no sample before it. Equal
    // neighbouring times are allowed; the check after the loop makes sure that time moves on at
    // all.
    for (size_t row = 2; row < table.size(); ++row)
        EXPECT_GE(number(table[row][time]), number(table[row - 1][time])) << row;
    EXPECT_GT(number(table.back()[time]), number(table[1][time]));
    EXPECT_EQ(count("MeasData?"), 1) << "one request per series";
    EXPECT_EQ(count("LoopQueryTime=10000"), 1);
    EXPECT_EQ(Variables.ISet.Value, 2.5f) << "the current step is taken back";
}

TEST_F(ProcessRun, OverCurrentTripsTheRunAndTakesTheCurrentDown) {
    Variables.Settling.SetValue(0.5f);
    Variables.ISetMax.SetValue(20.0f);
    QuorinMetDevice.HighState = 96;
    // Waits for more than 6 mA so that the limit of 5 mA set next is exceeded at once, not merely
    // approached.
    ASSERT_TRUE(runUntil([] { return Variables.ISense.Value > 6.0f; }, 20000));
    // The measured current now exceeds the limit: the safety trip stops the heater.
    Variables.ISetMax.SetValue(5.0f);
    ASSERT_TRUE(runUntilIdle(10000));
    EXPECT_GE(count("ISet=0"), 1) << "STOP takes the current to 0 on the wire";
    EXPECT_EQ(Settings.RecordFile, "record_0001.dat") << "the samples so far are kept";
    // The states are idle before the current is back: the stop goes to 0 first, and this second
    // lets ISetMin be set and measured again.
    runFor(1000);
    EXPECT_NEAR(Variables.ISense.Value, 2.5f, 0.2f) << "back at ISetMin";
}

}  // namespace
