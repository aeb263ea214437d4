// The polling engine.
#include "link/PollDevice.h"

void pollDevice(CQuorinMetDevice&, comport&) {}
