// The operator's actions on the shared records.
#include "control/Commands.h"

#include <array>

#include "control/Controller.h"
#include "control/SafeStop.h"
#include "link/PortPath.h"
#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/FileLocations.h"
#include "platform/WriteError.h"
#include "process/ProcessStateNames.h"
#include "process/ProcessStates.h"
#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/DataSetFile.h"
#include "store/SettingsFile.h"

// Turns operator actions into changes of the shared records, mostly without doing the resulting
// work here. The controller's cycle reads those records on its next pass: it steps the machines
// from their states, rebinds the panels when the group differs and restarts the link when the port
// number differs. Window updates go through the controller's slots, and stops go through SafeStop.
// Settings and data set writes pass through one error wrapper, so a refused write reaches the
// receiver if one is set and the caller otherwise.
CQuorinMetCommands Commands;

namespace {

// The code of the combo item; an item that is not listed keeps the state.
void setFromItem(int32_t& state, const std::array<int32_t, 5>& codes, int item) {
    if (item >= 0 && item < static_cast<int>(codes.size()))
        state = codes[item];
}

int32_t highStateOf(RunKind run) {
    switch (run) {
        case RunKind::AmbientRes:
            return kHighAmbientRes;
        case RunKind::CurrentVoltage:
            return kHighCvStart;
        case RunKind::Transient:
            return kHighTransient;
    }
    // A kind without a case above gives the idle state, so no run is started for it.
    return kHighIdle;
}

// These are the states highStateOf gives. Entering one means a fresh start even when the machine
// was already in a run of that kind.
bool startsRun(int32_t highState) {
    return highState == kHighAmbientRes || highState == kHighCvStart || highState == kHighTransient;
}

// The operator moves the high-level machine from `before` to `after`: a run that this leaves, or
// starts afresh, ends as stopped.
void announceLeftRun(int32_t before, int32_t after) {
    if (RunEvents.Empty())
        return;
    const std::optional<RunKind> run = runOfState(before);
    // Moving from a transient state to kHighTransient ends the old run although the kind is the
    // same. Moving to a later state of the same run ends nothing.
    if (run && (runOfState(after) != run || startsRun(after)))
        announceRunEnded(*run, RunEnd::Stopped);
}

}  // namespace

// Only a WriteError is handled here; any other exception passes through to the caller.
bool CQuorinMetCommands::reportingErrors(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const platform::WriteError& error) {
        if (!ReportError)
            throw;
        ReportError(error.what());
        return false;
    }
}

void CQuorinMetCommands::Start(int lowItem, int highItem) {
    // Read before the items overwrite it, since the announcement needs the state that was left.
    const int32_t before = QuorinMetDevice.HighState;
    setFromItem(QuorinMetDevice.LowState, LowCodes, lowItem);
    setFromItem(QuorinMetDevice.HighState, HighCodes, highItem);
    announceLeftRun(before, QuorinMetDevice.HighState);
}

void CQuorinMetCommands::Stop() {
    SafeStop.begin(RunEnd::Stopped, {}, false);
}

void CQuorinMetCommands::StopKeepingSamples() {
    SafeStop.begin(RunEnd::Stopped, {}, true);
}

std::string CQuorinMetCommands::StartMeasurement(RunKind run) {
    // The states last mirrored into the combo boxes, not the live ones: a Start pressed just
    // before does not block the button.
    if (processShownRunning())
        return "a process is still running";
    // Needs an open port and a line received within the last kRunSilenceMs, 1000 ms.
    if (!linkAnswering())
        return "the instrument does not answer: no measurement is started";
    QuorinMetDevice.HighState = highStateOf(run);
    return {};
}

bool CQuorinMetCommands::processShownRunning() const {
    // The cycle mirrors the states after stepping the machines, so these can lag the live ones. A
    // state without a combo item still counts as running, because it is mirrored before the item
    // is looked up.
    return Controller.ShownLowState != 0 || Controller.ShownHighState != 0;
}

void CQuorinMetCommands::Apply() {
    Controller.EditHoldOff = 0;
    // Taken before shown: the other order would put the old values over the operator's edits.
    callSlot(Controller.Window.TakeSettings);
    callSlot(Controller.Window.ShowSettings);
    reportingErrors([] { QuorinMetVars.WriteAll(); });
}

void CQuorinMetCommands::Cancel() {
    Controller.EditHoldOff = 0;
    callSlot(Controller.Window.ShowSettings);
}

