// Follows one measurement run through the shared records, as the window's progress bar and
// process boxes do, and tells how it ended.
#pragma once

#include <cstdint>
#include <string>

#include "control/Commands.h"
#include "process/RunEvents.h"

class RunFollower {
public:
    // Call right after the run was started.
    explicit RunFollower(Measurement measurement);

    // Looks at the records after a tick; true once the run is over.
    bool observe();

    Measurement Run;
    RunEnd End = RunEnd::Completed;
    // The result file the run wrote, as named in the settings; empty when none was written.
    std::string ResultFile;
    // A result file was named but could not be written.
    bool ResultFileFailed = false;
    int32_t Samples = 0;

private:
    int32_t RecordIdxAtStart;
    bool Tripped = false;
};
