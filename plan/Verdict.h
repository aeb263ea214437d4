// Pass or fail of what an action left, against its limits.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "figures/HeaterFigures.h"
#include "plan/Plan.h"

struct Verdict {
    bool Judged = false;  // there were limits to judge by
    bool Passed = true;
    std::string Reason;  // why it failed, every limit missed in one sentence; empty when passed
};

// A variable's value now, or none for an unknown name.
using VariableValue = std::function<std::optional<double>(const std::string& name)>;

// Each limit against the figure of its key (a figure without a value fails, with its reason)
// or the variable's value.
Verdict judge(const std::vector<PlanLimit>& limits, const HeaterFigures& figures,
              const VariableValue& variables);

// A plan's number as its writer typed it, for messages: the shortest text that reads back as
// it ("110", "0.01"), with "." whatever the locale.
std::string planNumberText(double value);

// "pass", "fail", or "" when nothing was judged.
const char* verdictName(const Verdict& verdict);
