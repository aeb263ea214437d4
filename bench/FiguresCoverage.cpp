// How often the figures' stated uncertainties cover the simulated heater's true parameters:
// 100 seeded ambient, C-V and transient runs through the real link, with the simulator's
// default heater and noise, on the fake clock. Slow; run by scripts/perf/figures-coverage.sh.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "figures/ResultFileFigures.h"
#include "tests/integration/HeaterSettling.h"
#include "tests/integration/LinkedController.h"

namespace {

constexpr int kSeeds = 100;

struct Coverage {
    const char* Key;
    double Truth;
    int WithinOne = 0;  // within one standard uncertainty
    int WithinTwo = 0;  // within two (the 95 % interval of a normal error)
    int Missing = 0;
    double LargestError = 0;  // in standard uncertainties

    void count(const HeaterFigures& figures) {
        const Figure* figure = figures.find(Key);
        if (figure == nullptr || !figure->Value || !figure->Uncertainty ||
            !(*figure->Uncertainty > 0)) {
            ++Missing;
            return;
        }
        const double error = std::abs(*figure->Value - Truth) / *figure->Uncertainty;
        WithinOne += error <= 1 ? 1 : 0;
        WithinTwo += error <= 2 ? 1 : 0;
        LargestError = std::max(LargestError, error);
    }
};

class FiguresCoverage : public LinkedController {
protected:
    void settleFor(double highestCurrentMa) {
        Variables.Settling.SetValue(settlingFor(Sim.Heater.Parameters, highestCurrentMa));
    }

    HeaterFigures figuresOf(const std::string& file) {
        const ResultFileFigures read = figuresOfResultFile(Folder.file(file), {});
        return read.Figures.value_or(HeaterFigures{});
    }
};

TEST_F(FiguresCoverage, StatedUncertaintiesCoverTheTruth) {
    const HeaterParameters& p = Sim.Heater.Parameters;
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
        Sim.Heater.TemperatureC = p.AmbientC;
        settleFor(2.5);
        QuorinMetDevice.HighState = 80;
        ASSERT_TRUE(runUntilIdle(600000));

        settleFor(kHighestMa);
        Variables.ISetMax.SetValue(static_cast<float>(kHighestMa));
        Variables.DeltaISet.SetValue(20.0f);
        QuorinMetDevice.HighState = 96;
        ASSERT_TRUE(runUntilIdle(6000000));
        const HeaterFigures cv = figuresOf(Settings.RecordFile);

        Variables.ISetMax.SetValue(static_cast<float>(2 * kHighestMa));
        Variables.DeltaISet.SetValue(static_cast<float>(kHighestMa - Variables.ISet.Value));
        QuorinMetDevice.HighState = 112;
        ASSERT_TRUE(runUntilIdle(6000000));
        const HeaterFigures transient = figuresOf(Settings.TransientFile);
        for (Coverage& c : coverage)
            c.count(std::string(c.Key) == "ThermalTimeConstant" ? transient : cv);
    }
    std::printf("%-24s %8s %8s %8s %12s\n", "figure", "<= 1 u", "<= 2 u", "no figure",
                "largest |e|/u");
    for (const Coverage& c : coverage) {
        std::printf("%-24s %7d%% %7d%% %8d %12.2f\n", c.Key, c.WithinOne, c.WithinTwo, c.Missing,
                    c.LargestError);
        EXPECT_GE(c.WithinTwo, 95) << c.Key << ": the 95 % interval (two standard uncertainties)";
    }
}

}  // namespace
