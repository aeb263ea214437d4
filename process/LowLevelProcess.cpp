// The low-level process machine.
#include "process/LowLevelProcess.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "platform/WrapDifference.h"
#include "process/ProcessStates.h"

CLowLevelScratch LowLevelScratch;

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr int32_t kMaxWait = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinWait = std::numeric_limits<int32_t>::min();

// Settling seconds as whole milliseconds, truncated toward zero. Settling is an operator value
// and is not clipped, so NaN gives no wait and values beyond the 32-bit range are clamped to it.
int32_t settlingWait(float settling) {
    const double ms = static_cast<double>(settling) * kMillisecondsPerSecond;
    if (std::isnan(ms))
        return 0;
    if (ms >= static_cast<double>(kMaxWait))
        return kMaxWait;
    if (ms <= static_cast<double>(kMinWait))
        return kMinWait;
    return static_cast<int32_t>(ms);
}

// The wait left after elapsed ms, never below 0. Computed in 64 bits: a negative elapsed time
// (a tick count difference of 2^31 or more, as on the very first step) must not overflow.
int32_t countDownWait(int32_t wait, int32_t elapsed) {
    const int64_t left = static_cast<int64_t>(wait) - elapsed;
    if (left < 0)
        return 0;
    return left > kMaxWait ? kMaxWait : static_cast<int32_t>(left);
}

// The limit the trip finds exceeded, in words; empty while both hold.
std::string exceededLimit() {
    const CQuorinMetVariables& v = Variables;
    const auto exceeded = [](const char* what, const CQuorinMetDataItem& measured,
                             const CQuorinMetDataItem& limit) {
        return std::string(what) + " limit reached: " + measured.VarName + " " +
               valueWithUnit(measured) + " over " + limit.VarName + " " + valueWithUnit(limit);
    };
    if (v.ISense.Value > v.ISetMax.Value)
        return exceeded("current", v.ISense, v.ISetMax);
    if (v.PLoad.Value > v.PLoadMax.Value)
        return exceeded("power", v.PLoad, v.PLoadMax);
    return {};
}

}  // namespace

void StepLowLevel(CQuorinMetDevice& device) {
    CLowLevelScratch& s = LowLevelScratch;
    CQuorinMetVariables& v = Variables;

    const uint32_t now = platform::GetTickCount();
    s.LowElapsed = platform::wrapDifference(now, s.LowLastTick);
    s.LowLastTick = now;

    if (device.LowState != kLowIdle) {
        if (std::string limit = exceededLimit(); !limit.empty()) {
            // The detail of the first call that trips; later calls in STOP only keep it there.
            if (device.LowState != kLowStop || s.StopCause != RunEnd::Tripped)
                s.StopDetail = std::move(limit);
            device.LowState = kLowStop;
            device.LowDelay = 0;
            s.StopCause = RunEnd::Tripped;
        }
    }

    if (device.LowDelay != 0) {
        device.LowDelay = countDownWait(device.LowDelay, s.LowElapsed);
        return;
    }

    switch (device.LowState) {
        case kLowStop:
            // Only 0 is written; the ISetMin floor of the derived quantities lifts it back.
            if (v.ISet.Value > v.ISetMin.Value)
                v.ISet.SetValue(0.0f);
            if (device.HighState == kHighIdle)
                device.LowState = kLowIdle;
            break;
        case kLowAmbientSettling:
            v.ISet.SetValue(0.0f);
            device.LowDelay = settlingWait(v.Settling.Value);
            device.LowState = kLowAmbientSettled;
            break;
        case kLowCurrentSettling:
            device.LowDelay = settlingWait(v.Settling.Value);
            device.LowState = kLowCurrentSettled;
            break;
        case kLowAmbientSettled:
        case kLowCurrentSettled:
            device.LowState = kLowIdle;
            break;
        case kLowMeasData:
            s.LowStateStart = platform::GetTickCount();
            device.PendingValues = kMeasDataReplies;
            device.LowState = kLowMeasDataWait;
            break;
        case kLowMeasDataWait: {
            const uint32_t inState = platform::GetTickCount() - s.LowStateStart;
            // The count comes first: a last reply in the cycle that reaches the limit still counts.
            if (device.PendingValues == 0) {
                device.LowState = kLowIdle;
            } else if (inState > kMeasDataTimeout) {
                device.PendingValues = 0;
                device.LowState = kLowStop;
                s.StopCause = RunEnd::Silent;
                s.StopDetail = "no measurement data within 1 s";
            }
            break;
        }
        default:
            // Idle, and codes no step enters, stay as they are.
            break;
    }
}
