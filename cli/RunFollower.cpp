// The told end of a run.
#include "cli/RunFollower.h"

RunFollower::RunFollower()
    : Subscription(RunOutcomes.Add([this](const RunOutcome& outcome) {
          Outcome = outcome;
          Ended = true;
      })) {}

RunFollower::~RunFollower() {
    RunOutcomes.Remove(Subscription);
}
