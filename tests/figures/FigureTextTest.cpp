// The figures as the operator reads them: a value with its uncertainty, or the reason for none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "figures/HeaterFigures.h"

namespace {

// Rounding follows the uncertainty: its second significant digit sets how many decimals the value
// gets too.
TEST(FigureText, ShowsTheValueToTheUncertaintysSecondDigit) {
    struct Case {
        double Value;
        std::optional<double> Uncertainty;
        int Points;
        std::string Expected;
    };
    // Worked through: 0.0000312 keeps two digits as 0.000031, so the value is cut at the same
    // sixth decimal, 0.040021. An uncertainty of 0.5 is padded to 0.50 and gives two decimals.
    // Without an uncertainty the value stands alone, an uncertainty of 0 is still printed, and a
    // count of 0 points drops the brackets.
    const Case cases[] = {
        {0.0400213, 0.0000312, 12, "thermal resistance: 0.040021 \u00b1 0.000031 K/mW (12 points)"},
        {3.51234, 0.5, 100, "thermal resistance: 3.51 \u00b1 0.50 K/mW (100 points)"},
        {1234.5, 25.0, 1, "thermal resistance: 1234 \u00b1 25 K/mW (1 point)"},
        {100.25, std::nullopt, 1, "thermal resistance: 100.25 K/mW (1 point)"},
        {2.0, 0.0, 0, "thermal resistance: 2 \u00b1 0 K/mW"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(figureText(valueFigure("ThermalResistance", "thermal resistance", "K/mW", c.Value,
                                         c.Uncertainty, c.Points)),
                  c.Expected);
}

TEST(FigureText, NoNumberThatIsNotFiniteIsEverShown) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double value : {nan, inf, -inf}) {
        // The finite uncertainty and the five points do not rescue a value that is not finite: the
        // figure turns into a reason built from its title.
        const Figure figure = valueFigure("RiseTime", "rise time", "s", value, 0.1, 5);
        EXPECT_FALSE(figure.Value);
        EXPECT_EQ(figureText(figure), "no rise time: the fit gave no finite value");
    }
    // The other way round the value survives: a NaN uncertainty is dropped and the text has no ±
    // part.
    const Figure noisy = valueFigure("RiseTime", "rise time", "s", 1.5, nan, 5);
    EXPECT_FALSE(noisy.Uncertainty) << "an uncertainty that is no number is none";
    EXPECT_EQ(figureText(noisy), "rise time: 1.5 s (5 points)");
}

TEST(FigureText, NotesComeBeforeThePoints) {
    const Figure figure = valueFigure("PowerAtWorkingTemperature", "power at 300 \u00b0C", "mW",
                                      6512.3, 41.0, 20, "extrapolated");
    EXPECT_EQ(figureText(figure),
              "power at 300 \u00b0C: 6512 \u00b1 41 mW (extrapolated, 20 points)");
}

// With degrees of freedom the interval shown is the expanded one at 95 %, Student's t times the
// standard uncertainty, which follows it: few points widen it far beyond two.
TEST(FigureText, ShowsTheExpandedUncertaintyAndThenTheStandardOne) {
    struct Case {
        size_t Freedom;
        double Factor;  // Student's t, two-sided 95 %
        std::string Expected;
    };
    // The interval is the factor times 41: 3.182 gives 130, 2.101 gives 86 and 1.962 gives 80. The
    // count in the text stays at 5 because it comes from the figure's points, not from the degrees
    // of freedom.
    const Case cases[] = {
        {3, 3.182,
         "power at 300 \u00b0C: 6512 \u00b1 130 mW (95 %, u = 41, extrapolated, 5 points)"},
        {18, 2.101,
         "power at 300 \u00b0C: 6512 \u00b1 86 mW (95 %, u = 41, extrapolated, 5 points)"},
        {1000, 1.962,
         "power at 300 \u00b0C: 6512 \u00b1 80 mW (95 %, u = 41, extrapolated, 5 points)"},
    };
    for (const Case& c : cases) {
        const Figure figure =
            withCoverage(valueFigure("PowerAtWorkingTemperature", "power at 300 \u00b0C", "mW",
                                     6512.3, 41.0, 5, "extrapolated"),
                         c.Freedom);
        ASSERT_TRUE(figure.Expanded);
        EXPECT_NEAR(figure.CoverageFactor, c.Factor, 0.001);
        // The product uses the figure's own unrounded factor; the table's three decimals would
        // miss it.
        EXPECT_DOUBLE_EQ(*figure.Expanded, figure.CoverageFactor * 41.0);
        EXPECT_EQ(figureText(figure), c.Expected);
    }
    const Figure none =
        withCoverage(valueFigure("Alpha", "alpha", "1/kK", 3.93, std::nullopt, 0), 3);
    EXPECT_FALSE(none.Expanded) << "no standard uncertainty, no expanded one";
    const Figure noFreedom =
        withCoverage(valueFigure("RiseTime", "rise time", "s", 1.5, 0.1, 3), 0);
    EXPECT_FALSE(noFreedom.Expanded) << "a scatter of no degree of freedom says nothing";
}

}  // namespace
