// The fitted models as curves: they pass through the fit at the ends of the measured range, name
// the columns whose samples they fit, and are never made of a fit that failed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "figures/RunFigures.h"
#include "tests/figures/ResultTables.h"

namespace {

// At the table's highest power of 1000 mW this is a rise of 40 K, from 25 to 65 °C.
constexpr double kRth = 0.04;  // K/mW

// A C-V record file from 0 to 1000 mW whose Resistance is its RDc (ResSource 0), not its RAc;
// the temperature rises by kRth K/mW plus quadratic K/mW².
ResultTable cvTable(double quadratic = 0) {
    // With no quadratic term the last row has 100 * (1 + 0.00393 * 40) = 115.72 Ohm; the
    // coefficient is per kK, hence the division by 1000. The loop makes 21 rows, and the constant
    // columns below must have the same length.
    std::vector<double> iset, power, resistance, ac;
    for (int i = 0; i <= 20; ++i) {
        const double p = 50.0 * i;
        iset.push_back(i);
        power.push_back(p);
        resistance.push_back(kRAmb * (1.0 + kAlpha / 1000.0 * (kRth * p + quadratic * p * p)));
        // The offset of 0.5 Ohm tells the columns apart: a line fitted to RAc by mistake would
        // miss the tolerance of 1e-9 by far.
        ac.push_back(resistance.back() + 0.5);
    }
    // The order of the names matters: the first test reaches ResSource by its index 4.
    return tableOf(
        {"ISet", "PLoad", "RDc", "RAc", "ResSource", "Resistance", "RAmb", "Alpha", "TempAmb"},
        {iset, power, resistance, ac, std::vector<double>(21, 0), resistance,
         std::vector<double>(21, kRAmb), std::vector<double>(21, kAlpha),
         std::vector<double>(21, kTempAmb)});
}

TEST(FittedCurve, TheCvLinesSpanTheMeasuredPowerAndFitTheirColumns) {
    const HeaterFigures figures = currentVoltageFigures(cvTable(), {}, {});
    // The table has no TempEst column; the curve is worked out from the resistance and the
    // heater's constants.
    const FittedCurve* temperature = figures.curve("PLoad", "TempEst");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->From, 0);
    EXPECT_EQ(temperature->To, 1000);
    EXPECT_EQ(temperature->Parameters.size(), 2u) << "a straight line";
    EXPECT_NEAR(temperature->valueAt(0), kTempAmb, 1e-9);
    EXPECT_NEAR(temperature->valueAt(1000), kTempAmb + kRth * 1000, 1e-9);

    const FittedCurve* resistance = figures.curve("PLoad", "Resistance");
    ASSERT_NE(resistance, nullptr);
    // The same pointer is expected, not an equal curve: one fit answers to both column names.
    EXPECT_EQ(figures.curve("PLoad", "RDc"), resistance) << "ResSource takes RDc";
    EXPECT_EQ(figures.curve("PLoad", "RAc"), nullptr) << "RAc is not the resistance fitted";
    EXPECT_EQ(figures.curve("ISet", "Resistance"), nullptr) << "fitted over PLoad only";
    EXPECT_NEAR(resistance->valueAt(1000), kRAmb * (1.0 + kAlpha / 1000.0 * kRth * 1000), 1e-9);
    EXPECT_NE(figuresText(figures).find("curve over Resistance and RDc: the fitted straight line"),
              std::string::npos)
        << figuresText(figures);

    // ResSource 1 takes RAc; without a ResSource column the line fits Resistance alone.
    ResultTable table = cvTable();
    // The flag changes while the samples stay, so the fit is the same line as before and the name
    // it answers to moves from RDc to RAc.
    table.Columns[4].assign(21, 1);
    const HeaterFigures ac = currentVoltageFigures(table, {}, {});
    EXPECT_NE(ac.curve("PLoad", "RAc"), nullptr);
    EXPECT_EQ(ac.curve("PLoad", "RDc"), nullptr);
    // Columns are found by name, so renaming this one hides it although its numbers remain.
    table.Names[4] = "Other";
    const HeaterFigures neither = currentVoltageFigures(table, {}, {});
    EXPECT_NE(neither.curve("PLoad", "Resistance"), nullptr);
    EXPECT_EQ(neither.curve("PLoad", "RAc"), nullptr);
    EXPECT_EQ(neither.curve("PLoad", "RDc"), nullptr);
}

