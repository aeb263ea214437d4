// Read-back values as the instrument's converters and its lock-in would deliver them.
#include "sim/Measurement.h"

#include <cmath>

namespace {

// Below this current a resistance reading is noise divided by noise; the instrument shows 0.
constexpr double kMinResistanceCurrentMa = 0.05;
// The sense resistor between the heater's low side and signal ground.
constexpr double kGroundResistanceOhm = 0.05;
// Divider from the step-up output to its regulator's 1.25 V feedback input at 27 V.
constexpr double kFeedbackRatio = 1.25 / 27.0;

double ratio(double numerator, double denominator) {
    return std::fabs(denominator) < kMinResistanceCurrentMa ? 0.0 : numerator / denominator;
}

}  // namespace

bool Demodulator::locked() const {
    return std::fabs(GenFreqHz - DemodFreqHz) <= DemodBWHz;
}

Measurement measure(const HeaterOperatingPoint& op, const Demodulator& demodulator,
                    const NoiseLevels& levels, double noiseScale, std::mt19937& random,
                    uint32_t timeMs) {
    std::normal_distribution<double> gauss(0.0, 1.0);
    const auto noisy = [&](double value, double level) {
        return value + gauss(random) * level * noiseScale;
    };
    Measurement m;
    m.HVSet = op.SupplyV;
    m.ISense = noisy(op.CurrentMa, levels.CurrentMa);
    m.VSense = noisy(op.LoadV, levels.VoltageV);
    m.VSat = op.SupplyV - m.VSense;
    m.VSGnd = noisy(op.CurrentMa / 1000.0 * kGroundResistanceOhm, levels.VoltageV / 10.0);
    m.VFB2 = noisy(op.SupplyV * kFeedbackRatio, levels.VoltageV);
    const double acMa = demodulator.locked() ? op.AcCurrentMa : 0.0;
    m.IAc = noisy(acMa, levels.AcCurrentMa);
    m.VAc = noisy(acMa * op.ResistanceOhm, levels.AcVoltageMv);
    // mV / mA and V / mA * 1000 are Ohm.
    m.RDc = ratio(m.VSense * 1000.0, m.ISense);
    m.RAc = ratio(m.VAc, m.IAc);
    // V * mA is mW; the AC amplitudes in mA * mV give half their product in uW.
    m.PLoad = m.VSense * m.ISense + 0.5 * m.IAc * m.VAc / 1000.0;
    m.PSat = m.VSat * m.ISense;
    m.Time = timeMs / 1000.0;
    return m;
}
