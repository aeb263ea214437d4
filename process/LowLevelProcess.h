// The low-level process: STOP, the settling waits and MEAS DATA, with the safety trip.
#pragma once

#include <cstdint>
#include <string>

#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"

// Replies that complete MEAS DATA, whatever the number of TransData variables.
constexpr int32_t kMeasDataReplies = 8;
// Longest time MEAS DATA waits for its replies, ms.
constexpr uint32_t kMeasDataTimeout = 1000;

// Scratch values of the low-level machine; no other part uses them.
class CLowLevelScratch {
public:
    uint32_t LowLastTick = 0;    // tick count read at the previous step
    int32_t LowElapsed = 0;      // ms between the previous step and this one
    uint32_t LowStateStart = 0;  // tick count on entry to MEAS DATA
    // Why the machine last went to STOP by itself (Tripped, Silent), for the end of the run
    // it served; the high-level machine sets Stopped when a run starts.
    RunEnd StopCause = RunEnd::Stopped;
    // Why, in words: which limit the trip found exceeded and by what value, or the missing
    // measurement data.
    std::string StopDetail;
};

extern CLowLevelScratch LowLevelScratch;

// One step of the low-level machine: time keeping, safety trip, wait count-down, state action.
void StepLowLevel(CQuorinMetDevice& device);
