// Follows one measurement run by its announcements and tells how it ended.
#pragma once

#include <cstdint>
#include <string>

#include "control/Commands.h"
#include "process/RunEvents.h"

class RunFollower {
public:
    // Watches the runs from now on; make it before the run starts.
    explicit RunFollower(RunKind measurement);
    ~RunFollower();
    RunFollower(const RunFollower&) = delete;
    RunFollower& operator=(const RunFollower&) = delete;

    // True once the run has ended.
    bool ended() const { return Ended; }

    RunKind Run;
    RunEnd End = RunEnd::Completed;
    // The result file the run wrote, as named in the settings; empty when none was written.
    std::string ResultFile;
    // A result file was named but could not be created.
    bool ResultFileFailed = false;
    // The samples taken, the rows of the result file.
    int32_t Samples = 0;

private:
    void onRunEvent(const RunEvent& event);

    int32_t RecordIdxAtStart;
    bool Ended = false;
    int Subscription = 0;
};
