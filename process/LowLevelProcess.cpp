// The low-level process machine.
#include "process/LowLevelProcess.h"

void StepLowLevel(CQuorinMetDevice&) {}
