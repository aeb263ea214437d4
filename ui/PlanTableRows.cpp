// The short forms of the Plan page's cells, read into plan steps and written from them.
#include "ui/PlanTableRows.h"

#include <cstdio>

#include "platform/CNumeric.h"

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Parts come trimmed. Blank text gives no parts, which lets an empty cell mean no settings or no
// limits; otherwise empty parts stay, so "a;" gives "a" and "" and the callers judge the second.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         from = at + 1, at = text.find(separator, from))
        parts.push_back(trimmed(text.substr(from, at - from)));
    parts.push_back(trimmed(text.substr(from)));
    if (parts.size() == 1 && parts[0].empty())
        parts.clear();
    return parts;
}

// Fifteen digits bring a typed decimal back without binary noise: 0.1 stays "0.1", where seventeen
// would give 0.10000000000000001.
std::string numberText(double value) {
    char text[40];
    platform::formatC(text, sizeof text, "%.15g", value);
    return text;
}

// Thrown by the readers below with why the text is not read.
struct ShortFormFault {
    std::string What;
};

double number(const std::string& text, const char* what) {
    double value = 0;
    if (!platform::parseWholeDecimal(trimmed(text), value))
        throw ShortFormFault{std::string(what) + " \"" + trimmed(text) + "\" is not a number"};
    return value;
}

// "30 mA": the number and what follows it.
std::pair<double, std::string> numberWithUnit(const std::string& text, const char* what) {
    // The first space parts number and unit, so "30 mA" gives 30 and "mA", and "30" gives an empty
    // unit. "30mA" has no space and goes to number whole.
    const std::string plain = trimmed(text);
    const size_t space = plain.find(' ');
    return {number(plain.substr(0, space), what),
            space == std::string::npos ? std::string() : trimmed(plain.substr(space + 1))};
}

