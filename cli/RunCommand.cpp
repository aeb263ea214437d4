// Running one measurement and reporting how it ended.
#include "cli/RunCommand.h"

#include <unistd.h>

#include <vector>

#include "cli/Cycle.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "cli/ProgressView.h"
#include "cli/RunFollower.h"
#include "control/RunOutcome.h"
#include "control/SafeStop.h"
#include "control/Session.h"
#include "figures/FiguresFile.h"
#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "process/ProcessStateNames.h"

namespace {

// Runs one measurement on a session that is already started, from the start command to the exit
// code. A RunFollower gathers the run's progress and outcome from the session's news while the
// cycle loop draws them. The heater is then stopped safely whatever the end was, and only after
// that are the outcome, the summary and the exit code worked out. Messages and figures go to
// stderr, result files or one JSON object to stdout.
RunKind measurementOf(CliCommand command) {
    switch (command) {
        case CliCommand::CurrentVoltage:
            return RunKind::CurrentVoltage;
        case CliCommand::Transient:
            return RunKind::Transient;
        // Any other command is taken as the ambient measurement, so the caller must pass
        // measurement commands only.
        default:
            return RunKind::AmbientRes;
    }
}

std::string jsonList(const std::vector<std::string>& texts) {
    std::string list = "[";
    for (size_t i = 0; i < texts.size(); ++i)
        list += (i == 0 ? "" : ", ") + jsonString(texts[i]);
    return list + "]";
}

// Plain output is the file paths, one to a line, then RAmb for an ambient run that completed. JSON
// gives every field whatever the end, except "RAmb", which has the same condition.
void printSummary(const RunOutcome& outcome, const std::string& heaterFailure, uint32_t elapsedMs,
                  ExitCode code, bool json) {
    if (!json) {
        for (const std::string& file : outcome.Files)
            printLine(file);
        if (outcome.Run == RunKind::AmbientRes && outcome.End == RunEnd::Completed)
            printLine("RAmb=" + Variables.RAmb.ColumnText(kColValue));
        return;
    }
    std::string summary = "{\"run\": " + jsonString(runCommandName(outcome.Run)) +
                          ", \"end\": " + jsonString(runEndName(outcome.End)) +
                          ", \"detail\": " + jsonString(outcome.Detail) +
                          ", \"samples\": " + std::to_string(outcome.Samples) +
                          ", \"files\": " + jsonList(outcome.Files) +
                          ", \"kept\": " + jsonString(outcome.KeptJournal) +
                          ", \"file_problem\": " + jsonString(outcome.FileProblem) +
                          ", \"heater_safe\": " + (heaterFailure.empty() ? "true" : "false") +
                          ", \"message\": " + jsonString(outcome.Text) +
                          ", \"seconds\": " + jsonNumber(elapsedMs / 1000.0);
    if (outcome.Run == RunKind::AmbientRes && outcome.End == RunEnd::Completed)
        summary += ", \"RAmb\": " + jsonNumber(Variables.RAmb.Value);
    summary += ", \"figures\": " + figuresObjectText(outcome.Figures);
    printJsonObject(summary + ", \"exit\": " + std::to_string(static_cast<int>(code)) + "}");
}

// The file check comes before the run's end: a tripped run that left no file but a file problem
// exits with kExitFileError, not kExitTripped. When at least one file was made, a file problem
// does not change the code and the end decides.
ExitCode exitCodeOf(const RunOutcome& outcome) {
    // A result file that should exist and does not: the samples are in the journal, if anywhere.
    if (outcome.Files.empty() && !outcome.FileProblem.empty())
        return kExitFileError;
    switch (outcome.End) {
        case RunEnd::Stopped:
            return kExitInterrupted;
        case RunEnd::Tripped:
            return kExitTripped;
        case RunEnd::Silent:
            return kExitSilent;
        case RunEnd::LinkLost:
            return kExitNoPort;
        case RunEnd::Completed:
            break;
    }
    return kExitDone;
}

}  // namespace

ExitCode runMeasurement(Session& session, const CliOptions& options) {
    const RunKind measurement = measurementOf(options.Command);
    // Made before the start so that no news of the run is missed. Its destructor unsubscribes,
    // which also covers the return on a refused start.
    RunFollower run(session);
    if (const std::string refused = session.commands().StartMeasurement(measurement);
        !refused.empty())
        return reportFailure(refused, kExitSilent);
    ProgressView progress(isatty(STDERR_FILENO) == 1);
    const uint32_t startMs = platform::monotonicTickCount();
    auto elapsed = [startMs] { return platform::monotonicTickCount() - startMs; };
    const CycleEnd cycled = cycleUntil(
        [&] {
            // An ambient run is given -1, so its percent shows as unknown and its time left as
            // "?"; the other two use the Progress variable. The loop ends once the follower has
            // seen the RunEnded news or a signal comes.
            progress.show(measurement == RunKind::AmbientRes ? -1 : run.Progress, elapsed(),
                          session.machinesDoing());
            return run.ended();
        },
        0);
    progress.finish();

    // Every end, the operator's interrupt included: the heater to its safe set point and every
    // write out (a transient's step back among them) before the program exits.
    const std::string heaterFailure = session.stopSafelyBeforeExit(
        RunEnd::Stopped, cycled == CycleEnd::Interrupted ? "by a signal" : "", true);
    if (!heaterFailure.empty())
        reportError(heaterFailure);
    for (const Figure& figure : run.Outcome.Figures.Items)
        tellLine(figureText(figure));
    reportError(run.Outcome.Text);
    const ExitCode code = exitCodeOf(run.Outcome);
    // The elapsed time is taken again here, so "seconds" includes the safe stop.
    printSummary(run.Outcome, heaterFailure, elapsed(), code, options.Json);
    return code;
}
