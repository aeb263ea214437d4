// Recovering run journals from the command line.
#include "cli/RecoverCommand.h"

#include <string>
#include <vector>

#include "cli/JsonText.h"
#include "cli/Output.h"
#include "control/Commands.h"
#include "control/Controller.h"
#include "control/DateTimeStamp.h"
#include "control/RunOutcome.h"
#include "platform/LocalClock.h"

// Turns leftover run journals into result files and reports each one. The date stamp in Controller
// is set first, because the recovery that follows names its files by it. Each recovery then
// becomes either a path or a problem, and both lists go into the JSON object at the end.
ExitCode recoverJournals(bool json) {
    // No cycle runs here: the stamp of the file names is taken now.
    Controller.DateTimeStamp = dateTimeStampOf(platform::LocalNow());
    const std::vector<JournalRecovery> recoveries = Commands.RecoverJournals();
    ExitCode code = kExitDone;
    std::string files;
    std::string problems;
    for (const JournalRecovery& recovery : recoveries) {
        // An empty ResultFile marks a journal that could not be recovered. The loop goes on to the
        // others, and one failure is enough for kExitFileError.
        if (recovery.ResultFile.empty()) {
            reportError(recovery.Problem);
            problems += (problems.empty() ? "" : ", ") + jsonString(recovery.Problem);
            code = kExitFileError;
            continue;
        }
        reportError(samplesText(recovery.Rows) + " recovered into " + recovery.ResultFile);
        if (!json)
            printLine(recovery.ResultFile);
        files += (files.empty() ? "" : ", ") + jsonString(recovery.ResultFile);
    }
    // Finding no journal is no failure: the code stays kExitDone and the JSON lists are empty.
    if (recoveries.empty())
        reportError("no run journal left behind");
    if (json)
        printJsonObject("{\"files\": [" + files + "], \"problems\": [" + problems +
                        "], \"exit\": " + std::to_string(static_cast<int>(code)) + "}");
    return code;
}
