// The figures of C-V and transient runs from their samples: exact recovery, significance, and a
// reason instead of a number for data that cannot carry one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "figures/RunFigures.h"
#include "tests/figures/ResultTables.h"

namespace {

// A record file's columns for a heater whose temperature is TempAmb + rise(P).
template <typename Rise>
ResultTable cvTable(int points, double maxPowerMw, Rise rise, double noiseOhm = 0) {
    // The seed is fixed, so a test meets the same noise in each run and its limits cannot fail by
    // chance now and then.
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> iset, power, resistance;
    for (int i = 0; i < points; ++i) {
        // The last row lands on maxPowerMw: 21 points up to 1000 mW are 50 mW apart. At least two
        // points are needed, since one would divide zero by zero.
        const double p = maxPowerMw * i / (points - 1);
        iset.push_back(i);
        power.push_back(p);
        // The temperature rise becomes a resistance through the coefficient, which is per kK. The
        // noise is added in Ohm afterwards, so a noiseOhm of 0 leaves the exact model.
        resistance.push_back(kRAmb * (1.0 + kAlpha / 1000.0 * rise(p)) + noiseOhm * gauss(random));
    }
    const auto constant = [points](double value) { return std::vector<double>(points, value); };
    // The three constants come last so that a test can cut them off by shortening the table to
    // three columns.
    return tableOf(
        {"ISet", "PLoad", "Resistance", "RAmb", "Alpha", "TempAmb"},
        {iset, power, resistance, constant(kRAmb), constant(kAlpha), constant(kTempAmb)});
}

// A transient file's Time and RDc columns for a sum of exponentials.
ResultTable transientTable(double final, const std::vector<std::pair<double, double>>& terms,
                           int points = 100, double noiseOhm = 0) {
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> time, rdc;
    for (int i = 0; i < points; ++i) {
        // The first sample is at 0.05 s, not at the step itself, and the default 100 points end at
        // 5 s. A test of the start resistance must allow for that first interval.
        const double t = 0.05 * (i + 1);
        // A negative amplitude starts below the final value and gives a rising curve, a positive
        // one a falling curve.
        double r = final;
        for (const auto& [amplitude, tau] : terms)
            r += amplitude * std::exp(-t / tau);
        time.push_back(t);
        rdc.push_back(r + noiseOhm * gauss(random));
    }
    return tableOf({"Time", "RDc"}, {time, rdc});
}

// A missing figure or one without a value fails the test here with its reason, but does not stop
// it. The NaN returned makes the caller's comparison fail as well, where reading the empty value
// would be undefined.
double valueOf(const HeaterFigures& figures, const std::string& key) {
    const Figure* figure = figures.find(key);
    if (figure == nullptr || !figure->Value) {
        ADD_FAILURE() << key << ": " << (figure ? figure->Reason : "missing");
        return std::numeric_limits<double>::quiet_NaN();
    }
    return *figure->Value;
}

// The tests that use these options count on a working temperature of 300 °C.
const FigureOptions kDefaults;

TEST(CurrentVoltageFigures, RecoverTheThermalResistanceOfAStraightLine) {
    const double rth = 0.04;  // K/mW
    const HeaterFigures figures = currentVoltageFigures(
        cvTable(21, 1000, [rth](double p) { return rth * p; }), {}, kDefaults);
    // The samples carry no noise, so the tolerances allow for little more than rounding.
    EXPECT_NEAR(valueOf(figures, "ThermalResistance"), rth, rth * 1e-9);
    EXPECT_NEAR(valueOf(figures, "ResistanceAtZeroPower"), kRAmb, 1e-9);
    // 100 * 0.00393 * 0.04 = 0.01572 Ohm/mW.
    EXPECT_NEAR(valueOf(figures, "ResistanceSlope"), kRAmb * kAlpha / 1000 * rth, 1e-12);
    EXPECT_NEAR(valueOf(figures, "HighestTemperature"), kTempAmb + rth * 1000, 1e-9);
    EXPECT_FALSE(figures.find("QuadraticTerm")->Value) << "a straight line has none";
    const Figure& power = *figures.find("PowerAtWorkingTemperature");
    // (300 - 25) / 0.04 = 6875 mW, far beyond the measured 1000 mW, so the note has to say that
    // the figure is extrapolated.
    EXPECT_NEAR(valueOf(figures, "PowerAtWorkingTemperature"), (300 - kTempAmb) / rth, 1e-6);
    EXPECT_NE(power.Note.find("extrapolated"), std::string::npos) << "65 °C was the highest";
    EXPECT_EQ(power.Points, 21);
}

TEST(CurrentVoltageFigures, PowerInsideTheMeasuredRangeIsInterpolated) {
    FigureOptions options;
    // 45 °C is 20 K above ambient and needs 20 / 0.04 = 500 mW, the middle of the measured range.
    // The title follows this option too.
    options.WorkingTemperatureC = 45;
    const HeaterFigures figures =
        currentVoltageFigures(cvTable(21, 1000, [](double p) { return 0.04 * p; }), {}, options);
    EXPECT_NEAR(valueOf(figures, "PowerAtWorkingTemperature"), 500, 1e-6);
    EXPECT_EQ(figures.find("PowerAtWorkingTemperature")->Note, "interpolated");
    EXPECT_EQ(figures.find("PowerAtWorkingTemperature")->Title, "power at 45 \u00b0C");
}

TEST(CurrentVoltageFigures, ASignificantCurveGetsItsQuadraticTerm) {
    // At full power the quadratic part adds 20 K, or 7.86 Ohm, against noise of 0.001 Ohm. The
    // little noise keeps the uncertainty above zero, which the tolerance below is made of.
    const HeaterFigures figures = currentVoltageFigures(
        cvTable(
            21, 1000, [](double p) { return 0.04 * p + 2e-5 * p * p; }, 0.001),
        {}, kDefaults);
    const Figure& quadratic = *figures.find("QuadraticTerm");
    ASSERT_TRUE(quadratic.Value) << quadratic.Reason;
    EXPECT_NEAR(*quadratic.Value, 2e-5, 4 * *quadratic.Uncertainty);
}

TEST(CurrentVoltageFigures, NoiseGivesAnUncertaintyThatCoversTheTruth) {
    const double rth = 0.04;
    const HeaterFigures figures =
        currentVoltageFigures(cvTable(
                                  41, 1000, [rth](double p) { return rth * p; }, 0.05),
                              {}, kDefaults);
    const Figure& figure = *figures.find("ThermalResistance");
    ASSERT_TRUE(figure.Value && figure.Uncertainty);
    EXPECT_GT(*figure.Uncertainty, 0);
    // The limit from above matters as much as the one from below: with a huge uncertainty the next
    // check would pass for almost any value.
    EXPECT_LT(*figure.Uncertainty, rth * 0.05);
    EXPECT_NEAR(*figure.Value, rth, 4 * *figure.Uncertainty);
}

TEST(CurrentVoltageFigures, WithoutTheConstantsOnlyTheResistanceFiguresRemain) {
    ResultTable table = cvTable(5, 100, [](double p) { return 0.04 * p; });
    // Names and Columns run in parallel and must be shortened together.
    table.Names.resize(3);  // no RAmb, Alpha or TempAmb column
    table.Columns.resize(3);
    const HeaterFigures figures = currentVoltageFigures(table, {}, kDefaults);
    EXPECT_TRUE(figures.find("ResistanceAtZeroPower")->Value);
    // Alpha and TempAmb are gone as well, but the reason names RAmb, the one that Ambient
    // Resistance can measure.
    EXPECT_EQ(figures.find("ThermalResistance")->Reason,
              "no thermal resistance: the ambient resistance RAmb is not known (Ambient "
              "Resistance measures it)");
    HeaterConstants constants{kRAmb, kAlpha, kTempAmb, {}};
    EXPECT_NEAR(valueOf(currentVoltageFigures(table, constants, kDefaults), "ThermalResistance"),
                0.04, 1e-9)
        << "constants from the run's table serve a file that lacks them";
}

TEST(TransientFigures, RecoverTheTimeConstantAndCorrectIt) {
    // The ambient temperature is left out: the correction needs the ambient resistance, not the
    // temperature.
    const HeaterFigures figures =
        transientFigures(transientTable(120, {{-20, 3.5}}), HeaterConstants{kRAmb, kAlpha, {}, {}});
    EXPECT_NEAR(valueOf(figures, "ApparentTimeConstant"), 3.5, 3.5e-6);
    EXPECT_NEAR(valueOf(figures, "FinalResistance"), 120, 1e-6);
    // This is the fitted curve at the first sample, 0.05 s after the step: about 100.28 Ohm, not
    // the 100 Ohm of the step itself.
    EXPECT_NEAR(valueOf(figures, "StartResistance"), 120 - 20 * std::exp(-0.05 / 3.5), 1e-6);
    // The apparent constant is scaled by RAmb over the final resistance: 3.5 * 100 / 120 = 2.92 s.
    EXPECT_NEAR(valueOf(figures, "ThermalTimeConstant"), 3.5 * kRAmb / 120, 1e-5);
    // From 10 to 90 % an exponential takes its time constant times ln 9, here 7.69 s. The samples
    // end at 5 s, so the figure has to come from the fit and not from reading the samples.
    EXPECT_NEAR(valueOf(figures, "RiseTime"), 3.5 * std::log(9.0), 1e-5);
    EXPECT_NEAR(valueOf(figures, "RSquared"), 1.0, 1e-9);
    EXPECT_LT(valueOf(figures, "ResidualRms"), 1e-6);
    EXPECT_FALSE(figures.find("SecondTimeConstant")->Value);
}

TEST(TransientFigures, AFallingStepFitsAsWellAsARisingOne) {
    // The resistance falls from nearly 120 to 105 Ohm. No constants are given, so the apparent
    // constant is found but its correction gives a reason.
    const HeaterFigures figures = transientFigures(transientTable(105, {{15, 2.0}}), {});
    EXPECT_NEAR(valueOf(figures, "ApparentTimeConstant"), 2.0, 2e-6);
    EXPECT_EQ(figures.find("ThermalTimeConstant")->Reason,
              "no thermal time constant: the ambient resistance RAmb is not known (Ambient "
              "Resistance measures it)");
}

TEST(TransientFigures, ASecondProcessGetsItsOwnTimeConstant) {
    // The faster process has a fifth of the total amplitude and a time constant of just four
    // sample intervals.
    const HeaterFigures figures =
        transientFigures(transientTable(120, {{-16, 2.0}, {-4, 0.2}}), {});
    EXPECT_NEAR(valueOf(figures, "SecondTimeConstant"), 0.2, 0.002);
}

TEST(TransientFigures, NoiseGivesAnUncertaintyThatCoversTheTruth) {
    // Noise of 0.02 Ohm on a step of 20 Ohm must widen the uncertainty without being taken for a
    // second exponential.
    const HeaterFigures figures =
        transientFigures(transientTable(120, {{-20, 3.0}}, 100, 0.02), {});
    const Figure& tau = *figures.find("ApparentTimeConstant");
    ASSERT_TRUE(tau.Value && tau.Uncertainty);
    EXPECT_NEAR(*tau.Value, 3.0, 4 * *tau.Uncertainty);
    EXPECT_LT(*tau.Uncertainty, 0.3);
    EXPECT_FALSE(figures.find("SecondTimeConstant")->Value) << "noise is no second process";
}

// Data that cannot carry a figure: each gives its reason, and no figure is a NaN or infinite.
TEST(RunFigures, BadDataGivesReasonsNeverNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Key picks the figure to look at, and Reason is a piece of the text expected in it, not the
    // whole.
    struct Case {
        const char* Name;
        RunKind Run;
        ResultTable Table;
        const char* Key;
        const char* Reason;
    };
    // A current-voltage fit needs 3 usable samples and a transient fit 6. The cases of standing
    // power, resistance or time hold enough samples, so the count does not reject them first. The
    // four negative powers are left out before the fit, and the text tells how many went. In the
    // last case 5 s of a time constant of 1000 s show about 0.5 % of the rise, too little to tell
    // where it would settle.
    const std::vector<Case> cases = {
        {"NaN power", RunKind::CurrentVoltage,
         tableOf({"ISet", "PLoad", "RDc"}, {{1, 2, 3}, {nan, nan, nan}, {100, 101, 102}}),
         "ThermalResistance", "only 0 usable samples, at least 3 needed (3 with a negative"},
        {"infinite resistance", RunKind::Transient,
         tableOf({"Time", "RDc"}, {{1, 2, 3, 4, 5, 6, 7}, {inf, inf, inf, inf, inf, inf, inf}}),
         "ApparentTimeConstant", "no time constant: only 0 usable samples, at least 6 needed"},
        {"one point", RunKind::CurrentVoltage,
         tableOf({"ISet", "PLoad", "RDc"}, {{1}, {10}, {100}}), "ResistanceAtZeroPower",
         "no resistance at zero power: only 1 usable sample, at least 3 needed"},
        {"all powers equal", RunKind::CurrentVoltage,
         tableOf({"ISet", "PLoad", "RDc"}, {{1, 2, 3, 4}, {50, 50, 50, 50}, {100, 101, 102, 103}}),
         "ResistanceSlope", "no resistance rise with power: the power did not change"},
        {"all resistances equal", RunKind::Transient,
         tableOf({"Time", "RDc"}, {{1, 2, 3, 4, 5, 6, 7}, {100, 100, 100, 100, 100, 100, 100}}),
         "ApparentTimeConstant",
         "no time constant: the resistance did not change by more than its noise"},
        {"cut short", RunKind::Transient,
         tableOf({"Time", "RDc"}, {{0.05, 0.1, 0.15, 0.2}, {100, 105, 108, 110}}), "RiseTime",
         "no 10-90 % rise time: only 4 usable samples, at least 6 needed"},
        {"negative power", RunKind::CurrentVoltage,
         tableOf({"ISet", "PLoad", "RDc"},
                 {{1, 2, 3, 4}, {-5, -10, -15, -20}, {100, 101, 102, 103}}),
         "ResistanceAtZeroPower",
         "(4 with a negative, zero or missing power or resistance left out)"},
        {"no samples", RunKind::Transient, tableOf({"Time", "RDc"}, {{}, {}}), "FinalResistance",
         "no final resistance: only 0 usable samples, at least 6 needed"},
        {"no resistance column", RunKind::CurrentVoltage,
         tableOf({"ISet", "PLoad"}, {{1, 2, 3}, {1, 2, 3}}), "ThermalResistance",
         "no thermal resistance: the file holds no resistance column"},
        {"time standing still", RunKind::Transient,
         tableOf({"Time", "RDc"}, {{2, 2, 2, 2, 2, 2}, {100, 102, 104, 105, 106, 107}}),
         "ApparentTimeConstant", "no time constant: the time did not advance"},
        {"no rise within the run", RunKind::Transient, transientTable(200, {{-100, 1000}}),
         "ApparentTimeConstant",
         "no time constant: the resistance was still far from settling when the run ended"},
    };
    for (const Case& c : cases) {
        // No heater constants are passed, and the tables lack them too. The thermal resistance is
        // still expected to blame the samples or the missing column, so those reasons go before
        // that of an unknown RAmb.
        const HeaterFigures figures = runFigures(c.Run, c.Table, {}, kDefaults);
        const Figure* figure = figures.find(c.Key);
        ASSERT_NE(figure, nullptr) << c.Name;
        EXPECT_FALSE(figure->Value) << c.Name;
        EXPECT_NE(figure->Reason.find(c.Reason), std::string::npos)
            << c.Name << ": " << figure->Reason;
        // Beyond the one named, each figure of the run is checked, since bad samples may spoil
        // others. The search is for bare letters, so a title or reason with "inf" or "nan" inside
        // a word would fail here too.
        for (const Figure& each : figures.Items) {
            const std::string text = figureText(each);
            EXPECT_EQ(text.find("nan"), std::string::npos) << c.Name << ": " << text;
            EXPECT_EQ(text.find("inf"), std::string::npos) << c.Name << ": " << text;
            if (each.Value)
                EXPECT_TRUE(std::isfinite(*each.Value)) << c.Name << ": " << text;
            else
                EXPECT_EQ(each.Reason.rfind("no ", 0), 0u) << c.Name << ": " << each.Key;
        }
    }
}

TEST(RunFigures, TheTableTellsItsRun) {
    // ISet decides for a current-voltage run even when a Time column stands beside it; RDc with
    // Time and no ISet means a transient, and unknown names give no run at all.
    EXPECT_EQ(runOfTable(tableOf({"ISet", "Time"}, {{1}, {1}})), RunKind::CurrentVoltage);
    EXPECT_EQ(runOfTable(tableOf({"ISense", "RDc", "Time"}, {{1}, {1}, {1}})), RunKind::Transient);
    EXPECT_EQ(runOfTable(tableOf({"A", "B"}, {{1}, {1}})), std::nullopt);
}

TEST(RunFigures, TheAmbientRunTellsItsResistanceAndCoefficient) {
    // The resistance counts as one measured point, while the coefficient is an input of the run
    // and so is noted as used, without points.
    const HeaterFigures figures = ambientFigures(HeaterConstants{100.2, 3.93, 25.0, {}});
    EXPECT_EQ(figureText(*figures.find("RAmb")),
              "ambient resistance: 100.2 Ohm (as measured, 1 point)");
    EXPECT_EQ(figureText(*figures.find("Alpha")), "temperature coefficient: 3.93 1/kK (as used)");
    // Without a resistance the figure gives a reason instead of showing 0 Ohm.
    EXPECT_EQ(figureText(*ambientFigures({}).find("RAmb")),
              "no ambient resistance: the run gave no positive resistance");
}

}  // namespace
