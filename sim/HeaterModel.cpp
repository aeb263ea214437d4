// First-order thermal model of the heater with a current driver limited by its supply.
#include "sim/HeaterModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Integration step, short against the time constant so the power may be taken as constant
// within it (at its value in the step's middle).
constexpr uint32_t kStepMs = 10;

}  // namespace

double HeaterModel::resistanceOhm() const {
    const HeaterParameters& p = Parameters;
    return p.ResistanceAmbientOhm * (1.0 + p.AlphaPerK * (TemperatureC - p.AmbientC));
}

HeaterOperatingPoint HeaterModel::operatingPoint(const HeaterDrive& drive) const {
    const HeaterParameters& p = Parameters;
    HeaterOperatingPoint op;
    op.ResistanceOhm = resistanceOhm();
    const double manualSupplyV = std::clamp(drive.HVSetV, 0.0, p.SupplyMaxV);
    const double complianceV =
        std::max(0.0, (drive.AutomaticSupply ? p.SupplyMaxV : manualSupplyV) - p.DropoutV);
    const double maxCurrentMa = complianceV / op.ResistanceOhm * 1000.0;
    op.CurrentMa = std::clamp(drive.ISetMa, 0.0, maxCurrentMa);
    // The AC excitation rides on the DC current and gets what the compliance leaves over.
    op.AcCurrentMa = std::clamp(drive.IAcSetMa, 0.0, maxCurrentMa - op.CurrentMa);
    op.LoadV = op.CurrentMa / 1000.0 * op.ResistanceOhm;
    const double peakLoadV = op.LoadV + op.AcCurrentMa / 1000.0 * op.ResistanceOhm;
    op.SupplyV = drive.AutomaticSupply
                     ? std::clamp(peakLoadV + p.HeadroomV, p.SupplyMinV, p.SupplyMaxV)
                     : manualSupplyV;
    const double dcA = op.CurrentMa / 1000.0;
    const double acA = op.AcCurrentMa / 1000.0;
    op.PowerMw = (dcA * dcA + 0.5 * acA * acA) * op.ResistanceOhm * 1000.0;
    return op;
}

void HeaterModel::advance(uint32_t elapsedMs, const HeaterDrive& drive) {
    const HeaterParameters& p = Parameters;
    // The temperature after seconds, relaxing towards the equilibrium of a constant power.
    const auto relaxed = [&p](double fromC, double powerMw, double seconds) {
        const double equilibriumC = p.AmbientC + p.ThermalResistanceKPerW * powerMw / 1000.0;
        return equilibriumC + (fromC - equilibriumC) * std::exp(-seconds / p.TimeConstantS);
    };
    while (elapsedMs > 0) {
        const uint32_t stepMs = std::min(elapsedMs, kStepMs);
        const double seconds = stepMs / 1000.0;
        // The power of the step's middle: the power of its start lags the heating by half a
        // step, which at a constant current lengthens the approach by about G * step / (2 tau)
        // (0.03 % at 100 mA through the default heater).
        HeaterModel middle = *this;
        middle.TemperatureC = relaxed(TemperatureC, operatingPoint(drive).PowerMw, seconds / 2);
        TemperatureC = relaxed(TemperatureC, middle.operatingPoint(drive).PowerMw, seconds);
        elapsedMs -= stepMs;
    }
}
