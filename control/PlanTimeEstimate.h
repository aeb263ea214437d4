// How long the rest of a test plan takes: a model of each action from the values that time a run,
// as the plan will have set them by then, corrected by how the plan's runs so far compared with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "plan/PlanActions.h"

// The values that decide how long a run takes, in the table's units.
struct RunTiming {
    double SettlingS = 0;
    double ISetMin = 0;
    double ISetMax = 0;
    double DeltaISet = 0;
};

// The values as the variable table holds them now.
RunTiming runTimingNow();

// The values after the settings are made.
void applySettings(RunTiming& timing, const std::vector<PlanSetting>& settings);

// The action's time by the model alone.
uint32_t modelledMs(const PlanAction& action, const RunTiming& timing);

class PlanTimeEstimate {
public:
    // A run completed in tookMs where the model said modelledMs: later runs of its kind are
    // estimated in the same proportion.
    void runDone(RunKind run, uint32_t modelledMs, uint32_t tookMs);

    // The actions from next on, starting from the table's values now, less the time already
    // spent in the next one (at most its estimate).
    uint32_t leftMs(const std::vector<PlanAction>& actions, size_t next,
                    uint32_t spentInNextMs) const;

private:
    struct Measured {
        double ModelledMs = 0;
        double TookMs = 0;
    };
    std::map<RunKind, Measured> Done;
};
