// The low-level process: STOP, the settling waits and MEAS DATA, with the safety trip.
#pragma once

#include "core/QuorinMetDevice.h"

// One step of the low-level machine.
void StepLowLevel(CQuorinMetDevice& device);
