// What a run keeps and tells: its journal, the table of its start beside its result file, and
// the words of its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "figures/HeaterFigures.h"
#include "model/QuorinMetDataItem.h"
#include "process/RunJournal.h"

struct RunEvent;
struct RunOutcome;

// Watches the runs while it exists; each front end's main makes one.
// - Start: copies the variable table and begins the run's journal (C-V and transient runs).
// - Each sample: appends its row to the journal as the result file will hold it.
// - End: with a result file, writes the copied table beside it as a data set file of the same
//   name with ".dsf", computes the run's heater figures from its rows and writes them beside it
//   with ".json", and removes the journal; without one, keeps the journal. Then tells the end
//   with the figures (RunOutcomes, and the processes' notice for the window's Process page).
class RunRecorder {
public:
    // What the operator chose about the figures of each run's end.
    FigureOptions Figures;

    RunRecorder();
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

private:
    void onRunEvent(const RunEvent& event);
    void started(const RunEvent& event);
    void ended(const RunEvent& event);
    // Writes the snapshot beside the result file; its full path, or empty with problem set.
    std::string writeSnapshot(const std::string& resultFile, std::string& problem);

    std::vector<CQuorinMetDataItem> Table;
    RunJournal Journal;
    int32_t JournalSelection = 0;  // the transient flag of the run's result file
    uint32_t NoticeAtStart = 0;    // the processes' notice count when the run started
    int Subscription = 0;
};
