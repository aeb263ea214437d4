// Unrolling repeats and sweeps.
#include "plan/PlanActions.h"

namespace {

// Declared ahead because expandStep and expandSteps call each other.
void expandSteps(const std::vector<PlanStep>& steps, const std::string& within,
                 const std::vector<PlanSetting>& swept, int pass, std::vector<PlanAction>& actions);

// Appends the actions of one step: one for a plain step, and for a repeat or sweep those of all
// its passes.
void expandStep(const PlanStep& step, const std::string& place,
                const std::vector<PlanSetting>& swept, int pass, std::vector<PlanAction>& actions) {
    PlanAction action;
    action.Step = place;
    action.Settings = step.Settings;
    action.Limits = step.Limits;
    // The surrounding sweep value and pass are copied into the action, so it can be understood
    // without the plan.
    action.Swept = swept;
    action.Pass = pass;
    switch (step.Kind) {
        case StepKind::Set:
            action.Kind = ActionKind::Set;
            break;
        case StepKind::Ambient:
            action.Kind = ActionKind::Run;
            action.Run = RunKind::AmbientRes;
            break;
        case StepKind::CurrentVoltage:
            action.Kind = ActionKind::Run;
            action.Run = RunKind::CurrentVoltage;
            break;
        case StepKind::Transient:
            action.Kind = ActionKind::Run;
            action.Run = RunKind::Transient;
            break;
        case StepKind::Wait:
            action.Kind = ActionKind::Wait;
            action.WaitS = step.WaitS;
            action.Until = step.Until;
            break;
        // A repeat adds no action of its own; the one prepared above is dropped by the return.
        case StepKind::Repeat:
            for (int i = 1; i <= step.Times; ++i)
                expandSteps(step.Steps, place + ".", swept, i, actions);
            return;
        // Each value yields a Set action under the sweep's own place, then the inner steps. Step 2
        // sweeping two values over two steps gives 2, 2.1, 2.2, 2, 2.1, 2.2.
        case StepKind::Sweep:
            for (size_t i = 0; i < step.SweepValues.size(); ++i) {
                // One value serves as both the setting and the Swept mark. It replaces the swept
                // passed in and does not add to it.
                const std::vector<PlanSetting> value{
                    {step.SweepVariable, step.SweepValues[i], step.SweepUnit}};
                PlanAction set;
                set.Kind = ActionKind::Set;
                set.Step = place;
                set.Settings = value;
                set.Swept = value;
                set.Pass = static_cast<int>(i) + 1;
                actions.push_back(set);
                expandSteps(step.Steps, place + ".", value, set.Pass, actions);
            }
            return;
    }
    actions.push_back(action);
}

void expandSteps(const std::vector<PlanStep>& steps, const std::string& within,
                 const std::vector<PlanSetting>& swept, int pass,
                 std::vector<PlanAction>& actions) {
    // Places count from 1: the third step within "2." becomes "2.3".
    for (size_t i = 0; i < steps.size(); ++i)
        expandStep(steps[i], within + std::to_string(i + 1), swept, pass, actions);
}

}  // namespace

// Steps outside a repeat or sweep get no swept value and pass 0.
std::vector<PlanAction> expandPlan(const Plan& plan) {
    std::vector<PlanAction> actions;
    expandSteps(plan.Steps, "", {}, 0, actions);
    return actions;
}

std::string actionName(const PlanAction& action) {
    switch (action.Kind) {
        case ActionKind::Run:
            return action.Run == RunKind::AmbientRes       ? "ambient"
                   : action.Run == RunKind::CurrentVoltage ? "cv"
                                                           : "transient";
        case ActionKind::Wait:
            return "wait";
        // Set leaves the switch for the final return, which also gives the function a result after
        // it.
        case ActionKind::Set:
            break;
    }
    return "set";
}
