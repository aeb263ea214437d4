// The program-wide watchers of the measurement runs.
#include "process/RunEvents.h"

platform::Observers<RunEvent> RunEvents;
