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
