// The high-level process machine.
#include "process/HighLevelProcess.h"

#include <cmath>
#include <string>
#include <string_view>

#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "platform/WrapDifference.h"
#include "process/DataFile.h"
#include "process/LowLevelProcess.h"
#include "process/ProcessStates.h"
#include "process/RunEvents.h"
#include "records/Settings.h"

CHighLevelScratch HighLevelScratch;

namespace {

constexpr int32_t kRecordFile = 0;
constexpr int32_t kTransientFile = 1;
constexpr double kPercent = 100.0;
constexpr double kSecondsPerMillisecond = 0.001;

// Starts the low-level machine in state; the high-level one moves on to next.
void driveLow(CQuorinMetDevice& device, int32_t lowState, int32_t next) {
    device.LowState = lowState;
    device.HighState = next;
}

// Adds a (signed) step to a set point, in double, stored as float.
void stepSetPoint(CQuorinMetDataItem& setPoint, float step) {
    setPoint.SetValue(static_cast<float>(static_cast<double>(setPoint.Value) + step));
}

// The larger of the current share ISet/ISetMax and, when PLoadMax > 0, the power share
// sqrt(PLoad/PLoadMax), in percent. A negative PLoad gives no power share (NaN compares false).
double cvProgress() {
    const CQuorinMetVariables& v = Variables;
    const double currentShare = static_cast<double>(v.ISet.Value) * kPercent / v.ISetMax.Value;
    if (v.PLoadMax.Value > 0) {
        const double powerShare =
            kPercent * std::sqrt(static_cast<double>(v.PLoad.Value) / v.PLoadMax.Value);
        if (powerShare > currentShare)
            return powerShare;
    }
    return currentShare;
}

// State 98: test the limits, then raise ISet by one step and let it settle.
void cvStep(CQuorinMetDevice& device) {
    CHighLevelScratch& s = HighLevelScratch;
    CQuorinMetVariables& v = Variables;
    if (!(v.ISetMax.Value > 0)) {
        driveLow(device, kLowStop, kHighIdle);
        announceRunEnded(RunKind::CurrentVoltage, RunEnd::Completed, {},
                         "ISetMax is not above 0: no record file");
        return;
    }
    s.ProcessTime = platform::wrapDifference(platform::GetTickCount(), s.ProcessStart);
    // Tested before the step, so the last step may pass ISetMax and its sample is recorded.
    if (v.ISet.Value >= v.ISetMax.Value || s.ProcessTime >= kCvProcessTimeLimit) {
        s.CvEnd = RunEnd::Completed;
        s.CvEndDetail =
            v.ISet.Value >= v.ISetMax.Value
                ? "ISet reached ISetMax (" + valueWithUnit(v.ISetMax) + ")"
                : "the time limit of " + std::to_string(kCvProcessTimeLimit / 1000) + " s passed";
        driveLow(device, kLowStop, kHighCvWrite);
        return;
    }
    stepSetPoint(v.ISet, v.DeltaISet.Value);
    v.Progress.SetValue(static_cast<float>(cvProgress()));
    driveLow(device, kLowCurrentSettling, kHighCvSettled);
}

// State 113: step the current, ask once for measurement data and collect the first point.
void transientStart(CQuorinMetDevice& device) {
    CHighLevelScratch& s = HighLevelScratch;
    CQuorinMetVariables& v = Variables;
    s.ProcessStart = platform::GetTickCount();
    device.TransientPoints = kTransientPoints;
    stepSetPoint(v.ISet, v.DeltaISet.Value);
    s.TransTimeout = static_cast<uint32_t>(device.TransientPoints) * kTransientPointTime;
    v.LoopQueryTime.SetValue(static_cast<float>(s.TransTimeout * kSecondsPerMillisecond));
    device.MeasDataRequest = 1;
    driveLow(device, kLowMeasData, kHighTransientPoint);
}

// A run begins: a stop cause noted during an earlier one no longer applies.
void startRun(RunKind run) {
    LowLevelScratch.StopCause = RunEnd::Stopped;
    LowLevelScratch.StopDetail.clear();
    announceRunStarted(run);
}

// The name of the result file a run wrote, empty when the write failed.
std::string_view resultFile(bool written, int32_t transient) {
    if (!written)
        return {};
    return resultFileSetting(transient);
}

// Ends a series early; MeasDataRequest is left as it is.
void endTransientPoints(CQuorinMetDevice& device, int32_t next) {
    device.TransientPoints = 0;
    device.PendingValues = 0;
    Variables.Progress.SetValue(0.0f);
    device.HighState = next;
}

// State 114, after each MEAS DATA: record the point, then end or ask for the next one.
void transientPoint(CQuorinMetDevice& device) {
    CHighLevelScratch& s = HighLevelScratch;
    announceSample(RunKind::Transient, PushAllHistory(device));
    Variables.Progress.SetValue(static_cast<float>(kTransientPoints - device.TransientPoints));
    if (device.LowState == kLowStop) {
        // MEAS DATA timed out or the trip fired; STOP has already taken the current down.
        endTransientPoints(device, kHighIdle);
        announceRunEnded(RunKind::Transient, LowLevelScratch.StopCause, {},
                         LowLevelScratch.StopDetail);
    } else if (platform::GetTickCount() - s.ProcessStart > s.TransTimeout) {
        endTransientPoints(device, kHighTransientEnd);
        s.TransientEndDetail =
            "the time limit of " + std::to_string(s.TransTimeout / 1000) + " s passed";
    } else if (device.TransientPoints > 0) {
        --device.TransientPoints;
        device.LowState = kLowMeasData;
    } else {
        device.HighState = kHighTransientEnd;
        s.TransientEndDetail = std::to_string(kTransientPoints) + " points taken";
    }
}

}  // namespace

