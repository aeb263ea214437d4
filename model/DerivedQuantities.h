// The derived quantities: set-point floor, heater resistance and estimated temperature.
#pragma once

// Raises ISet and IAcSet to ISetMin, takes Resistance from RDc or RAc by ResSource, and
// estimates TempEst from Resistance, RAmb, Alpha and TempAmb.
void UpdateDerived();
