// The high-level process: AMBIENT RES, CV PROCESS and TRANSIENT, driving the low-level one.
#pragma once

#include "core/QuorinMetDevice.h"

// One step of the high-level machine.
void StepHighLevel(CQuorinMetDevice& device);
