// The figures recover the simulated heater's own parameters: ambient, C-V and transient runs
// through the real link against the simulator's heater model, noise-free, on the fake clock.
#include <cmath>
#include <string>

#include "HeaterSettling.h"
#include "LinkedController.h"
#include "figures/ResultFileFigures.h"

namespace {

// Puts a heater of known parameters into the simulator, measures it in three runs and compares the
// figures computed from the result files with those parameters. SetUp writes the case into the
// heater model first and then the matching values into the variable table. The test body sets the
// settling, starts a run by writing HighState and cycles until both state machines are back at 0.
// Order matters: each run starts from the currents the one before it left in the table.
struct HeaterCase {
    const char* Name;
    double ResistanceOhm;
    double AlphaPerK;
    double ThermalResistanceKPerW;
    double TimeConstantS;
};

// Within this share of the simulator's value.
constexpr double kTolerance = 0.005;

class FiguresAccuracy : public LinkedController, public ::testing::WithParamInterface<HeaterCase> {
protected:
    void SetUp() override {
        LinkedController::SetUp();
        const HeaterCase& c = GetParam();
        HeaterParameters& p = Sim.Heater.Parameters;
        p.ResistanceAmbientOhm = c.ResistanceOhm;
        p.AlphaPerK = c.AlphaPerK;
        p.ThermalResistanceKPerW = c.ThermalResistanceKPerW;
        p.TimeConstantS = c.TimeConstantS;
        // Starts the model at its ambient temperature, so no leftover warmth enters the first run.
        Sim.Heater.TemperatureC = p.AmbientC;
        Sim.NoiseScale = 0;
        Settings.AddRecordDateTime = 0;
        runFor(1000);
        // The program's table tells the heater as the simulator has it.
        Variables.Alpha.SetValue(static_cast<float>(c.AlphaPerK * 1000));
        Variables.TempAmb.SetValue(static_cast<float>(p.AmbientC));
    }

    void settleFor(double highestCurrentMa) {
        Variables.Settling.SetValue(settlingFor(Sim.Heater.Parameters, highestCurrentMa));
    }

    // A read problem is reported without stopping the test; the empty figures returned then make
    // expectWithin name the key as missing.
    HeaterFigures figuresOf(const std::string& file) {
        const ResultFileFigures read = figuresOfResultFile(Folder.file(file), {});
        EXPECT_TRUE(read.Problem.empty()) << read.Problem;
        return read.Figures.value_or(HeaterFigures{});
    }

    // The tolerance is a share of the expected value: 0.04 allows 0.0002 either way. The ASSERT
    // leaves only this helper, so the caller goes on to its next figure.
    static void expectWithin(const HeaterFigures& figures, const char* key, double expected) {
        const Figure* figure = figures.find(key);
        ASSERT_TRUE(figure != nullptr && figure->Value)
            << key << ": " << (figure ? figure->Reason : "missing");
        EXPECT_NEAR(*figure->Value, expected, kTolerance * std::abs(expected)) << key;
    }
};

TEST_P(FiguresAccuracy, NoiseFreeRunsRecoverTheHeatersParameters) {
    const HeaterParameters& p = Sim.Heater.Parameters;
    constexpr double kHighestMa = 100;

    settleFor(2.5);
    QuorinMetDevice.HighState = 80;
    ASSERT_TRUE(runUntilIdle(600000));
    EXPECT_NEAR(Variables.RAmb.Value, p.ResistanceAmbientOhm, kTolerance * p.ResistanceAmbientOhm);

    // Self-heating slows the approach at the highest current. For the Default heater G is 0.00393
    // * 0.1 * 0.1 * 100 * 40 = 0.157, so the settling grows from about 30 s to about 35.6 s.
    settleFor(kHighestMa);
    Variables.ISetMax.SetValue(static_cast<float>(kHighestMa));
    Variables.DeltaISet.SetValue(20.0f);
    QuorinMetDevice.HighState = 96;
    ASSERT_TRUE(runUntilIdle(6000000));
    ASSERT_FALSE(Settings.RecordFile.empty());
    const HeaterFigures cv = figuresOf(Settings.RecordFile);
    // The figure is in K/mW and the parameter in K/W: 40 becomes 0.04.
    expectWithin(cv, "ThermalResistance", p.ThermalResistanceKPerW / 1000);
    expectWithin(cv, "ResistanceAtZeroPower", p.ResistanceAmbientOhm);

    // From the ambient current, one step up to the highest, well inside the current limit.
    Variables.ISetMax.SetValue(static_cast<float>(2 * kHighestMa));
    // The step is the distance still missing: from 2.5 mA it is 97.5, which lands on 100 mA.
    Variables.DeltaISet.SetValue(static_cast<float>(kHighestMa - Variables.ISet.Value));
    QuorinMetDevice.HighState = 112;
    ASSERT_TRUE(runUntilIdle(6000000));
    ASSERT_FALSE(Settings.TransientFile.empty());
    const HeaterFigures transient = figuresOf(Settings.TransientFile);
    expectWithin(transient, "ThermalTimeConstant", p.TimeConstantS);
    const Figure* apparent = transient.find("ApparentTimeConstant");
    ASSERT_TRUE(apparent && apparent->Value);
    // The margin of 1 % is twice the tolerance, so the two time constants cannot pass as one. With
    // G = 0.157 the Default heater should show about 3 / 0.843 = 3.56 s, well above the 3.03 s
    // asked for.
    EXPECT_GT(*apparent->Value, p.TimeConstantS * (1 + 2 * kTolerance))
        << "at a constant current the approach is slower than the thermal time constant";
}

INSTANTIATE_TEST_SUITE_P(Heaters, FiguresAccuracy,
                         ::testing::Values(HeaterCase{"Default", 100.0, 3.93e-3, 40.0, 3.0},
                                           HeaterCase{"SmallFast", 50.0, 3.5e-3, 80.0, 0.8}),
                         [](const ::testing::TestParamInfo<HeaterCase>& info) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores, and no duplicates.
                             return std::string(info.param.Name);
                         });

}  // namespace
