// The high-level process machine.
#include "process/HighLevelProcess.h"

void StepHighLevel(CQuorinMetDevice&) {}
