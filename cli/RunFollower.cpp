// The end of a run read from the process states, the settings and the history.
#include "cli/RunFollower.h"

#include <filesystem>

#include "model/QuorinMetDataItem.h"
#include "process/LowLevelProcess.h"
#include "process/ProcessStates.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"

RunFollower::RunFollower(Measurement measurement)
    : Run(measurement), RecordIdxAtStart(Settings.RecordIdx) {}

bool RunFollower::observe() {
    const CQuorinMetDevice& device = QuorinMetDevice;
    // The trip puts the low-level machine into STOP while the limit is exceeded; a run's own end
    // stops it with the values inside their limits.
    if (device.LowState == kLowStop && SafetyLimitExceeded())
        Tripped = true;
    if (device.HighState != kHighIdle)
        return false;

    Samples = device.Count > 0 ? device.Items[0]->HistoryCount : 0;
    // Every generated name counts the record index, whether or not the file could be created.
    if (Settings.RecordIdx != RecordIdxAtStart) {
        const std::string& name =
            Run == Measurement::Transient ? Settings.TransientFile : Settings.RecordFile;
        if (std::filesystem::is_regular_file(name))
            ResultFile = name;
        else
            ResultFileFailed = true;
    }
    if (Tripped)
        End = RunEnd::Tripped;
    else if (Run == Measurement::Transient && ResultFile.empty() && !ResultFileFailed)
        // A transient series that ended without a file: MEAS DATA got no data in time.
        End = RunEnd::Silent;
    else
        End = RunEnd::Completed;
    return true;
}
