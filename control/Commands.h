// The operator's actions, for every front end: the window's handlers and the command line call
// these and nothing else changes the records on their behalf.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "process/RunJournal.h"
#include "records/RunKind.h"

class CQuorinMetDataItem;

// Where a command's failure (the operating system refusing a write, "Unable to write to <path>")
// is reported. The window queues an error box, the command line prints it. A receiver must not
// block: the command returns once it has reported.
using ErrorReceiver = std::function<void(const std::string& message)>;

class CQuorinMetCommands {
public:
    ErrorReceiver ReportError;

    // Start: both machines take the states of the combo box items (an unlisted item keeps the
    // state).
    void Start(int lowItem, int highItem);
    // Stop: the low-level machine to STOP, the high-level one idle; a run that was going ends
    // as stopped (its journal keeps its samples) and the stop is followed until the instrument
    // has the safe set point (control/SafeStop.h).
    void Stop();
    // Stop, keeping what the run has recorded: a C-V or transient run that was going first gets
    // its result file with the samples taken so far, named as its own end would name it.
    void StopKeepingSamples();
    // A measurement button: starts the run only while both machines are shown idle and the
    // instrument answers. Empty when it started, else why not.
    std::string StartMeasurement(RunKind run);

    // Apply: the window's Config page into the settings values, shown again and saved.
    void Apply();
    // Cancel: the Config page shows the settings values again.
    void Cancel();
    // A key in a Config page edit box holds its refresh for a while.
    void HoldSettingsEdit();

    // A key in the grid holds its redraw for a while.
    void HoldGridEdit();
    // Enter in the grid: column `column` of `variable` (-1 for every variable) takes the text
    // cellText(variable) gives.
    void CommitGridCells(int variable, int column,
                         const std::function<std::string(int variable)>& cellText);

    // New: the default table under the default data set file name.
    void NewDataSet();
    // Load: the table from the file, which becomes the data set file.
    void LoadDataSet(const std::string& fileName);
    // Save: the table into the data set file.
    void SaveDataSet();
    // Save As: the table into the file, which becomes the data set file.
    void SaveDataSetAs(const std::string& fileName);
    // Run again with a run's settings: the table from the run's snapshot file, the data set
    // file name kept, so that a Save never writes into the run's record. Empty, or why the
    // table stays: a process is running on its settings, or the file cannot be read.
    std::string LoadRunSettings(const std::string& snapshotFile);
    // Default: the default table, the data set file name kept.
    void DefaultTable();

    // The display group box: the panels show the variables of group `index`.
    void ChooseGroup(int index);

    // An operator's value for a variable, as a panel's Enter sets it.
    void SetValue(CQuorinMetDataItem& variable, double value);
    // A panel's double-click on a variable of DiscVals discrete values: the next one, 0 after
    // the last. Nothing for a variable without discrete values.
    void StepValue(CQuorinMetDataItem& variable);

    // A device chosen from the ones present: the configured port number's ports/COM<n> link
    // now leads to it and the link is reopened at the next tick. False, with the reason
    // reported, when the link cannot be made.
    bool UsePortDevice(const std::string& device);

    // Close: the settings taken from the window and saved.
    void Close();

    // Run journals that a killed run left behind, in the working (results) folder and the
    // program's data folder, by full path.
    std::vector<std::string> LeftJournals();
    // Makes a result file in the working folder of each journal left behind.
    std::vector<JournalRecovery> RecoverJournals();

private:
    // Runs a command that writes a file; a refused write is reported and false returned, so
    // the caller skips the rest of the action.
    bool reportingErrors(const std::function<void()>& command);
    // A process runs on the table's settings, as the combo boxes last showed it.
    bool processShownRunning() const;
};

// The program-wide commands.
extern CQuorinMetCommands Commands;
