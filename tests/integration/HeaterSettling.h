// The settling time that lets the simulated heater reach its steady state at a current.
#pragma once

#include "sim/HeaterModel.h"

// Ten apparent time constants at the highest current of a run: at a constant current the
// approach slows by 1 / (1 - G), G = alpha R0 I^2 Rth, so the last step settles far below 0.1 %.
inline float settlingFor(const HeaterParameters& p, double highestCurrentMa) {
    const double currentA = highestCurrentMa / 1000;
    const double gain =
        p.AlphaPerK * currentA * currentA * p.ResistanceAmbientOhm * p.ThermalResistanceKPerW;
    return static_cast<float>(10 * p.TimeConstantS / (1 - gain));
}
