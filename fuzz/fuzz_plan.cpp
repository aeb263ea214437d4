// Fuzz target: a test plan file read over the default table and unrolled into its actions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/Require.h"
#include "model/VariableTable.h"
#include "plan/PlanActions.h"
#include "plan/PlanReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool built = (BuildDefaultTable(QuorinMetDevice), true);
    (void)built;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PlanRead read = parsePlanText("plan.json", text, tableVariable);
    // Either a plan or the one sentence naming the file, never both.
    require(read.Problem.empty() != read.Read.Steps.empty());
    require(read.Problem.empty() || read.Problem.rfind("plan.json", 0) == 0);
    if (read.Problem.empty())
        require(expandPlan(read.Read).size() <= kMaxPlanActions);
    return 0;
}
