// A plan unrolled into what the runner does, one action after the other.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plan/Plan.h"
#include "records/RunKind.h"

enum class ActionKind { Set, Run, Wait };

struct PlanAction {
    ActionKind Kind = ActionKind::Set;
    std::string Step;  // the plan step it comes from, 1-based ("2.3" inside a repeat or sweep)
    std::vector<PlanSetting> Settings;  // Set: the values; Run: set just before the start
    RunKind Run = RunKind::AmbientRes;  // Run: which
    double WaitS = 0;                   // Wait: a time, s
    std::optional<WaitUntil> Until;     // Wait: a condition instead
    std::vector<PlanLimit> Limits;      // the verdict on what it leaves
    std::vector<PlanSetting> Swept;     // the sweep's value this action runs under; none outside
    int Pass = 0;                       // 1-based pass of the repeat or sweep it is in; 0 outside
};

// Every action of the plan in order: a sweep sets its variable before each pass.
std::vector<PlanAction> expandPlan(const Plan& plan);

// "ambient", "cv" or "transient" for a run, else the kind's name.
std::string actionName(const PlanAction& action);