void StepHighLevel(CQuorinMetDevice& device, uint32_t dateTimeStamp) {
    if (device.LowState > kLowStop)
        return;

    CQuorinMetVariables& v = Variables;
    switch (device.HighState) {
        case kHighStop:
            driveLow(device, kLowStop, kHighStopDone);
            break;
        case kHighStopDone:
            device.HighState = kHighIdle;
            break;
        case kHighAmbientRes:
            startRun(RunKind::AmbientRes);
            ClearAllHistory(device);
            v.ISet.SetValue(kAmbientResCurrent);
            v.IAcSet.SetValue(kAmbientResCurrent);
            driveLow(device, kLowCurrentSettling, kHighAmbientResTake);
            break;
        case kHighAmbientResTake:
            v.RAmb.SetValue(v.Resistance.Value);
            device.HighState = kHighIdle;
            // The low-level machine is in STOP here only after the trip.
            if (device.LowState == kLowStop)
                announceRunEnded(RunKind::AmbientRes, LowLevelScratch.StopCause, {},
                                 LowLevelScratch.StopDetail);
            else
                announceRunEnded(RunKind::AmbientRes, RunEnd::Completed, {},
                                 "RAmb = " + valueWithUnit(v.RAmb));
            break;
        case kHighCvStart:
            startRun(RunKind::CurrentVoltage);
            ClearAllHistory(device);
            HighLevelScratch.ProcessStart = platform::GetTickCount();
            driveLow(device, kLowAmbientSettling, kHighCvSample);
            break;
        case kHighCvSample:
            announceSample(RunKind::CurrentVoltage, PushAllHistory(device));
            device.HighState = kHighCvStep;
            break;
        case kHighCvStep:
            cvStep(device);
            break;
        case kHighCvSettled:
            // ISet at or below ISetMin here means STOP took the current down after the trip.
            if (v.ISet.Value > v.ISetMin.Value) {
                device.HighState = kHighCvSample;
            } else {
                HighLevelScratch.CvEnd = RunEnd::Tripped;
                HighLevelScratch.CvEndDetail =
                    LowLevelScratch.StopDetail.empty()
                        ? "the current was taken down to ISetMin (" + valueWithUnit(v.ISetMin) + ")"
                        : LowLevelScratch.StopDetail;
                driveLow(device, kLowStop, kHighCvWrite);
            }
            break;
        case kHighCvWrite: {
            const bool written = WriteDataFile(device, "", kRecordFile, dateTimeStamp);
            v.Progress.SetValue(0.0f);
            device.HighState = kHighIdle;
            announceRunEnded(RunKind::CurrentVoltage, HighLevelScratch.CvEnd,
                             resultFile(written, kRecordFile), HighLevelScratch.CvEndDetail);
            break;
        }
        case kHighTransient:
            startRun(RunKind::Transient);
            ClearAllHistory(device);
            driveLow(device, kLowCurrentSettling, kHighTransientStart);
            break;
        case kHighTransientStart:
            transientStart(device);
            break;
        case kHighTransientPoint:
            transientPoint(device);
            break;
        case kHighTransientEnd: {
            stepSetPoint(v.ISet, -v.DeltaISet.Value);
            v.Progress.SetValue(0.0f);
            const bool written = WriteDataFile(device, "", kTransientFile, dateTimeStamp);
            device.HighState = kHighIdle;
            announceRunEnded(RunKind::Transient, RunEnd::Completed,
                             resultFile(written, kTransientFile),
                             HighLevelScratch.TransientEndDetail);
            break;
        }
        default:
            // Idle, and codes no step enters, stay as they are.
            break;
    }
}
