// The plan file: the example read whole, and each kind of bad plan refused with one message
// naming the file, the step and the field, before anything runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "model/VariableTable.h"
#include "plan/PlanActions.h"
#include "plan/PlanReader.h"
#include "tests/platform/TempFolder.h"

namespace {

// Feeds plan JSON to the reader and checks either the plan that comes back or the exact refusal.
// readText hands text straight to parsePlanText under the fixed name plan.json, which is why the
// expected messages begin with it; the example plan and the file kinds go through readPlanFile
// instead. The reader gets no table, only the lookup function tableVariable, so each test calls
// BuildDefaultTable, itself or through readText, before it reads. Well-formed plans are then
// checked step by step or unrolled with expandPlan, while the refused texts are rows that drive
// one parameterized test.
PlanRead readText(const std::string& text) {
    BuildDefaultTable(QuorinMetDevice);
    return parsePlanText("plan.json", text, tableVariable);
}

// Takes the inside of the steps array without its brackets, several steps parted by commas. The
// version and name around it are valid, so a refusal comes from the steps, and the first one
// passed in is step 1 in the message.
std::string withSteps(const std::string& steps) {
    return R"({"version": 1, "name": "t", "steps": [)" + steps + "]}";
}

TEST(PlanReader, ReadsTheExamplePlanAndUnrollsIt) {
    BuildDefaultTable(QuorinMetDevice);
    const PlanRead read = readPlanFile(QUORINMET_EXAMPLE_PLAN, tableVariable);
    // Asserted rather than expected: after a refusal there are no steps, and the indexing below
    // would run past the end of the vector.
    ASSERT_EQ(read.Problem, "");
    EXPECT_EQ(read.Read.Heater, "H-0042");
    EXPECT_EQ(read.Read.OnFailure, OnRunFailure::Stop);
    ASSERT_EQ(read.Read.Steps.size(), 6u);
    // Until is tested before it is dereferenced below; a wait step can also be given in seconds
    // and then has no condition to look at.
    ASSERT_TRUE(read.Read.Steps[1].Until);
    EXPECT_EQ(read.Read.Steps[1].Until->Variable, "TempAmb") << "the unit \"°C\" matched";

    const std::vector<PlanAction> actions = expandPlan(read.Read);
    std::string shape;
    // Pass is 0 outside a repeat or sweep and counts from 1 inside, so the digit in the shape
    // tells a plain "set" from the "set1" of a first pass.
    for (const PlanAction& action : actions)
        shape += actionName(action) + (action.Pass > 0 ? std::to_string(action.Pass) : "") + " ";
    // Six steps give sixteen actions: four single ones, three passes of set, transient and wait
    // from step 5, and three passes of ambient from step 6, whose pass count starts again at 1.
    EXPECT_EQ(shape,
              "set wait ambient cv set1 transient1 wait1 set2 transient2 wait2 set3 transient3 "
              "wait3 ambient1 ambient2 ambient3 ");
    // Index 5 is transient1, the first step inside step 5, hence 5.1. The set1 before it is the
    // sweep's own action, which applies the swept value ahead of the inner steps.
    EXPECT_EQ(actions[5].Step, "5.1");
    // Index 8 is transient2, so the swept value it carries is that of the second pass.
    ASSERT_EQ(actions[8].Swept.size(), 1u);
    EXPECT_EQ(actions[8].Swept[0].Name, "ISetMax");
    EXPECT_EQ(actions[8].Swept[0].Value, 20);
}

TEST(PlanReader, ASweepRangeEndsAtItsLastValue) {
    // Neither 10.3 nor 0.1 has an exact binary form, so the range divided by the step is not
    // exactly 3. The reader must still find three intervals, which makes four values with both
    // ends counted.
    const PlanRead read = readText(withSteps(
        R"({"step": "sweep", "variable": "ISetMax", "range": {"from": 10, "to": 10.3,
            "step": 0.1}, "steps": [{"step": "ambient"}]})"));
    ASSERT_EQ(read.Problem, "");
    EXPECT_EQ(read.Read.Steps[0].SweepValues.size(), 4u) << "10, 10.1, 10.2, 10.3 despite rounding";
}

// One refused plan. Name becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores; Problem is compared as a whole, not searched for.
struct BadPlan {
    const char* Name;
    std::string Text;
    const char* Problem;
};

// GoogleTest prints a parameter through this operator when a case fails, and would otherwise show
// the raw bytes of the struct. It has to stand in the same namespace as BadPlan to be found.
std::ostream& operator<<(std::ostream& out, const BadPlan& bad) {
    return out << bad.Name;
}

class BadPlans : public ::testing::TestWithParam<BadPlan> {};

TEST_P(BadPlans, AreRefusedWithOneMessageNamingWhere) {
    const PlanRead read = readText(GetParam().Text);
    EXPECT_EQ(read.Problem, GetParam().Problem);
    // Matters most where good steps come before the bad one, as in UnknownStep: its first step is
    // a valid ambient, yet it must not be returned.
    EXPECT_TRUE(read.Read.Steps.empty()) << "no part of a bad plan is handed on";
}

