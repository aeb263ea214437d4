// The model of a plan action's time: values the plan sets on the way, values the instrument
// may send that are no use (NaN, zero or huge), and the correction by the runs done.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "control/PlanTimeEstimate.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"

namespace {

PlanAction run(RunKind kind, std::vector<PlanSetting> settings = {}) {
    PlanAction action;
    action.Kind = ActionKind::Run;
    action.Run = kind;
    action.Settings = std::move(settings);
    return action;
}

struct ModelCase {
    const char* Name;
    RunTiming Timing;
    RunKind Kind;
    uint32_t Ms;
};

TEST(PlanTimeEstimate, ModelsEachRunAndStaysFiniteOnValuesOfNoUse) {
    const double nan = std::nan("");
    const ModelCase cases[] = {
        // One settling and a reading.
        {"ambient", {2.0, 0, 0, 0}, RunKind::AmbientRes, 2100},
        // A settling at ISetMin, then one per step of 2.5 mA up to 10 mA.
        {"cv", {0.5, 0, 10, 2.5}, RunKind::CurrentVoltage, 5 * 600},
        {"cv of no range", {0.5, 10, 5, 2.5}, RunKind::CurrentVoltage, 600},
        {"cv with a zero step", {0.0, 0, 1, 0}, RunKind::CurrentVoltage, 11 * 100},
        {"settling NaN", {nan, 0, 0, 0}, RunKind::AmbientRes, 100},
        {"negative settling", {-5, 0, 0, 0}, RunKind::AmbientRes, 100},
        {"current range NaN", {0.5, 0, nan, nan}, RunKind::CurrentVoltage, 600},
        {"huge current range", {1.0, 0, 1e30, 0.1}, RunKind::CurrentVoltage, UINT32_MAX},
        {"transient", {1.0, 0, 0, 0}, RunKind::Transient, 2000 + 100 * 100},
    };
    for (const ModelCase& c : cases)
        EXPECT_EQ(modelledMs(run(c.Kind), c.Timing), c.Ms) << c.Name;
}

TEST(PlanTimeEstimate, SettingsOnTheWayAndRunsDoneShapeTheTimeLeft) {
    BuildDefaultTable(QuorinMetDevice);
    RunTiming timing{1.0, 0, 5, 2.5};
    applySettings(timing, {{"Settling", 0.3, "s"}, {"ISetMax", 20, "mA"}, {"Other", 7, ""}});
    EXPECT_EQ(timing.SettlingS, 0.3);
    EXPECT_EQ(timing.ISetMax, 20);
    EXPECT_EQ(timing.ISetMin, 0);

    // Taking twice the model's time, a C-V makes the later ones count double; an ambient run is
    // left as modelled.
    const std::vector<PlanAction> actions = {run(RunKind::CurrentVoltage),
                                             run(RunKind::AmbientRes)};
    PlanTimeEstimate estimate;
    const uint32_t before = estimate.leftMs(actions, 0, 0);
    const uint32_t cv = modelledMs(actions[0], runTimingNow());
    estimate.runDone(RunKind::CurrentVoltage, 1000, 2000);
    EXPECT_EQ(estimate.leftMs(actions, 0, 0), before + cv);
    // Time spent in the action going on counts off, never below nothing.
    EXPECT_EQ(estimate.leftMs(actions, 0, 500), before + cv - 500);
    EXPECT_EQ(estimate.leftMs(actions, 1, UINT32_MAX), 0u);
}

}  // namespace
