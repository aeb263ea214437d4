// Follows one measurement run by the session's news of it.
#pragma once

#include <cstdint>

#include "control/Session.h"

class RunFollower {
public:
    // Follows the session's news from now on; make it before the run starts.
    explicit RunFollower(Session& session);
    ~RunFollower();
    RunFollower(const RunFollower&) = delete;
    RunFollower& operator=(const RunFollower&) = delete;

    // True once the run has ended.
    bool ended() const { return Ended; }

    // How it ended and what it kept.
    RunOutcome Outcome;
    // The Progress variable, percent of the run done.
    double Progress = 0;

private:
    Session& Core;
    bool Ended = false;
    int Subscription = 0;
};
