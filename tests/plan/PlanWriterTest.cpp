// A plan written back to its file's JSON reads back to the same plan, so an editor saves what it
// shows; and a refused plan tells where, for the editor to mark.
#include <gtest/gtest.h>

#include <string>

#include "model/VariableTable.h"
#include "plan/PlanActions.h"
#include "plan/PlanReader.h"
#include "plan/PlanWriter.h"

namespace {

// Every action with what it sets, waits and judges: two plans that unroll alike do alike.
std::string unrolledText(const Plan& plan) {
    std::string text;
    // Repeats and sweeps are compared by the actions they yield, not by how the plan nests them.
    for (const PlanAction& action : expandPlan(plan)) {
        text += action.Step + " " + actionName(action) + " " + std::to_string(action.WaitS);
        for (const PlanSetting& setting : action.Settings)
            text += " " + setting.Name + "=" + std::to_string(setting.Value) + setting.Unit;
        if (action.Until)
            text += " until " + action.Until->Variable + std::to_string(action.Until->Target) +
                    "~" + std::to_string(action.Until->Tolerance) + " " +
                    std::to_string(action.Until->HoldS) + "/" +
                    std::to_string(action.Until->TimeoutS);
        // A missing bound is written as "-", so it differs from a bound of 0, and "(v)" keeps a
        // limit on a variable apart from one on a figure with the same key.
        for (const PlanLimit& limit : action.Limits)
            text += " " + limit.Key + (limit.OnVariable ? "(v)" : "") +
                    (limit.Min ? std::to_string(*limit.Min) : "-") + ".." +
                    (limit.Max ? std::to_string(*limit.Max) : "-");
        text += "\n";
    }
    return text;
}

TEST(PlanWriter, TheExamplePlanWrittenReadsBackToTheSamePlan) {
    BuildDefaultTable(QuorinMetDevice);
    const PlanRead example = readPlanFile(QUORINMET_EXAMPLE_PLAN, tableVariable);
    ASSERT_EQ(example.Problem, "");
    const std::string written = planText(example.Read);
    const PlanRead again = parsePlanText("written.json", written, tableVariable);
    // Stops here with the written text in the output, since comparing an empty plan would only add
    // failures that hide the cause.
    ASSERT_EQ(again.Problem, "") << written;
    // These fields belong to the plan as a whole and do not show up in the unrolled text, so they
    // are compared one by one.
    EXPECT_EQ(again.Read.Name, example.Read.Name);
    EXPECT_EQ(again.Read.Heater, example.Read.Heater);
    EXPECT_EQ(again.Read.Operator, example.Read.Operator);
    EXPECT_EQ(again.Read.Notes, example.Read.Notes);
    EXPECT_EQ(again.Read.OnFailure, example.Read.OnFailure);
    EXPECT_EQ(unrolledText(again.Read), unrolledText(example.Read));
    EXPECT_EQ(planText(again.Read), written) << "writing is stable: a second save changes nothing";
}

TEST(PlanWriter, RefusedPlansNameTheStepAndFieldApart) {
    BuildDefaultTable(QuorinMetDevice);
    const PlanRead read = parsePlanText(
        "plan.json",
        R"({"version": 1, "name": "t", "steps": [{"step": "repeat", "times": 2, "steps": [
            {"step": "ambient"}, {"step": "cv", "set": [{"variable": "ISetMax", "value": 1500}]}]}]})",
        tableVariable);
    // The cv is the second step inside step 1, and its 1500 is over the limit of ISetMax. The step
    // and field come back on their own, so an editor need not take the message apart.
    EXPECT_EQ(read.ProblemStep, "1.2");
    EXPECT_EQ(read.ProblemField, "value");
    const PlanRead unnamed = parsePlanText(
        "plan.json", R"({"version": 1, "steps": [{"step": "ambient"}]})", tableVariable);
    // The missing name belongs to the plan and not to any step, so the step stays empty and only
    // the field tells where.
    EXPECT_EQ(unnamed.ProblemStep, "");
    EXPECT_EQ(unnamed.ProblemField, "name");
}

}  // namespace