// Some rows sit right at an edge. NotJson is 14 bytes long, so the error at byte 15 is the end of
// the text. TooManyActions has ten repeats of 1000, exactly 10000 actions, and the single ambient
// after them is the one too many. OtherVersion and UnknownField also have an empty steps array, so
// they fix the order of the checks: version and unknown fields are reported before missing steps.
// Nested steps are numbered by their path, so 1.2 is the second step inside step 1.
INSTANTIATE_TEST_SUITE_P(
    PlanReader, BadPlans,
    ::testing::Values(
        BadPlan{"NotJson", "{\"version\": 1,",
                "plan.json: not JSON: the text breaks off or goes "
                "wrong at byte 15"},
        BadPlan{"NumberBeyondDouble", "6666e666666666666666666666666666666666{",
                "plan.json: holds a number too large to read"},
        BadPlan{"NoObject", "[1]", "plan.json: the plan is not a JSON object"},
        BadPlan{"OtherVersion", R"({"version": 2, "name": "t", "steps": []})",
                "plan.json, field \"version\": must be 1"},
        BadPlan{"UnknownField", R"({"version": 1, "name": "t", "step": [], "steps": []})",
                "plan.json, field \"step\": is not a field of the plan"},
        BadPlan{"NoSteps", R"({"version": 1, "name": "t", "steps": []})",
                "plan.json, field \"steps\": holds no step"},
        BadPlan{"OnFailureWord", R"({"version": 1, "name": "t", "on_failure": "skip",
                  "steps": [{"step": "ambient"}]})",
                "plan.json, field \"on_failure\": is \"skip\", not \"stop\" or \"continue\""},
        BadPlan{"UnknownStep", withSteps(R"({"step": "ambient"}, {"step": "cvv"})"),
                "plan.json, step 2, field \"step\": \"cvv\" is no step (set, ambient, cv, "
                "transient, wait, repeat, sweep)"},
        BadPlan{"UnknownVariable",
                withSteps(R"({"step": "set", "values": [{"variable": "ISett", "value": 1}]})"),
                "plan.json, step 1, field \"variable\": names \"ISett\", which is no variable "
                "of the table"},
        BadPlan{"ValueAboveTheLimit",
                withSteps(R"({"step": "repeat", "times": 2, "steps": [{"step": "ambient"},
                    {"step": "cv", "set": [{"variable": "ISetMax", "value": 1500}]}]})"),
                "plan.json, step 1.2, field \"value\": 1500.0 is outside 0.0 to 1199.0 mA of "
                "ISetMax"},
        BadPlan{"WrongUnit",
                withSteps(R"({"step": "set", "values": [{"variable": "ISetMax", "value": 0.02,
                    "unit": "A"}]})"),
                "plan.json, step 1, field \"unit\": is \"A\", but ISetMax is in \"mA\""},
        BadPlan{"MeasuredVariable",
                withSteps(R"({"step": "set", "values": [{"variable": "ISense", "value": 1}]})"),
                "plan.json, step 1, field \"value\": ISense is measured, not set"},
        BadPlan{"FigureOfAnotherRun",
                withSteps(R"({"step": "ambient", "limits": [{"figure": "RiseTime", "max": 1}]})"),
                "plan.json, step 1, field \"figure\": \"RiseTime\" is no figure of the ambient run "
                "(RAmb, Alpha)"},
        BadPlan{"LimitWithoutBound",
                withSteps(R"({"step": "ambient", "limits": [{"figure": "RAmb"}]})"),
                "plan.json, step 1, field \"limits\": the limit on RAmb has neither \"min\" nor "
                "\"max\""},
        BadPlan{"NestedTooDeep",
                withSteps(R"({"step": "repeat", "times": 2, "steps": [{"step": "sweep",
                    "variable": "ISetMax", "values": [1], "steps": [{"step": "ambient"}]}]})"),
                "plan.json, step 1.1, field \"step\": a sweep inside a repeat or sweep nests too "
                "deep"},
        BadPlan{"RepeatCount",
                withSteps(R"({"step": "repeat", "times": 0, "steps": [{"step": "ambient"}]})"),
                "plan.json, step 1, field \"times\": is not a whole number from 1 to 1000"},
        BadPlan{"WaitBothWays", withSteps(R"({"step": "wait"})"),
                "plan.json, step 1: a wait step takes either \"seconds\" or \"until\""},
        BadPlan{"TooManyActions",
                withSteps(R"({"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "repeat", "times": 1000, "steps": [{"step": "ambient"}]},
                    {"step": "ambient"})"),
                "plan.json: the plan expands to more than 10000 actions"},
        BadPlan{"DeepBrackets", std::string(100000, '['),
                "plan.json: nests brackets deeper than 32"}),
    [](const ::testing::TestParamInfo<BadPlan>& info) { return std::string(info.param.Name); });

// Opening a FIFO for reading normally blocks until someone writes, and nobody writes here, so a
// reader that did so would hang this test instead of failing it.
TEST(PlanReader, RefusesWhatIsNoRegularFileOrTooLarge) {
    TempFolder folder;
    // The owner may read the FIFO, so the refusal comes from its kind and not from its
    // permissions.
    ASSERT_EQ(mkfifo(folder.file("fifo.json").c_str(), 0600), 0);
    BuildDefaultTable(QuorinMetDevice);
    EXPECT_EQ(readPlanFile(folder.file("fifo.json"), tableVariable).Problem,
              "Unable to read " + folder.file("fifo.json") + ": a FIFO, not a regular file");
    EXPECT_NE(readPlanFile(folder.Path, tableVariable).Problem.find("a folder"), std::string::npos);
    // One byte over the limit is the smallest size refused for its length. The blanks are no JSON
    // either, so the message also shows that the size is checked before the text is parsed.
    writeBytes(folder.file("huge.json"), std::string(kMaxPlanBytes + 1, ' '));
    EXPECT_NE(readPlanFile(folder.file("huge.json"), tableVariable).Problem.find("larger than"),
              std::string::npos);
}

}  // namespace
