// Limits against figures and variables.
#include "plan/Verdict.h"

#include "plan/JsonNumber.h"

namespace {

// Why the value misses the limit, or empty.
std::string missed(const PlanLimit& limit, double value, const std::string& unit) {
    const std::string shown = jsonNumberText(value) + (unit.empty() ? "" : " " + unit);
    if (limit.Min && value < *limit.Min)
        return limit.Key + " " + shown + " is below the minimum " + jsonNumberText(*limit.Min);
    if (limit.Max && value > *limit.Max)
        return limit.Key + " " + shown + " is above the maximum " + jsonNumberText(*limit.Max);
    return {};
}

}  // namespace

Verdict judge(const std::vector<PlanLimit>& limits, const HeaterFigures& figures,
              const VariableValue& variables) {
    Verdict verdict;
    verdict.Judged = !limits.empty();
    for (const PlanLimit& limit : limits) {
        std::string why;
        if (limit.OnVariable) {
            const std::optional<double> value = variables(limit.Key);
            why = value ? missed(limit, *value, "") : "no variable " + limit.Key;
        } else if (const Figure* figure = figures.find(limit.Key); figure == nullptr) {
            why = "no figure " + limit.Key;
        } else if (!figure->Value) {
            why = figure->Reason.empty() ? "no figure " + limit.Key : figure->Reason;
        } else {
            why = missed(limit, *figure->Value, figure->Unit);
        }
        if (why.empty())
            continue;
        verdict.Passed = false;
        verdict.Reason += (verdict.Reason.empty() ? "" : "; ") + why;
    }
    return verdict;
}

const char* verdictName(const Verdict& verdict) {
    if (!verdict.Judged)
        return "";
    return verdict.Passed ? "pass" : "fail";
}
