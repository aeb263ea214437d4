// The high-level process: AMBIENT RES, CV PROCESS and TRANSIENT, driving the low-level one.
#pragma once

#include <cstdint>
#include <string>

#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"

// Longest C-V run, counted from its start including the ambient settling, ms.
constexpr int32_t kCvProcessTimeLimit = 1000000;
// Points of a transient series; the Points variable is not used.
constexpr int32_t kTransientPoints = 100;
// Time allowed per transient point, ms.
constexpr uint32_t kTransientPointTime = 100;
// Set points while the ambient resistance is measured, mA.
constexpr float kAmbientResCurrent = 2.0f;

// Scratch values of the high-level machine; no other part uses them.
class CHighLevelScratch {
public:
    uint32_t ProcessStart = 0;  // tick count at the start of a C-V run or of the transient points
    int32_t ProcessTime = 0;    // ms since ProcessStart, taken before each C-V step
    uint32_t TransTimeout = 0;  // time limit of a transient series, ms
    RunEnd CvEnd = RunEnd::Completed;  // how the C-V run ends, set where it decides to write
    std::string CvEndDetail;           // why, in words
    std::string TransientEndDetail;    // why the transient series ended, in words
};

extern CHighLevelScratch HighLevelScratch;

// One step of the high-level machine; it acts only while the low-level machine is idle or in STOP.
// dateTimeStamp names the result file a step writes. Announces each run's start, samples and end
// to RunEvents.
void StepHighLevel(CQuorinMetDevice& device, uint32_t dateTimeStamp);
