// Writing a test plan back to its file's JSON, for an editor of plans.
#pragma once

#include <string>

#include "plan/Plan.h"

// The plan as the file holds it (docs/plan-format.md), indented, fields in the documented order:
// parsePlanText reads it back to an equal plan. A sweep is written with its values listed and
// every setting with its unit (none for a variable without one).
std::string planText(const Plan& plan);
