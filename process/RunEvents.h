// The start, each recorded sample and the end of a measurement run, announced to its watchers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Observers.h"

enum class RunKind { AmbientRes, CurrentVoltage, Transient };

// How a run ended.
enum class RunEnd {
    Completed,  // ran to its end (ISetMax, the time limit, the last transient point)
    Stopped,    // the operator stopped it
    Tripped,    // the over-current trip took the current down
    Silent,     // the instrument did not deliver measurement data in time
};

enum class RunEventType { Started, Sample, Ended };

struct RunEvent {
    RunEventType Type = RunEventType::Started;
    RunKind Run = RunKind::AmbientRes;
    // Sample: the index of the new sample in every variable's History, the row of the result
    // file it becomes.
    int32_t SampleIndex = -1;
    // Ended: how, and the result file written (empty when the run writes none or it failed).
    RunEnd End = RunEnd::Completed;
    std::string ResultFile;
};

// The program-wide watchers of the measurement runs.
extern platform::Observers<RunEvent> RunEvents;
