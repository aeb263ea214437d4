// The program-wide watchers of the measurement runs.
#include "process/RunEvents.h"

#include "process/ProcessStates.h"

// Holds the program's one list of run watchers and maps high-level state codes to runs by closed
// ranges: 97 gives CurrentVoltage, 17 gives none.
platform::Observers<RunEvent> RunEvents;

std::optional<RunKind> runOfState(int32_t highState) {
    if (highState >= kHighAmbientRes && highState <= kHighAmbientResTake)
        return RunKind::AmbientRes;
    if (highState >= kHighCvStart && highState <= kHighCvWrite)
        return RunKind::CurrentVoltage;
    if (highState >= kHighTransient && highState <= kHighTransientEnd)
        return RunKind::Transient;
    return std::nullopt;
}
