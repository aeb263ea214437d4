// The controller cycle over the program-wide records.
#include "control/Controller.h"

#include <optional>

#include "control/Commands.h"
#include "control/DateTimeStamp.h"
#include "control/SafeStop.h"
#include "control/Session.h"
#include "link/PollDevice.h"
#include "model/DerivedQuantities.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "platform/WrapDifference.h"
#include "platform/WriteError.h"
#include "process/HighLevelProcess.h"
#include "process/LowLevelProcess.h"
#include "process/ProcessStateNames.h"
#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/DataSetFile.h"
#include "store/SettingsFile.h"

CQuorinMetController Controller;

namespace {

int32_t countDown(int32_t holdOff) {
    const int32_t left = holdOff - kTickInterval;
    return left < 0 ? 0 : left;
}

// Selects the combo item of the state; a state no item names keeps the item.
void mirrorState(int32_t state, int32_t& shown, int (*itemOfState)(int32_t), ComboBox combo) {
    if (state == shown)
        return;
    shown = state;
    if (const int item = itemOfState(state); item != kNoStateItem)
        callSlot(Controller.Window.SelectComboItem, combo, item);
}

// The watchdog writes the settings at every restart, every 2 s while no device answers: a file
// that stays unwritable is told once, not every 2 s, until a write succeeds again. The restart
// itself goes on, so the link comes back whether or not the file can be written.
std::optional<platform::WriteError> writeSettingsAtRestart() {
    bool& reported = Controller.SettingsRefusalReported;
    try {
        QuorinMetVars.WriteAll();
        reported = false;
    } catch (const platform::WriteError& error) {
        if (!reported) {
            reported = true;
            return error;
        }
    }
    return std::nullopt;
}

// Through the commands' one error channel; without a receiver the error reaches the caller.
void reportRefusedWrite(const platform::WriteError& error) {
    if (!Commands.ReportError)
        throw error;
    Commands.ReportError(error.what());
}

void choosePanels() {
    CQuorinMetController& c = Controller;
    c.ShownActPage = Settings.ActPage;
    c.PanelsInUse = 0;
    for (const int32_t i : panelVariables(Settings.ActPage))
        callSlot(c.Window.BindPanel, c.PanelsInUse++, QuorinMetDevice.Items[i]);
    for (int k = 0; k < kPanelCount; ++k)
        callSlot(c.Window.ShowPanel, k, k < c.PanelsInUse);
}

bool portUsable() {
    const CQuorinMetController& c = Controller;
    return c.Port && c.OpenPortNo != -1 && !c.Port->Gone;
}

std::string lostLinkDetail() {
    const CQuorinMetController& c = Controller;
    if (c.Port && c.Port->Gone)
        return "the device hung up or went away";
    return "the port is not open";
}

// Notes the last line received; a run whose instrument has been silent for kRunSilenceMs ends
// there, so no set point of it goes into the silence.
void endRunOnSilence(uint32_t nowMs) {
    CQuorinMetController& c = Controller;
    const CQuorinMetDevice& device = QuorinMetDevice;
    if (device.RxCount != c.SeenRxCount) {
        c.SeenRxCount = device.RxCount;
        c.LastReplyMs = nowMs;
        c.ReplySeen = true;
        return;
    }
    if (runOfState(device.HighState) && nowMs - c.LastReplyMs >= kRunSilenceMs)
        SafeStop.begin(
            RunEnd::Silent,
            "no line from the instrument for " + std::to_string(kRunSilenceMs / 1000) + " s", true);
}

}  // namespace

void StartUp() {
    CQuorinMetController& c = Controller;
    c.Port.reset();
    c.OpenPortNo = Settings.ComPortNo;
    c.Port = std::make_unique<comport>(c.OpenPortNo, kBaudRate, kByteSize, kNoParity, kOneStopBit);
    c.PortOpenedUs = platform::monotonicMicroseconds();
    c.LastReplyMs = platform::GetTickCount();
    c.ReplySeen = false;
    BuildDefaultTable(QuorinMetDevice);
    if (Settings.LoadDataSet != 0)
        LoadDataSetFile(QuorinMetDevice, Settings.DataSetFile);
    ShowStartUp();
}

