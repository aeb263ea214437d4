// Copying the variable table at a run's start and saving it beside the result file.
#include "control/RunSnapshot.h"

#include <cstdio>

#include "platform/ExecutablePath.h"
#include "platform/WriteError.h"
#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"
#include "store/DataSetFile.h"

RunSnapshot::RunSnapshot()
    : Subscription(RunEvents.Add([this](const RunEvent& event) { onRunEvent(event); })) {}

RunSnapshot::~RunSnapshot() {
    RunEvents.Remove(Subscription);
}

std::string RunSnapshot::snapshotFileFor(const std::string& resultFile) {
    const size_t folderEnd = platform::directoryPart(resultFile).size();
    const size_t dot = resultFile.rfind('.');
    const size_t stemEnd = dot != std::string::npos && dot > folderEnd ? dot : resultFile.size();
    return resultFile.substr(0, stemEnd) + ".dsf";
}

void RunSnapshot::onRunEvent(const RunEvent& event) {
    if (event.Type == RunEventType::Started) {
        Table.clear();
        for (int32_t i = 0; i < QuorinMetDevice.Count; ++i)
            Table.push_back(*QuorinMetDevice.Items[i]);
    } else if (event.Type == RunEventType::Ended) {
        if (!event.ResultFile.empty() && !Table.empty())
            write(event.ResultFile);
        Table.clear();
    }
}

void RunSnapshot::write(const std::string& resultFile) {
    std::string path = snapshotFileFor(resultFile);
    // A bare name lies in the working folder, as the result file does, not beside the program.
    if (platform::directoryPart(path).empty())
        path = "./" + path;
    // Written fresh: a data set file keeps what else it holds, and an older snapshot of the same
    // name would leave its sections behind.
    std::remove(path.c_str());
    CQuorinMetDevice copy;
    for (CQuorinMetDataItem& item : Table)
        copy.AddItem(item);
    try {
        SaveDataSetFile(copy, path);
    } catch (const platform::WriteError&) {
        // Like its result file, a snapshot that cannot be written is skipped and the run goes on.
    }
}
