// The start, each recorded sample and the end of a measurement run, announced to its watchers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Observers.h"
#include "records/RunKind.h"

// How a run ended.
enum class RunEnd {
    Completed,  // ran to its end (ISetMax, the time limit, the last transient point)
    Stopped,    // the operator stopped it
    Tripped,    // the over-current trip took the current down
    Silent,     // the instrument stopped answering (or delivered no measurement data in time)
    LinkLost,   // the port hung up or the device went away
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
    // Ended: why, in words for the operator ("ISet reached ISetMax (50.0 mA)"); may be empty.
    std::string Detail;
};

// The program-wide watchers of the measurement runs.
extern platform::Observers<RunEvent> RunEvents;

// The run a high-level state code belongs to; none for idle, STOP and codes no run enters.
std::optional<RunKind> runOfState(int32_t highState);

// The announcements of the machines and the Stop command. Each tests first that someone
// watches, so a run nobody watches costs that test and nothing more.
inline void announceRunStarted(RunKind run) {
    if (!RunEvents.Empty())
        RunEvents.Notify(RunEvent{RunEventType::Started, run, -1, RunEnd::Completed, {}, {}});
}
inline void announceSample(RunKind run, int32_t sampleIndex) {
    if (!RunEvents.Empty() && sampleIndex >= 0)
        RunEvents.Notify(
            RunEvent{RunEventType::Sample, run, sampleIndex, RunEnd::Completed, {}, {}});
}
inline void announceRunEnded(RunKind run, RunEnd end, std::string_view resultFile = {},
                             std::string detail = {}) {
    if (!RunEvents.Empty())
        RunEvents.Notify(RunEvent{RunEventType::Ended, run, -1, end, std::string(resultFile),
                                  std::move(detail)});
}
