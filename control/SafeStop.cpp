// Following a stop until the instrument has taken the safe set point.
#include "control/SafeStop.h"

#include <optional>

#include "control/Controller.h"
#include "control/PacedCycle.h"
#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "process/DataFile.h"
#include "process/ProcessNotice.h"
#include "process/ProcessStates.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"

CSafeStop SafeStop;

namespace {

bool writesPending() {
    const CQuorinMetDevice& device = QuorinMetDevice;
    for (int32_t i = 0; i < device.Count; ++i)
        if (isPolled(*device.Items[i]) &&
            device.Items[i]->ChangeCount != device.Items[i]->SyncCount)
            return true;
    return false;
}

bool portUsable() {
    return Controller.Port && Controller.OpenPortNo != -1 && !Controller.Port->Gone;
}

// The result file of a C-V or transient run's samples so far, named as its own end would name
// it; empty when none was written.
std::string writeSamplesSoFar(RunKind run) {
    if (run == RunKind::AmbientRes)
        return {};
    const int32_t transient = resultSelectionOf(run);
    if (!WriteDataFile(QuorinMetDevice, "", transient, Controller.DateTimeStamp))
        return {};
    return resultFileSetting(transient);
}

}  // namespace

void CSafeStop::begin(RunEnd end, const std::string& detail, bool writeResultFile) {
    CQuorinMetDevice& device = QuorinMetDevice;
    const std::optional<RunKind> run = runOfState(device.HighState);
    // A stop still followed, or one the instrument never confirmed, leaves the heater where that
    // one found it, for all we know.
    const bool earlierUnconfirmed = Following || !Failure.empty();
    if (!earlierUnconfirmed)
        HeldAt = valueWithUnit(Variables.ISet);
    AtRisk =
        earlierUnconfirmed || run.has_value() || Variables.ISet.Value > Variables.ISetMin.Value;
    std::string file;
    // A transient the instrument ends writes no file, as a failed MEAS DATA does; its journal
    // keeps the samples.
    if (run && writeResultFile && (*run == RunKind::CurrentVoltage || end == RunEnd::Stopped))
        file = writeSamplesSoFar(*run);
    device.LowState = kLowStop;
    device.LowDelay = 0;
    device.HighState = kHighIdle;
    // A transient series left open would keep the polling engine from polling.
    device.TransientPoints = 0;
    device.PendingValues = 0;
    // A run the instrument or the link ended shows no progress; the operator's Stop leaves it.
    if (end != RunEnd::Stopped)
        Variables.Progress.SetValue(0.0f);
    if (run)
        announceRunEnded(*run, end, file, detail);
    Following = true;
    Confirmed = false;
    Failure.clear();
    StartedMs = platform::GetTickCount();
    RxAtStart = device.RxCount;
    SetPointUploads = Variables.ISet.Uploads;
    SetPointWritten = false;
}

void CSafeStop::follow(uint32_t nowMs) {
    if (!Following)
        return;
    const CQuorinMetDataItem& setPoint = Variables.ISet;
    if (setPoint.Uploads != SetPointUploads && setPoint.ChangeCount == setPoint.SyncCount) {
        SetPointUploads = setPoint.Uploads;
        DownloadsAfterWrite = setPoint.Downloads;
        SetPointWritten = true;
    }
    const bool answered = SetPointWritten ? setPoint.Downloads != DownloadsAfterWrite
                                          : QuorinMetDevice.RxCount != RxAtStart;
    const bool safe = !(setPoint.Value > Variables.ISetMin.Value);
    if (portUsable() && answered && safe && !writesPending() &&
        QuorinMetDevice.LowState == kLowIdle) {
        Following = false;
        Confirmed = true;
        return;
    }
    // Nothing reaches an instrument over a port that is not there.
    if (!portUsable() || nowMs - StartedMs >= kSafeStopLimitMs)
        giveUp();
}

void CSafeStop::giveUp() {
    if (!Following)
        return;
    Following = false;
    if (!AtRisk)
        return;
    Failure =
        "heater may still be at " + HeldAt +
        (portUsable() ? ": the instrument did not answer" : ": the link to the instrument is lost");
    ProcessNotice.post("The heater current was not confirmed down: " + Failure + ".");
}

void endRunAfterError(const std::string& detail) {
    if (runOfState(QuorinMetDevice.HighState))
        SafeStop.begin(RunEnd::Stopped, detail, true);
}

std::string stopSafelyBeforeExit(RunEnd end, const std::string& detail, bool writeResultFile) {
    SafeStop.begin(end, detail, writeResultFile);
    runCycleUntil([] { return !SafeStop.Following; }, kSafeStopLimitMs + 2 * kTickInterval);
    SafeStop.giveUp();
    return SafeStop.Confirmed ? std::string() : SafeStop.Failure;
}
