// The process states as the operator sees them: the items of the two process boxes, their codes
// and names.
#pragma once

#include <array>
#include <cstdint>

#include "process/ProcessStates.h"
#include "records/RunKind.h"

// The upper four bits of a state code name the state shown to the operator; the lower four
// number the steps within it.
constexpr int32_t kStateGroupMask = 0xF0;

// Process state codes by box item (item index = table index).
constexpr std::array<int32_t, 5> LowCodes = {kLowIdle, kLowStop, kLowAmbientSettling,
                                             kLowCurrentSettling, kLowMeasData};
constexpr std::array<int32_t, 5> HighCodes = {kHighIdle, kHighStop, kHighAmbientRes, kHighCvStart,
                                              kHighTransient};
// The items' texts: "", "STOP", then the states of each machine.
extern const std::array<const char*, 5> LowStateNames;
extern const std::array<const char*, 5> HighStateNames;

constexpr int kNoStateItem = -1;

// The box item whose code is the state's upper four bits, or kNoStateItem when none is.
int lowStateItem(int32_t lowState);
int highStateItem(int32_t highState);

// The name of the state's item; empty when idle or when no item names the state.
const char* lowStateName(int32_t lowState);
const char* highStateName(int32_t highState);

// The high-level state's name while the run goes, as the process box shows it ("CV PROCESS").
const char* runStateName(RunKind run);