TEST(FittedCurve, ASignificantQuadraticTermBendsTheTemperatureCurve) {
    // At 1000 mW the term adds 2e-5 * 1e6 = 20 K to the linear 40 K, so the curve ends at 85 °C.
    const HeaterFigures figures = currentVoltageFigures(cvTable(2e-5), {}, {});
    ASSERT_TRUE(figures.find("QuadraticTerm")->Value);
    const FittedCurve* temperature = figures.curve("PLoad", "TempEst");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->Parameters.size(), 3u);
    EXPECT_NEAR(temperature->valueAt(1000), kTempAmb + kRth * 1000 + 2e-5 * 1e6, 1e-6);
    EXPECT_NE(temperature->Description.find("quadratic"), std::string::npos);
}

TEST(FittedCurve, TheStepResponseStartsAtTheFirstSample) {
    // The time starts at 10 s, not at 0, so a model that counts its exponential from zero instead
    // of from the first sample would be caught. The resistance rises from 100 Ohm towards 120 and
    // has reached about 115.1 at the last sample, 14.95 s.
    std::vector<double> time, rdc;
    for (int i = 0; i < 100; ++i) {
        time.push_back(10.0 + 0.05 * i);
        rdc.push_back(120.0 - 20.0 * std::exp(-0.05 * i / 3.5));
    }
    const HeaterFigures figures = transientFigures(tableOf({"Time", "RDc"}, {time, rdc}), {});
    const FittedCurve* curve = figures.curve("Time", "RDc");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Form, FittedCurve::Shape::StepResponse);
    EXPECT_EQ(curve->From, 10.0);
    EXPECT_EQ(curve->To, time.back());
    // The curve takes the file's own time: at 10 s the exponential is still 1 and 120 - 20 = 100
    // Ohm.
    EXPECT_NEAR(curve->valueAt(curve->From), 100.0, 1e-6);
    EXPECT_NEAR(curve->valueAt(curve->To), rdc.back(), 1e-6);
    const CurveSamples drawn = sampleCurve(*curve, 50);
    ASSERT_EQ(drawn.X.size(), 50u);
    EXPECT_EQ(drawn.X.front(), curve->From);
    // Exact equality is meant here; adding up 49 rounded steps could end beside the range.
    EXPECT_EQ(drawn.X.back(), curve->To) << "the last point lies on the range's end exactly";
    EXPECT_NE(figuresText(figures).find("apparent time constant"), std::string::npos);
}

// No curve of a fit that failed: a flat, short or NaN file draws nothing, and neither does a
// curve whose numbers are not finite.
TEST(FittedCurve, NoCurveWithoutAFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In turn: a flat resistance, three samples where a transient needs six, powers that are all
    // NaN, and a power that never changes, which leaves a line without a slope.
    const std::vector<std::pair<RunKind, ResultTable>> cases = {
        {RunKind::Transient,
         tableOf({"Time", "RDc"}, {{1, 2, 3, 4, 5, 6, 7}, {9, 9, 9, 9, 9, 9, 9}})},
        {RunKind::Transient, tableOf({"Time", "RDc"}, {{1, 2, 3}, {100, 105, 108}})},
        {RunKind::CurrentVoltage,
         tableOf({"ISet", "PLoad", "RDc"}, {{1, 2, 3}, {nan, nan, nan}, {100, 101, 102}})},
        {RunKind::CurrentVoltage,
         tableOf({"ISet", "PLoad", "RDc"}, {{1, 2, 3}, {5, 5, 5}, {100, 101, 102}})},
    };
    for (const auto& [run, table] : cases)
        EXPECT_TRUE(runFigures(run, table, {}, {}).Curves.empty()) << table.Names.front();

    // The same curve is offered three times: with a NaN parameter, with finite parameters but an
    // end at 0 that leaves no range, and with both in order. The last one is taken, which shows
    // that each refusal came from the one thing wrong.
    std::vector<FittedCurve> curves;
    FittedCurve curve;
    curve.Parameters = {1.0, nan};
    curve.To = 1;
    addCurveIfFinite(curves, curve);
    curve.Parameters = {1.0, 2.0};
    curve.To = 0;
    addCurveIfFinite(curves, curve);
    EXPECT_TRUE(curves.empty());
    curve.To = 1;
    addCurveIfFinite(curves, curve);
    EXPECT_EQ(curves.size(), 1u);
}

}  // namespace
