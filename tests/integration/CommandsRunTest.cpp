// A measurement run driven through the operator's commands alone, as a front end without a
// window drives it: the controller against the simulated heater on a fake clock.
#include <string>
#include <vector>

#include "LinkedController.h"
#include "ResultFile.h"
#include "control/Commands.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"

namespace {

// Adds to the linked controller a list of the errors the commands report, so a test can require
// that there were none.
class CommandsRun : public LinkedController {
protected:
    void SetUp() override {
        LinkedController::SetUp();
        Commands.ReportError = [this](const std::string& message) { Reported.push_back(message); };
        runFor(1000);  // start-up writes done, polling under way
    }

    // The operator's value for the variable of that name.
    static void setValue(const std::string& name, double value) {
        // ASSERT leaves this helper, not the calling test, which goes on with the variable unset
        // and is marked as failed.
        CQuorinMetDataItem* variable = FindVariable(name);
        ASSERT_NE(variable, nullptr) << name;
        Commands.SetValue(*variable, value);
    }

    std::vector<std::string> Reported;
};

TEST_F(CommandsRun, CurrentVoltageRunWritesARecordFile) {
    setValue("Settling", 0.5);
    setValue("ISetMax", 10.0);
    ASSERT_EQ(Commands.StartMeasurement(RunKind::CurrentVoltage), "");
    // The refusal below depends on the state being shown, so the test first waits until the run is
    // visible.
    ASSERT_TRUE(runUntil([] { return Controller.ShownHighState != 0; }, 1000));
    EXPECT_EQ(Commands.StartMeasurement(RunKind::Transient), "a process is still running")
        << "a second measurement waits until both machines are shown idle";

    ASSERT_TRUE(runUntilIdle(30000));

    const Table table = readResultTable(Folder.file(Settings.RecordFile));
    ASSERT_EQ(table.size(), 5u) << "header and the samples at 2.5, 5, 7.5 and 10 mA";
    const size_t iset = columnOf(table, "ISet");
    const size_t isense = columnOf(table, "ISense");
    for (size_t row = 1; row < table.size(); ++row) {
        // Row 0 is the header, so row 1 stands for 2.5 mA and row 4 for 10 mA. The set point must
        // match exactly, the measured current within 0.3.
        const double setPoint = 2.5 * static_cast<double>(row);
        EXPECT_DOUBLE_EQ(platform::parseDecimal(table[row][iset].c_str()), setPoint);
        EXPECT_NEAR(platform::parseDecimal(table[row][isense].c_str()), setPoint, 0.3);
    }

    // Close comes before the read because the settings file is expected to name the record file
    // once the program has closed.
    Commands.Close();
    EXPECT_NE(readBytes(Folder.file("quorinmet.ini")).find("RecordFile=" + Settings.RecordFile),
              std::string::npos);
    EXPECT_TRUE(Reported.empty());
}

TEST_F(CommandsRun, StopEndsARunAndTakesTheCurrentDown) {
    setValue("Settling", 0.5);
    // A sweep to 20 mA still has steps ahead when the current passes 6 mA, so Stop interrupts it
    // midway.
    setValue("ISetMax", 20.0);
    ASSERT_EQ(Commands.StartMeasurement(RunKind::CurrentVoltage), "");
    ASSERT_TRUE(runUntil([] { return Variables.ISense.Value > 6.0f; }, 20000));

    Commands.Stop();

    // Stop does not leave the machines idle at once; the controller needs further cycles to wind
    // the run down.
    ASSERT_TRUE(runUntilIdle(10000));
    EXPECT_GE(count("ISet=0"), 1) << "STOP takes the current to 0 on the wire";
    runFor(1000);
    EXPECT_NEAR(Variables.ISense.Value, 2.5f, 0.2f) << "back at ISetMin";
    EXPECT_EQ(Commands.StartMeasurement(RunKind::AmbientRes), "") << "idle again";
}

}  // namespace
