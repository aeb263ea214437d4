// Reading and writing variables from the command line.
#include "cli/VariableCommands.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "cli/Cycle.h"
#include "cli/JsonText.h"
#include "cli/Session.h"
#include "control/Commands.h"
#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "records/QuorinMetDevice.h"

namespace {

// A variable polled at the lowest rate is asked for every 2.4 s; its first answer may follow the
// start-up writes of the whole table.
constexpr uint32_t kAnswerLimitMs = 5000;

// Variables without a poll priority are neither written nor asked for: the table holds them.
bool instrumentHolds(const CQuorinMetDataItem& variable) {
    return (variable.DwnlPriority & (kPriorityHi | kPriorityLo)) != 0;
}

CQuorinMetDataItem* variableNamed(const std::string& name) {
    if (QuorinMetDevice.Count == 0)
        BuildDefaultTable(QuorinMetDevice);
    CQuorinMetDataItem* variable = FindVariable(name);
    if (variable == nullptr)
        reportError("no variable named " + name);
    return variable;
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
        if (equals == std::string::npos) {
            reportError("expected NAME=VALUE, got " + text);
            return kExitBadArguments;
        }
        CQuorinMetDataItem* variable = variableNamed(text.substr(0, equals));
        if (variable == nullptr)
            return kExitBadArguments;
        if (!instrumentHolds(*variable)) {
            reportError(variable->VarName + " is not written to the instrument");
            return kExitBadArguments;
        }
        double value = 0;
        if (!platform::parseWholeDecimal(text.substr(equals + 1), value)) {
            reportError(text + " is not a number");
            return kExitBadArguments;
        }
        // The record holds float32: a larger number would become infinite there.
        if (!std::isfinite(static_cast<float>(value))) {
            reportError(text + " is not a finite number");
            return kExitBadArguments;
        }
        assignments.push_back({variable, value, text});
    }
    return kExitDone;
}

ExitCode getVariables(const std::vector<CQuorinMetDataItem*>& variables, bool json) {
    // The start-up rebuilt the table: Downloads counts the answers since.
    const auto answered = [&variables] {
        for (const CQuorinMetDataItem* variable : variables)
            if (instrumentHolds(*variable) && variable->Downloads == 0)
                return false;
        return true;
    };
    switch (cycleUntil(answered, kAnswerLimitMs)) {
        case CycleEnd::Done:
            break;
        case CycleEnd::Interrupted:
            return kExitInterrupted;
        case CycleEnd::TimedOut:
            reportError("the instrument did not answer for every variable");
            return kExitSilent;
    }
    std::string object;
    for (const CQuorinMetDataItem* variable : variables) {
        if (json) {
            object += (object.empty() ? "{" : ", ") + jsonString(variable->VarName) + ": " +
                      jsonNumber(variable->Value);
        } else {
            std::printf("%s=%s\n", variable->VarName.c_str(),
                        variable->ColumnText(kColValue).c_str());
        }
    }
    if (json)
        std::printf("%s}\n", object.c_str());
    return kExitDone;
}

ExitCode setVariables(const std::vector<Assignment>& assignments) {
    // The limits are known only now: the start-up and --dataset may have loaded other ones.
    for (const Assignment& assignment : assignments) {
        const std::string problem = limitProblem(assignment);
        if (!problem.empty()) {
            reportError(assignment.Text + " " + problem);
            return kExitBadArguments;
        }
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
            return kExitDone;
        case CycleEnd::Interrupted:
            return kExitInterrupted;
        case CycleEnd::TimedOut:
            break;
    }
    reportError("the values were not written");
    return kExitSilent;
}
