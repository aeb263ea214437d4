// Limits against figures and variables.
#include "plan/Verdict.h"

#include <array>
#include <charconv>

namespace {

// The digits tried run from 4 to 16. Seventeen tell any two doubles apart, so from there on the
// exact text serves instead.
constexpr int kShownDigits = 4;
constexpr int kDoubleDigits = 17;

// With digits at 0 it gives the shortest text that reads back as the same double. Either form fits
// well within 64 characters; to_chars adds no terminator, so the length comes from the returned
// pointer.
std::string numberText(double value, int digits) {
    std::array<char, 64> text{};
    const auto written = digits > 0 ? std::to_chars(text.data(), text.data() + text.size(), value,
                                                    std::chars_format::general, digits)
                                    : std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), written.ptr);
}

// A measured value with four significant digits, or as many more as it takes to read beyond
// the limit as the value is ("110.00001 is above 110", never "110 is above 110").
std::string valueTextBeyond(double value, double limit) {
    // For 110.00001 against 110, four to seven digits all read back as 110, which is not above the
    // limit; eight give "110.00001" and end the loop.
    for (int digits = kShownDigits; digits < kDoubleDigits; ++digits) {
        const std::string text = numberText(value, digits);
        double readBack = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), readBack);
        if ((readBack < limit) == (value < limit) && (readBack > limit) == (value > limit))
            return text;
    }
    return numberText(value, 0);
}

// Why the value misses the limit, or empty.
std::string missed(const PlanLimit& limit, double value, const std::string& unit) {
    // The bound is passed in because the digits needed depend on which of the two limits was
    // missed.
    const auto shown = [&](double bound) {
        return valueTextBeyond(value, bound) + (unit.empty() ? "" : " " + unit);
    };
    // A value equal to a bound meets it.
    if (limit.Min && value < *limit.Min)
        return limit.Key + " " + shown(*limit.Min) + " is below the minimum " +
               planNumberText(*limit.Min);
    if (limit.Max && value > *limit.Max)
        return limit.Key + " " + shown(*limit.Max) + " is above the maximum " +
               planNumberText(*limit.Max);
    return {};
}

}  // namespace

std::string planNumberText(double value) {
    return numberText(value, 0);
}

// Goes through all the limits instead of stopping at the first miss, and joins the reasons with ";
// ". A variable or figure that can't be found, or a figure without a value, counts as a miss, so
// missing data never passes a limit.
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
            // The figure's own reason says more than its absence, so it is preferred when there is
            // one.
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

// Judged is asked first, so a step without limits gives "" whatever Passed holds.
const char* verdictName(const Verdict& verdict) {
    if (!verdict.Judged)
        return "";
    return verdict.Passed ? "pass" : "fail";
}
