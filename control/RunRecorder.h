// What a run keeps and tells: its journal, the table of its start beside its result file, and
// the words of its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control/SessionEvent.h"
#include "figures/HeaterFigures.h"
#include "model/QuorinMetDataItem.h"
#include "process/RunJournal.h"

struct RunEvent;

// Watches the runs while it exists; the session holds one, and tells its front ends what it
// tells.
// - Start: copies the variable table and begins the run's journal (C-V and transient runs);
//   tells RunStarted with the result file's columns.
// - Each sample: appends its row to the journal as the result file will hold it, and tells that
//   row (SampleRecorded), its text made once for both.
// - End: with a result file, writes the copied table beside it as a data set file of the same
//   name with ".dsf", computes the run's heater figures from its rows and writes them beside it
//   with ".json", and removes the journal; without one, keeps the journal. Then tells the end
//   with the figures (the processes' notice, and RunEnded with the RunOutcome).
class RunRecorder {
public:
    using Teller = std::function<void(SessionEvent event)>;

    // What the operator chose about the figures of each run's end.
    FigureOptions Figures;

    explicit RunRecorder(Teller tell);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

private:
    void onRunEvent(const RunEvent& event);
    void started(const RunEvent& event);
    void sampled(const RunEvent& event);
    void ended(const RunEvent& event);
    // Writes the snapshot beside the result file; its full path, or empty with problem set.
    std::string writeSnapshot(const std::string& resultFile, std::string& problem);

    Teller Tell;
    std::vector<CQuorinMetDataItem> Table;
    std::string Header;  // the result file's header line of the run going on
    RunJournal Journal;
    int32_t JournalSelection = 0;  // the transient flag of the run's result file
    uint32_t NoticeAtStart = 0;    // the processes' notice count when the run started
    int Subscription = 0;
};
