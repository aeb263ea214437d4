// A plan as its file's JSON.
#include "plan/PlanWriter.h"

#include <nlohmann/json.hpp>

namespace {

using OrderedJson = nlohmann::ordered_json;

// An empty unit leaves the key out altogether instead of writing "".
OrderedJson settingsJson(const std::vector<PlanSetting>& settings) {
    OrderedJson list = OrderedJson::array();
    for (const PlanSetting& setting : settings) {
        OrderedJson entry = {{"variable", setting.Name}, {"value", setting.Value}};
        if (!setting.Unit.empty())
            entry["unit"] = setting.Unit;
        list.push_back(entry);
    }
    return list;
}

// The key's own name, "variable" or "figure", tells what the limit is on. The bounds are tested
// for presence, not for their value, so a minimum of 0 is written.
OrderedJson limitsJson(const std::vector<PlanLimit>& limits) {
    OrderedJson list = OrderedJson::array();
    for (const PlanLimit& limit : limits) {
        OrderedJson entry = {{limit.OnVariable ? "variable" : "figure", limit.Key}};
        if (limit.Min)
            entry["min"] = *limit.Min;
        if (limit.Max)
            entry["max"] = *limit.Max;
        list.push_back(entry);
    }
    return list;
}

// Declared ahead because stepJson and stepsJson call each other: a repeat or a sweep holds steps
// of its own.
OrderedJson stepsJson(const std::vector<PlanStep>& steps);

// The kind decides which fields are written, and the others are dropped even if the step holds
// something in them. Fields appear in the file in the order they are added here.
OrderedJson stepJson(const PlanStep& step) {
    OrderedJson entry = {{"step", stepKindName(step.Kind)}};
    switch (step.Kind) {
        case StepKind::Set:
            entry["values"] = settingsJson(step.Settings);
            break;
        case StepKind::Ambient:
        case StepKind::CurrentVoltage:
        case StepKind::Transient:
            // A run may go without settings, so an empty list is left out, while a set step writes
            // its "values" even when empty.
            if (!step.Settings.empty())
                entry["set"] = settingsJson(step.Settings);
            break;
        case StepKind::Wait:
            // A wait has either a condition or a fixed time: with Until present, WaitS is not
            // written.
            if (step.Until)
                entry["until"] = {{"variable", step.Until->Variable},
                                  {"target", step.Until->Target},
                                  {"tolerance", step.Until->Tolerance},
                                  {"hold_seconds", step.Until->HoldS},
                                  {"timeout_seconds", step.Until->TimeoutS}};
            else
                entry["seconds"] = step.WaitS;
            break;
        case StepKind::Repeat:
            entry["times"] = step.Times;
            entry["steps"] = stepsJson(step.Steps);
            break;
        case StepKind::Sweep:
            // Here "values" is a list of bare numbers sharing the one unit, unlike the set step's
            // list of objects.
            entry["variable"] = step.SweepVariable;
            if (!step.SweepUnit.empty())
                entry["unit"] = step.SweepUnit;
            entry["values"] = step.SweepValues;
            entry["steps"] = stepsJson(step.Steps);
            break;
    }
    // Stands after the switch, so limits are written for whatever kind of step carries them,
    // behind its other fields.
    if (!step.Limits.empty())
        entry["limits"] = limitsJson(step.Limits);
    return entry;
}

OrderedJson stepsJson(const std::vector<PlanStep>& steps) {
    OrderedJson list = OrderedJson::array();
    for (const PlanStep& step : steps)
        list.push_back(stepJson(step));
    return list;
}

}  // namespace

// Heater, operator and notes are left out when empty, while the version, name, failure rule and
// steps are written in every case.
std::string planText(const Plan& plan) {
    OrderedJson root = {{"version", plan.Version}, {"name", plan.Name}};
    if (!plan.Heater.empty())
        root["heater"] = plan.Heater;
    if (!plan.Operator.empty())
        root["operator"] = plan.Operator;
    if (!plan.Notes.empty())
        root["notes"] = plan.Notes;
    root["on_failure"] = plan.OnFailure == OnRunFailure::Continue ? "continue" : "stop";
    root["steps"] = stepsJson(plan.Steps);
    // Invalid UTF-8 typed into a text is replaced rather than thrown at.
    return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}
