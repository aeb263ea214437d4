// The model of an action's time and its correction by the runs done.
#include "control/PlanTimeEstimate.h"

#include <algorithm>
#include <cmath>

#include "model/VariableTable.h"
#include "process/HighLevelProcess.h"

namespace {

// After each settling the instrument's measurement is read, ms.
constexpr double kMeasuringMs = 100;
// The C-V's current step is never taken below this, mA: a zero step would not end.
constexpr double kSmallestCurrentStep = 0.1;

// Milliseconds as a count: none for a time not above zero or not a number, at most ~49 days.
uint32_t asMs(double ms) {
    return ms > 0 ? static_cast<uint32_t>(std::min(ms, double{UINT32_MAX})) : 0;
}

}  // namespace

RunTiming runTimingNow() {
    return {Variables.Settling.Value, Variables.ISetMin.Value, Variables.ISetMax.Value,
            Variables.DeltaISet.Value};
}

void applySettings(RunTiming& timing, const std::vector<PlanSetting>& settings) {
    const std::pair<const CQuorinMetDataItem&, double RunTiming::*> timed[] = {
        {Variables.Settling, &RunTiming::SettlingS},
        {Variables.ISetMin, &RunTiming::ISetMin},
        {Variables.ISetMax, &RunTiming::ISetMax},
        {Variables.DeltaISet, &RunTiming::DeltaISet},
    };
    for (const PlanSetting& setting : settings)
        for (const auto& [variable, field] : timed)
            if (setting.Name == variable.VarName)
                timing.*field = setting.Value;
}

uint32_t modelledMs(const PlanAction& action, const RunTiming& timing) {
    const double settlingMs = std::max(0.0, timing.SettlingS) * 1000;
    double ms = 0;
    switch (action.Kind) {
        case ActionKind::Set:
            break;
        case ActionKind::Wait:
            ms = (action.Until ? action.Until->HoldS : action.WaitS) * 1000;
            break;
        case ActionKind::Run:
            switch (action.Run) {
                case RunKind::AmbientRes:
                    ms = settlingMs + kMeasuringMs;
                    break;
                case RunKind::CurrentVoltage: {
                    // It settles at ISetMin, then after each step up to ISetMax.
                    const double steps =
                        std::ceil(std::max(0.0, timing.ISetMax - timing.ISetMin) /
                                  std::max(kSmallestCurrentStep, timing.DeltaISet));
                    ms = (steps + 1) * (settlingMs + kMeasuringMs);
                    break;
                }
                case RunKind::Transient:
                    ms = 2 * settlingMs + double{kTransientPoints} * kTransientPointTime;
                    break;
            }
            break;
    }
    return asMs(ms);
}

void PlanTimeEstimate::runDone(RunKind run, uint32_t modelled, uint32_t tookMs) {
    Measured& measured = Done[run];
    measured.ModelledMs += modelled;
    measured.TookMs += tookMs;
}

uint32_t PlanTimeEstimate::leftMs(const std::vector<PlanAction>& actions, size_t next,
                                  uint32_t spentInNextMs) const {
    RunTiming timing = runTimingNow();
    double left = 0;
    for (size_t i = next; i < actions.size(); ++i) {
        const PlanAction& action = actions[i];
        applySettings(timing, action.Swept);
        applySettings(timing, action.Settings);
        double ms = modelledMs(action, timing);
        if (action.Kind == ActionKind::Run)
            if (const auto measured = Done.find(action.Run);
                measured != Done.end() && measured->second.ModelledMs > 0)
                ms *= measured->second.TookMs / measured->second.ModelledMs;
        left += i == next ? std::max(0.0, ms - spentInNextMs) : ms;
    }
    return asMs(left);
}
