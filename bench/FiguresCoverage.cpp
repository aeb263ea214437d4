// How often the figures' expanded (95 %) uncertainties cover the simulated heater's true
// parameters: 100 seeded ambient, C-V and transient runs through the real link, with the
// simulator's default heater and noise, on the fake clock. Slow; run by
// scripts/perf/figures-coverage.sh.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "figures/ResultFileFigures.h"
#include "tests/integration/HeaterSettling.h"
#include "tests/integration/LinkedController.h"

namespace {

// The tallies are printed with a percent sign and checked against 95 as they stand, which is right
// only while there are 100 seeds.
constexpr int kSeeds = 100;

// The tally of one figure over all seeds; Truth must be in the unit in which the figure is
// reported, and not zero, since the relative error divides by it.
struct Coverage {
    const char* Key;
    double Truth;
    int WithinOne = 0;       // within one standard uncertainty
    int WithinExpanded = 0;  // within the expanded uncertainty (95 %)
    int Missing = 0;
    double LargestError = 0;  // in standard uncertainties
    double ErrorSum = 0;      // of the signed errors in standard uncertainties: the bias
    double RelativeErrorSum = 0;

    void count(const HeaterFigures& figures) {
        const Figure* figure = figures.find(Key);
        // A zero uncertainty counts as missing too, as the errors below are divided by it.
        if (figure == nullptr || !figure->Value || !figure->Uncertainty ||
            !(*figure->Uncertainty > 0) || !figure->Expanded) {
            ++Missing;
            return;
        }
        // An error of -0.03 with a standard uncertainty of 0.02 and an expanded one of 0.04 counts
        // only as within the expanded, and adds -1.5 to ErrorSum.
        const double error = *figure->Value - Truth;
        WithinOne += std::abs(error) <= *figure->Uncertainty ? 1 : 0;
        WithinExpanded += std::abs(error) <= *figure->Expanded ? 1 : 0;
        LargestError = std::max(LargestError, std::abs(error) / *figure->Uncertainty);
        ErrorSum += error / *figure->Uncertainty;
        RelativeErrorSum += error / Truth;
    }
};

class FiguresCoverage : public LinkedController {
protected:
    void settleFor(double highestCurrentMa) {
        Variables.Settling.SetValue(settlingFor(Sim.Heater.Parameters, highestCurrentMa));
    }

    // A file that yields no figures gives an empty set, which count() books as missing, so the
    // remaining seeds still run.
    HeaterFigures figuresOf(const std::string& file) {
        const ResultFileFigures read = figuresOfResultFile(Folder.file(file), {});
        return read.Figures.value_or(HeaterFigures{});
    }
};

TEST_F(FiguresCoverage, StatedUncertaintiesCoverTheTruth) {
    const HeaterParameters& p = Sim.Heater.Parameters;
    // The simulator's K/W becomes the figure's K/mW: 40 K/W is 0.04.
    std::vector<Coverage> coverage = {{"ThermalResistance", p.ThermalResistanceKPerW / 1000},
                                      {"ResistanceAtZeroPower", p.ResistanceAmbientOhm},
                                      {"ThermalTimeConstant", p.TimeConstantS}};
    Settings.AddRecordDateTime = 0;
    runFor(1000);
    Variables.Alpha.SetValue(static_cast<float>(p.AlphaPerK * 1000));
    Variables.TempAmb.SetValue(static_cast<float>(p.AmbientC));
    constexpr double kHighestMa = 100;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        Sim.Random.seed(static_cast<uint32_t>(seed));
        // Starts each seed at ambient, without the heat left by the previous seed's transient.
        Sim.Heater.TemperatureC = p.AmbientC;
        settleFor(2.5);
        // The states 80, 96 and 112 start the ambient, C-V and transient runs in turn; each must
        // be idle before the next is set up.
        QuorinMetDevice.HighState = 80;
        ASSERT_TRUE(runUntilIdle(600000));

        settleFor(kHighestMa);
        Variables.ISetMax.SetValue(static_cast<float>(kHighestMa));
        Variables.DeltaISet.SetValue(20.0f);
        QuorinMetDevice.HighState = 96;
        ASSERT_TRUE(runUntilIdle(6000000));
        const HeaterFigures cv = figuresOf(Settings.RecordFile);

        Variables.ISetMax.SetValue(static_cast<float>(2 * kHighestMa));
        // The step is the distance from the present ISet to 100 mA, so 80 if ISet stands at 20;
        // the settling set for 100 mA therefore still fits.
        Variables.DeltaISet.SetValue(static_cast<float>(kHighestMa - Variables.ISet.Value));
        QuorinMetDevice.HighState = 112;
        ASSERT_TRUE(runUntilIdle(6000000));
        const HeaterFigures transient = figuresOf(Settings.TransientFile);
        for (Coverage& c : coverage)
            c.count(std::string(c.Key) == "ThermalTimeConstant" ? transient : cv);
    }
    std::printf("%-24s %7s %7s %9s %13s %9s %12s\n", "figure", "<= 1 u", "<= U95", "no figure",
                "largest |e|/u", "mean e/u", "mean e/truth");
    for (const Coverage& c : coverage) {
        // The means are taken over the seeds that gave a figure; the floor of 1 avoids dividing by
        // zero when none did.
        const double counted = std::max(1, kSeeds - c.Missing);
        std::printf("%-24s %6d%% %6d%% %9d %13.2f %9.2f %12.1e\n", c.Key, c.WithinOne,
                    c.WithinExpanded, c.Missing, c.LargestError, c.ErrorSum / counted,
                    c.RelativeErrorSum / counted);
        // Missing figures weigh against the coverage: with 6 missing, at most 94 can be covered
        // and the check fails.
        EXPECT_GE(c.WithinExpanded, 95) << c.Key << ": the expanded uncertainty covers 95 %";
    }
}

}  // namespace
