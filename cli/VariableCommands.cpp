// Reading and writing variables from the command line.
#include "cli/VariableCommands.h"

#include <cmath>
#include <limits>

#include "cli/Cycle.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "control/Commands.h"
#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "records/QuorinMetDevice.h"

namespace {

// A variable polled at the lowest rate is asked for every 2.4 s; its first answer may follow the
// start-up writes of the whole table.
constexpr uint32_t kAnswerLimitMs = 5000;

CQuorinMetDataItem* variableNamed(const std::string& name) {
    if (QuorinMetDevice.Count == 0)
        BuildDefaultTable(QuorinMetDevice);
    CQuorinMetDataItem* variable = FindVariable(name);
    if (variable == nullptr)
        reportFailure("no variable named " + name, kExitBadArguments);
    return variable;
}

// The variables with their values as one JSON object: the answer of get --json and set --json.
std::string valuesObject(const std::vector<CQuorinMetDataItem*>& variables) {
    std::string object;
    for (const CQuorinMetDataItem* variable : variables)
        object += (object.empty() ? "{" : ", ") + jsonString(variable->VarName) + ": " +
                  jsonNumber(variable->Value);
    return object + "}";
}

// Why the value cannot go to the instrument as the table stands, or empty. The record judges its
// clip on the stored float32 and sends Value itself, not the clipped value, so a value outside
// the range would reach the wire as typed.
std::string limitProblem(const Assignment& assignment) {
    const CQuorinMetDataItem& variable = *assignment.Variable;
    const float value = static_cast<float>(assignment.Value);
    // A value at a limit is the limit itself: the clip leaves it as it is.
    if (!(value >= variable.ValueMinClip && value <= variable.ValueMaxClip)) {
        const std::string unit = variable.Unit.empty() ? "" : " " + variable.Unit;
        return "is outside " + variable.ColumnText(kColValueMinClip) + " to " +
               variable.ColumnText(kColValueMaxClip) + unit;
    }
    // ValueToRaw saturates at the ends of the 32-bit range: a raw value there did not fit.
    CQuorinMetDataItem scaled = variable;
    scaled.Value = value;
    const int32_t raw = scaled.ValueToRaw();
    if (raw == std::numeric_limits<int32_t>::max() || raw == std::numeric_limits<int32_t>::min())
        return "does not fit the instrument's 32-bit integer (DecWeight " +
               platform::integerText(variable.DecWeight) + ")";
    return {};
}

}  // namespace

ExitCode findVariables(const std::vector<std::string>& names,
                       std::vector<CQuorinMetDataItem*>& variables) {
    for (const std::string& name : names) {
        CQuorinMetDataItem* variable = variableNamed(name);
        if (variable == nullptr)
            return kExitBadArguments;
        variables.push_back(variable);
    }
    return kExitDone;
}

ExitCode readAssignments(const std::vector<std::string>& texts,
                         std::vector<Assignment>& assignments) {
    for (const std::string& text : texts) {
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            return reportFailure("expected NAME=VALUE, got " + text, kExitBadArguments);
        CQuorinMetDataItem* variable = variableNamed(text.substr(0, equals));
        if (variable == nullptr)
            return kExitBadArguments;
        if (!isPolled(*variable))
            return reportFailure(variable->VarName + " is not written to the instrument",
                                 kExitBadArguments);
        double value = 0;
        if (!platform::parseWholeDecimal(text.substr(equals + 1), value))
            return reportFailure(text + " is not a number", kExitBadArguments);
        // The record holds float32: a larger number would become infinite there.
        if (!std::isfinite(static_cast<float>(value)))
            return reportFailure(text + " is not a finite number", kExitBadArguments);
        assignments.push_back({variable, value, text});
    }
    return kExitDone;
}

ExitCode getVariables(const std::vector<CQuorinMetDataItem*>& variables, bool json) {
    // The start-up rebuilt the table: Downloads counts the answers since.
    const auto answered = [&variables] {
        for (const CQuorinMetDataItem* variable : variables)
            if (isPolled(*variable) && variable->Downloads == 0)
                return false;
        return true;
    };
    switch (cycleUntil(answered, kAnswerLimitMs)) {
        case CycleEnd::Done:
            break;
        case CycleEnd::Interrupted:
            return reportFailure("interrupted before every variable had answered",
                                 kExitInterrupted);
        case CycleEnd::TimedOut:
            return reportFailure("the instrument did not answer for every variable", kExitSilent);
    }
    if (json) {
        printJsonObject(valuesObject(variables));
        return kExitDone;
    }
    for (const CQuorinMetDataItem* variable : variables)
        printLine(variable->VarName + "=" + variable->ColumnText(kColValue));
    return kExitDone;
}

ExitCode setVariables(const std::vector<Assignment>& assignments, bool json) {
    // The limits are known only now: the start-up and --dataset may have loaded other ones.
    for (const Assignment& assignment : assignments) {
        const std::string problem = limitProblem(assignment);
        if (!problem.empty())
            return reportFailure(assignment.Text + " " + problem, kExitBadArguments);
    }
    for (const Assignment& assignment : assignments)
        Commands.SetValue(*assignment.Variable, assignment.Value);
    const auto written = [&assignments] {
        for (const Assignment& assignment : assignments)
            if (assignment.Variable->ChangeCount != assignment.Variable->SyncCount)
                return false;
        return true;
    };
    switch (cycleUntil(written, kAnswerLimitMs)) {
        case CycleEnd::Done:
            break;
        case CycleEnd::Interrupted:
            return reportFailure("interrupted before the values were written", kExitInterrupted);
        case CycleEnd::TimedOut:
            return reportFailure("the values were not written", kExitSilent);
    }
    if (json) {
        std::vector<CQuorinMetDataItem*> variables;
        for (const Assignment& assignment : assignments)
            variables.push_back(assignment.Variable);
        printJsonObject(valuesObject(variables));
    }
    return kExitDone;
}