void ShowStartUp() {
    CQuorinMetController& c = Controller;
    callSlot(c.Window.WriteGridHeader);
    callSlot(c.Window.RedrawGrid, -1, -1);
    callSlot(c.Window.ChainPanels);
    c.PanelsInUse = kPanelCount;
    callSlot(c.Window.MoveWindow, Settings.FormTop, Settings.FormLeft);
    callSlot(c.Window.SelectComboItem, ComboBox::LowLevel, 0);
    callSlot(c.Window.SelectComboItem, ComboBox::HighLevel, 0);
    callSlot(c.Window.SelectComboItem, ComboBox::Group, Settings.ActPage);
    c.ShownActPage = -1;
}

std::vector<int32_t> panelVariables(int32_t group) {
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < QuorinMetDevice.Count && static_cast<int>(shown.size()) < kPanelCount;
         ++i)
        if (inDisplayGroup(*QuorinMetDevice.Items[i], group))
            shown.push_back(i);
    return shown;
}

bool linkAnswering() {
    const CQuorinMetController& c = Controller;
    return portUsable() && c.ReplySeen && platform::GetTickCount() - c.LastReplyMs < kRunSilenceMs;
}

namespace {

void runCycle() {
    CQuorinMetController& c = Controller;
    CQuorinMetDevice& device = QuorinMetDevice;

    callSlot(c.Window.RefreshPanels);

    if (Settings.ComPortNo != c.LastPortNo) {
        c.LastPortNo = Settings.ComPortNo;
        StartUp();
    }

    // A run never goes on over a link that is lost: it ends, keeping its samples, before the
    // restart below rebuilds the table under it.
    if (runOfState(device.HighState) && !portUsable())
        SafeStop.begin(RunEnd::LinkLost, lostLinkDetail(), true);

    if (c.LinkHoldOff != 0) {
        c.LinkHoldOff = countDown(c.LinkHoldOff);
    } else if (const bool gone = c.OpenPortNo == -1 || (c.Port && c.Port->Gone);
               gone || platform::wrapDifference(device.TxCount, device.RxCount) > kWatchdogLimit) {
        // A device that hung up or went away is restarted at once; the count comparison is
        // for an instrument that is there but silent.
        c.LinkHoldOff = kLinkHoldOff;
        ++c.WatchdogRestarts;
        c.LastRestart = c.DateTimeStamp;
        if (runOfState(device.HighState))
            SafeStop.begin(RunEnd::Silent, "the instrument stopped answering", true);
        callSlot(c.Window.TakeSettings);
        const std::optional<platform::WriteError> refused = writeSettingsAtRestart();
        StartUp();
        if (refused)
            reportRefusedWrite(*refused);
        return;
    }

    if (c.LinkHoldOff == 0 && c.Port)
        pollDevice(device, *c.Port);
    endRunOnSilence(platform::GetTickCount());

    if (device.HiCursor == 0)
        UpdateDerived();

    for (int32_t i = 0; i < device.Count; ++i) {
        CQuorinMetDataItem& item = *device.Items[i];
        if (platform::wrapDifference(item.ChangeCount, item.GridCount) > 0) {
            item.GridCount = item.ChangeCount;
            if (c.GridHoldOff == 0)
                callSlot(c.Window.RedrawGrid, i, -1);
        }
    }
    if (c.GridHoldOff != 0)
        c.GridHoldOff = countDown(c.GridHoldOff);

    const uint32_t now = platform::GetTickCount();
    if (!runOfState(device.HighState) || now - c.LastReplyMs < kRunQuietMs) {
        StepLowLevel(device);
        StepHighLevel(device, c.DateTimeStamp);
    }
    SafeStop.follow(now);

    mirrorState(device.LowState, c.ShownLowState, lowStateItem, ComboBox::LowLevel);
    mirrorState(device.HighState, c.ShownHighState, highStateItem, ComboBox::HighLevel);

    if (c.EditHoldOff != 0) {
        c.EditHoldOff = countDown(c.EditHoldOff);
    } else {
        callSlot(c.Window.ShowSettings);
    }

    // A value that is not a number counts as equal to 0.0.
    const float enable = Variables.HVConEna.Value;
    Variables.HVSet.Control = (enable == 0.0f || enable != enable) ? 1 : 0;

    if (Settings.ActPage != c.ShownActPage)
        choosePanels();

    c.DateTimeStamp = dateTimeStampOf(platform::LocalNow());
}

}  // namespace

void Tick() {
    runCycle();
    publishSessionNews();
}
