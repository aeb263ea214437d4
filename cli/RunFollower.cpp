// The end of a run, from the run's announcements and the settings' record index.
#include "cli/RunFollower.h"

#include "model/QuorinMetDataItem.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"

RunFollower::RunFollower(RunKind measurement)
    : Run(measurement),
      RecordIdxAtStart(Settings.RecordIdx),
      Subscription(RunEvents.Add([this](const RunEvent& event) { onRunEvent(event); })) {}

RunFollower::~RunFollower() {
    RunEvents.Remove(Subscription);
}

void RunFollower::onRunEvent(const RunEvent& event) {
    if (event.Type != RunEventType::Ended)
        return;
    Ended = true;
    End = event.End;
    ResultFile = event.ResultFile;
    // Every generated name counts the record index, whether or not the file could be created.
    ResultFileFailed = ResultFile.empty() && Settings.RecordIdx != RecordIdxAtStart;
    const CQuorinMetDevice& device = QuorinMetDevice;
    Samples = device.Count > 0 ? device.Items[0]->HistoryCount : 0;
}
