// Reading and writing variables from the command line.
#include "cli/VariableCommands.h"

#include <cstdio>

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
        const std::string number = text.substr(equals + 1);
        const char* end = nullptr;
        const double value = platform::parseDecimal(number.c_str(), &end);
        if (number.empty() || *end != '\0') {
            reportError("not a number: " + number);
            return kExitBadArguments;
        }
        assignments.push_back({variable, value});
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