// "Name=rest"
std::pair<std::string, std::string> assignment(const std::string& text) {
    // The first "=" divides, and only the name must be there: "X=" gives an empty rest, left for
    // the caller to judge.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || trimmed(text.substr(0, equals)).empty())
        throw ShortFormFault{"\"" + text + "\" is not variable=value"};
    return {trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

// The list is returned only once all parts are read, so a fault in one of them leaves the step's
// Settings as they were.
std::vector<PlanSetting> settingsOf(const std::string& text) {
    std::vector<PlanSetting> settings;
    for (const std::string& part : split(text, ';')) {
        const auto [name, rest] = assignment(part);
        const auto [value, unit] = numberWithUnit(rest, "the value");
        settings.push_back({name, value, unit});
    }
    return settings;
}

std::string settingsText(const std::vector<PlanSetting>& settings) {
    std::string text;
    for (const PlanSetting& setting : settings)
        text += (text.empty() ? "" : "; ") + setting.Name + "=" + numberText(setting.Value) +
                (setting.Unit.empty() ? "" : " " + setting.Unit);
    return text;
}

// The word after which the number stands: "hold 10".
double after(const std::vector<std::string>& words, const char* word) {
    // Stops one short of the end, so a word with nothing after it counts as missing. Since the
    // word is searched for, hold and timeout may come in either order.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == word)
            return number(words[i + 1], word);
    throw ShortFormFault{std::string("\"") + word + " <seconds>\" is missing"};
}

void readWait(const std::string& text, PlanStep& step) {
    if (text.find('=') == std::string::npos) {
        const auto [seconds, unit] = numberWithUnit(text, "the wait");
        if (!unit.empty() && unit != "s")
            throw ShortFormFault{"a wait is in seconds, not \"" + unit + "\""};
        step.WaitS = seconds;
        return;
    }
    const auto [name, rest] = assignment(text);
    std::vector<std::string> words = split(rest, ' ');
    // Several spaces in a row give empty parts, which would otherwise stand between "hold" and its
    // number.
    std::erase(words, "");
    const std::string& target = words.empty() ? std::string() : words[0];
    // Target and tolerance must form one word: for "25 +- 2" the first word is "25", no "+-" is
    // found and the form is refused. In "25+-2" it is found at 2, which gives "25" and "2".
    size_t plusMinus = target.find("+-");
    if (plusMinus == std::string::npos)
        throw ShortFormFault{"write the target as value+-tolerance (\"25+-2\")"};
    WaitUntil until;
    until.Variable = name;
    until.Target = number(target.substr(0, plusMinus), "the target");
    until.Tolerance = number(target.substr(plusMinus + 2), "the tolerance");
    until.HoldS = after(words, "hold");
    until.TimeoutS = after(words, "timeout");
    // Set last, so that a fault in one of the numbers leaves the step without a half-read
    // condition.
    step.Until = until;
}

std::string waitText(const PlanStep& step) {
    if (!step.Until)
        return numberText(step.WaitS);
    const WaitUntil& until = *step.Until;
    return until.Variable + "=" + numberText(until.Target) + "+-" + numberText(until.Tolerance) +
           " hold " + numberText(until.HoldS) + " timeout " + numberText(until.TimeoutS);
}

void readSweep(const std::string& text, PlanStep& step) {
    const auto [name, rest] = assignment(text);
    step.SweepVariable = name;
    std::vector<std::string> values = split(rest, ',');
    if (values.empty())
        throw ShortFormFault{"the sweep has no values"};
    // The unit follows the last value.
    const auto [last, unit] = numberWithUnit(values.back(), "a value");
    // The last value is taken off because it carries the unit, and put back after the others to
    // keep the order: "10, 20, 30 mA" gives 10, 20, 30 and "mA".
    values.pop_back();
    for (const std::string& value : values)
        step.SweepValues.push_back(number(value, "a value"));
    step.SweepValues.push_back(last);
    step.SweepUnit = unit;
}

std::string sweepText(const PlanStep& step) {
    std::string text = step.SweepVariable + "=";
    for (size_t i = 0; i < step.SweepValues.size(); ++i)
        text += (i == 0 ? "" : ", ") + numberText(step.SweepValues[i]);
    return text + (step.SweepUnit.empty() ? "" : " " + step.SweepUnit);
}

constexpr const char* kVariableWord = "variable";

std::vector<PlanLimit> limitsOf(const std::string& text) {
    std::vector<PlanLimit> limits;
    for (const std::string& part : split(text, ';')) {
        std::vector<std::string> words = split(part, ' ');
        std::erase(words, "");
        PlanLimit limit;
        // The word is removed so that both forms come down to key and range. In "variable 1..2" it
        // is not taken for the key: one word is left and the limit is refused.
        if (!words.empty() && words[0] == kVariableWord) {
            limit.OnVariable = true;
            words.erase(words.begin());
        }
        // The range must be one word: "RAmb 90 .. 110" has four words and is refused.
        const size_t dots = words.size() == 2 ? words[1].find("..") : std::string::npos;
        if (dots == std::string::npos)
            throw ShortFormFault{"\"" + part + "\" is not \"key min..max\""};
        limit.Key = words[0];
        // An empty side leaves its bound unset: "..0.06" has its dots at 0, so Min stays unset and
        // Max becomes 0.06.
        if (const std::string min = words[1].substr(0, dots); !min.empty())
            limit.Min = number(min, "the lowest");
        if (const std::string max = words[1].substr(dots + 2); !max.empty())
            limit.Max = number(max, "the highest");
        limits.push_back(limit);
    }
    return limits;
}

std::string limitsText(const std::vector<PlanLimit>& limits) {
    std::string text;
    for (const PlanLimit& limit : limits)
        text += (text.empty() ? "" : "; ") +
                (limit.OnVariable ? std::string(kVariableWord) + " " : std::string()) + limit.Key +
                " " + (limit.Min ? numberText(*limit.Min) : "") + ".." +
                (limit.Max ? numberText(*limit.Max) : "");
    return text;
}

// step.Kind must be set before the call, as it chooses the short form. A ShortFormFault passes
// through to stepsOfRows, which files it under the Values column.
void readValues(const std::string& text, PlanStep& step) {
    switch (step.Kind) {
        case StepKind::Set:
        case StepKind::Ambient:
        case StepKind::CurrentVoltage:
        case StepKind::Transient:
            step.Settings = settingsOf(text);
            return;
        case StepKind::Wait:
            readWait(text, step);
            return;
        case StepKind::Repeat: {
            const auto [times, word] = numberWithUnit(text, "the count");
            if (times != static_cast<int>(times) || (!word.empty() && word != "times"))
                throw ShortFormFault{"a repeat takes a whole number of times"};
            step.Times = static_cast<int>(times);
            return;
        }
        case StepKind::Sweep:
            readSweep(text, step);
            return;
    }
}

std::string valuesText(const PlanStep& step) {
    switch (step.Kind) {
        case StepKind::Wait:
            return waitText(step);
        case StepKind::Repeat:
            return std::to_string(step.Times);
        case StepKind::Sweep:
            return sweepText(step);
        case StepKind::Set:
        case StepKind::Ambient:
        case StepKind::CurrentVoltage:
        case StepKind::Transient:
            break;
    }
    return settingsText(step.Settings);
}

}  // namespace

// Goes on through the rows after a fault, and each row adds one label. Steps is filled even then,
// so an empty Problems is what tells that all cells were read.
RowsRead stepsOfRows(const std::vector<PlanTableRow>& rows) {
    RowsRead read;
    // The repeat or sweep the rows inside belong to, as an index into read.Steps.
    std::optional<size_t> outer;
    for (size_t r = 0; r < rows.size(); ++r) {
        const PlanTableRow& row = rows[r];
        PlanStep step;
        const std::optional<StepKind> kind = stepKindNamed(row.Kind);
        if (!kind)
            read.Problems.push_back({r, PlanColumn::Step, "\"" + row.Kind + "\" is no step"});
        // An unknown kind is read as Set, so that the row still gets a step and a label and its
        // other cells are checked; its values may then bring a second problem.
        step.Kind = kind.value_or(StepKind::Set);
        try {
            readValues(row.Values, step);
        } catch (const ShortFormFault& fault) {
            read.Problems.push_back({r, PlanColumn::Values, fault.What});
        }
        // A try of its own, so that faults in both cells of a row are reported together.
        try {
            step.Limits = limitsOf(row.Limits);
        } catch (const ShortFormFault& fault) {
            read.Problems.push_back({r, PlanColumn::Limits, fault.What});
        }
        // Labels count from 1: the first row inside the step at index 1 gets "2.1". outer is not
        // changed here, so a repeat that is itself inside takes no steps of its own, and the next
        // inside row joins the same outer step.
        if (row.Inside && outer) {
            std::vector<PlanStep>& inner = read.Steps[*outer].Steps;
            inner.push_back(step);
            read.Labels.push_back(std::to_string(*outer + 1) + "." + std::to_string(inner.size()));
            continue;
        }
        // The step is still added to the plan itself below, which keeps the labels in line with
        // the rows.
        if (row.Inside)
            read.Problems.push_back({r, PlanColumn::Inside, "there is no repeat or sweep above"});
        read.Steps.push_back(step);
        read.Labels.push_back(std::to_string(read.Steps.size()));
        const bool holdsSteps = step.Kind == StepKind::Repeat || step.Kind == StepKind::Sweep;
        // An index stays valid when push_back moves the steps in memory, where a pointer would
        // not. A step of another kind ends the group, so an inside row right after it is reported.
        outer = holdsSteps ? std::optional<size_t>(read.Steps.size() - 1) : std::nullopt;
    }
    return read;
}

// Writes each step and then its inner ones, one level deep, which is the order stepsOfRows needs
// to put them back.
std::vector<PlanTableRow> rowsOfSteps(const std::vector<PlanStep>& steps) {
    std::vector<PlanTableRow> rows;
    for (const PlanStep& step : steps) {
        rows.push_back({stepKindName(step.Kind), false, valuesText(step), limitsText(step.Limits)});
        for (const PlanStep& inner : step.Steps)
            rows.push_back(
                {stepKindName(inner.Kind), true, valuesText(inner), limitsText(inner.Limits)});
    }
    return rows;
}
