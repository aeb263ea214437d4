// The variable table as it stood when a run started, written beside the run's result file.
#pragma once

#include <string>
#include <vector>

#include "model/QuorinMetDataItem.h"

struct RunEvent;

// Watches the runs while it exists. At the start of a run it copies the variable table; when the
// run ends with a result file it writes that copy as a data set file under the result file's name
// with ".dsf" in place of its extension. A snapshot that cannot be written is skipped.
class RunSnapshot {
public:
    RunSnapshot();
    ~RunSnapshot();
    RunSnapshot(const RunSnapshot&) = delete;
    RunSnapshot& operator=(const RunSnapshot&) = delete;

    // The snapshot file that belongs to a result file: "record_0001_x.dat" gives
    // "record_0001_x.dsf".
    static std::string snapshotFileFor(const std::string& resultFile);

private:
    void onRunEvent(const RunEvent& event);
    void write(const std::string& resultFile);

    std::vector<CQuorinMetDataItem> Table;
    int Subscription = 0;
};