void CQuorinMetCommands::HoldSettingsEdit() {
    // The cycle takes 20 ms off each time, so 5000 ms lasts 250 cycles; a further key starts the
    // count again.
    Controller.EditHoldOff = kEditHoldOff;
}

void CQuorinMetCommands::HoldGridEdit() {
    Controller.GridHoldOff = kEditHoldOff;
}

void CQuorinMetCommands::CommitGridCells(int variable, int column,
                                         const std::function<std::string(int variable)>& cellText) {
    Controller.GridHoldOff = 0;
    const CQuorinMetDevice& device = QuorinMetDevice;
    for (int i = 0; i < device.Count; ++i) {
        if (variable != -1 && variable != i)
            continue;
        CQuorinMetDataItem& item = *device.Items[i];
        item.SetColumnText(column, cellText(i));
        // The grid already shows this value: the tick need not redraw the row for it.
        if (column == kColValue)
            item.GridCount = item.ChangeCount;
    }
}

void CQuorinMetCommands::NewDataSet() {
    BuildDefaultTable(QuorinMetDevice);
    Settings.DataSetFile = kDefaultDataSetFile;
    callSlot(Controller.Window.ShowSettings);
}

void CQuorinMetCommands::LoadDataSet(const std::string& fileName) {
    Settings.DataSetFile = fileName;
    LoadDataSetFile(QuorinMetDevice, Settings.DataSetFile);
    callSlot(Controller.Window.ShowSettings);
}

std::string CQuorinMetCommands::LoadRunSettings(const std::string& snapshotFile) {
    if (processShownRunning())
        return "a process is still running: the table keeps the settings it runs with";
    std::string problem = LoadRunSnapshot(QuorinMetDevice, snapshotFile);
    if (problem.empty())
        callSlot(Controller.Window.ShowSettings);
    return problem;
}

void CQuorinMetCommands::SaveDataSet() {
    if (reportingErrors([] { SaveDataSetFile(QuorinMetDevice, Settings.DataSetFile); }))
        callSlot(Controller.Window.ShowSettings);
}

void CQuorinMetCommands::SaveDataSetAs(const std::string& fileName) {
    // The new name stays even when the write is refused, so a later Save tries the same file.
    Settings.DataSetFile = fileName;
    SaveDataSet();
}

void CQuorinMetCommands::DefaultTable() {
    BuildDefaultTable(QuorinMetDevice);
    callSlot(Controller.Window.ShowSettings);
}

void CQuorinMetCommands::ChooseGroup(int index) {
    Settings.ActPage = index;
}

void CQuorinMetCommands::SetValue(CQuorinMetDataItem& variable, double value) {
    variable.SetValue(static_cast<float>(value));
}

void CQuorinMetCommands::StepValue(CQuorinMetDataItem& variable) {
    if (variable.DiscVals == 0)
        return;
    variable.SetValue(static_cast<float>(static_cast<double>(variable.Value) + 1.0));
    // With DiscVals 3 the values go 0, 1, 2, and then 3 is not below 3 and becomes 0. The negated
    // comparison also sends a value that is not a number back to 0.
    if (!(variable.Value < static_cast<float>(variable.DiscVals)))
        variable.SetValue(0);
}

void CQuorinMetCommands::Close() {
    callSlot(Controller.Window.TakeSettings);
    reportingErrors([] { QuorinMetVars.WriteAll(); });
}

// The start-up this triggers also rebuilds the variable table, and loads the data set file again
// if LoadDataSet is set.
bool CQuorinMetCommands::UsePortDevice(const std::string& device) {
    const std::string failure =
        linkPortToDevice(Settings.ComPortNo, device, platform::writableFolder());
    if (!failure.empty()) {
        if (ReportError)
            ReportError(failure);
        return false;
    }
    // As for a changed port number: the next tick runs the start-up on the new device.
    Controller.LastPortNo = -1;
    return true;
}

std::vector<std::string> CQuorinMetCommands::LeftJournals() {
    return leftJournals({"./", platform::dataFolder()});
}

// Gives one result per journal, in the order found, all made with the controller's current time
// stamp.
std::vector<JournalRecovery> CQuorinMetCommands::RecoverJournals() {
    std::vector<JournalRecovery> recoveries;
    for (const std::string& journal : LeftJournals())
        recoveries.push_back(recoverJournal(journal, Controller.DateTimeStamp));
    return recoveries;
}
