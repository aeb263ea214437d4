// quorinmet-cli: measurements and variables from the command line, on the window's controller,
// settings and data set files, without a display.
#include "cli/CliOptions.h"
#include "cli/Cycle.h"
#include "cli/MonitorCommand.h"
#include "cli/RecoverCommand.h"
#include "cli/RunCommand.h"
#include "cli/Session.h"
#include "cli/VariableCommands.h"
#include "control/Commands.h"
#include "control/RunRecorder.h"
#include "control/SafeStop.h"
#include "platform/FileSizeSignal.h"

#include <unistd.h>

#include <exception>

namespace {

ExitCode runCommand(const CliOptions& options) {
    if (options.Command == CliCommand::Recover) {
        if (!options.OutDir.empty() && chdir(options.OutDir.c_str()) != 0) {
            reportFailure("cannot enter " + options.OutDir, kExitFileError, options.Json);
            return kExitFileError;
        }
        const ExitCode code = recoverJournals(options.Json);
        // The record index moved on with every file made.
        Commands.Close();
        return code;
    }
    std::vector<CQuorinMetDataItem*> variables;
    std::vector<Assignment> assignments;
    ExitCode code = kExitDone;
    if (options.Command == CliCommand::Get)
        code = findVariables(options.Arguments, variables);
    else if (options.Command == CliCommand::Set)
        code = readAssignments(options.Arguments, assignments);
    if (code != kExitDone)
        return code;

    code = startSession(options, options.Command != CliCommand::Monitor);
    if (code != kExitDone)
        return code;
    switch (options.Command) {
        case CliCommand::Get:
            code = getVariables(variables, options.Json);
            break;
        case CliCommand::Set:
            code = setVariables(assignments);
            break;
        case CliCommand::Monitor:
            code = monitorTraffic(options.Filter, options.WallClock);
            break;
        default:
            code = runMeasurement(options);
            break;
    }
    endSession();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    const CliParse parse = parseCliOptions(argc, argv, options);
    if (!parse.Run)
        return parse.ExitCode;
    installInterruptHandlers();
    platform::ignoreFileSizeSignal();
    openSharedSettings();
    const RunRecorder recorder;
    try {
        return runCommand(options);
    } catch (const std::exception& error) {
        // Whatever went wrong, the heater is not left at a run's current.
        stopSafelyBeforeExit(RunEnd::Stopped, error.what(), true);
        reportFailure(error.what(), kExitFileError, options.Json);
        return kExitFileError;
    }
}
