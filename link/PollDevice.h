// The polling engine: takes in every received line and sends at most one message per run.
#pragma once

#include "core/QuorinMetDevice.h"
#include "link/comport.h"

// One run of the engine over the device record, talking through port.
void pollDevice(CQuorinMetDevice& device, comport& port);
