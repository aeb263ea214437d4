// Finding a plan that a crash or a closed program stopped, so that a front end can offer to go
// on with it.
#pragma once

#include <optional>
#include <string>

#include "plan/PlanResults.h"

struct UnfinishedPlan {
    std::string Folder;  // the plan's folder, full path
    PlanState State;     // read from its state file
};

// The newest plan folder in results whose name begins with prefix (planFolderPrefix; empty:
// any plan) and whose state file says it did not finish.
std::optional<UnfinishedPlan> newestUnfinishedPlan(const std::string& results,
                                                   const std::string& prefix);

// The plan a window offers to go on with when it starts: the newest unfinished plan in results,
// unless the operator aborted it, which is a choice not asked about again.
std::optional<UnfinishedPlan> planToOfferResuming(const std::string& results);
