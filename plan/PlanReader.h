// Reading a test plan file: the JSON text checked against the variable table and the figure keys
// before anything runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "plan/Plan.h"

class CQuorinMetDataItem;

// A plan file larger than this is refused unread.
constexpr size_t kMaxPlanBytes = 1024 * 1024;
// A plan expanding to more actions (runs, settings, waits) than this is refused.
constexpr size_t kMaxPlanActions = 10000;

// The table's variable of that name, or nullptr.
using VariableLookup = std::function<const CQuorinMetDataItem*(const std::string& name)>;

struct PlanRead {
    Plan Read;
    // Empty when the plan is good; else one sentence naming the file, the step (1-based,
    // "2.3" inside a repeat or sweep) and the field, and what is wrong.
    std::string Problem;
    // Where the problem is, for an editor that marks the place: the step ("2.3"; empty for the
    // plan's own fields or the text as a whole) and the field ("value"; empty for the step).
    std::string ProblemStep;
    std::string ProblemField;
};

// The lookup in the program's variable table, by the name the instrument spells.
const CQuorinMetDataItem* tableVariable(const std::string& name);

// The plan in the text; name is the file's name for the problem.
PlanRead parsePlanText(const std::string& name, std::string_view text,
                       const VariableLookup& variables);
// The bytes of the plan file at path: a regular file of at most kMaxPlanBytes. Empty when read,
// else why not in one sentence. Reads no variable: safe away from the cycle's thread.
std::string readPlanBytes(const std::string& path, std::string& bytes);
// The plan in the regular file at path (at most kMaxPlanBytes).
PlanRead readPlanFile(const std::string& path, const VariableLookup& variables);
