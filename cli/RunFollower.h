// Follows one measurement run by the told end of it.
#pragma once

#include "control/RunOutcome.h"

class RunFollower {
public:
    // Watches the told run ends from now on; make it before the run starts.
    RunFollower();
    ~RunFollower();
    RunFollower(const RunFollower&) = delete;
    RunFollower& operator=(const RunFollower&) = delete;

    // True once the run has ended.
    bool ended() const { return Ended; }

    // How it ended and what it kept.
    RunOutcome Outcome;

private:
    bool Ended = false;
    int Subscription = 0;
};
