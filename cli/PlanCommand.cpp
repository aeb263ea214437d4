// Running a test plan from the command line.
#include "cli/PlanCommand.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "cli/Cycle.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "cli/ProgressView.h"
#include "control/PlanRunner.h"
#include "control/Session.h"
#include "control/UnfinishedPlan.h"
#include "model/VariableTable.h"
#include "plan/PlanReader.h"
#include "platform/OutsideFile.h"
#include "platform/TickCount.h"

namespace {

// The runner's last steps after a signal: the run's end and the safe stop, ms.
constexpr uint32_t kAbortLimitMs = 5000;

std::string currentFolder() {
    // When getcwd fails, for instance because the folder was removed, "." still serves as a
    // relative path.
    char path[PATH_MAX];
    return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

// Only an abort that follows a signal counts as interrupted; an abort for another reason gives the
// same code as a failed plan. FileError leaves the switch for the last return, which also takes a
// value outside the enum.
ExitCode exitCodeOf(PlanEnd end, bool interrupted) {
    switch (end) {
        case PlanEnd::Passed:
            return kExitDone;
        case PlanEnd::Failed:
            return kExitPlanFailed;
        case PlanEnd::Aborted:
            return interrupted ? kExitInterrupted : kExitPlanFailed;
        case PlanEnd::Silent:
            return kExitSilent;
        case PlanEnd::LinkLost:
            return kExitNoPort;
        case PlanEnd::FileError:
            break;
    }
    return kExitFileError;
}

std::string eventJson(const PlanChanged& news) {
    std::string object = "{\"plan_event\": " + jsonString(planChangeName(news.Change)) +
                         ", \"index\": " + std::to_string(news.Index) +
                         ", \"total\": " + std::to_string(news.Total) +
                         ", \"step\": " + jsonString(news.Step) +
                         ", \"kind\": " + jsonString(news.Kind) +
                         ", \"seconds_left\": " + jsonNumber(news.LeftMs / 1000.0);
    // "row" appears only on the event of a step's end, and "end" with "reason" only on the last
    // event, so a reader of these lines must treat the three keys as optional.
    if (news.Change == PlanChange::StepEnded)
        object += ", \"row\": " + rowJson(news.Row);
    if (news.Change == PlanChange::Ended)
        object += ", \"end\": " + jsonString(planEndName(news.End)) +
                  ", \"reason\": " + jsonString(news.Reason);
    return object + "}";
}

// What a step's end tells the operator: "step 3 cv: completed, fail (why)".
std::string stepEndText(const PlanChanged& news) {
    const PlanRow& row = news.Row;
    std::string text = "step " + row.Step + " " + row.Kind + ": " + row.Outcome;
    if (!row.Verdict.empty())
        text += ", " + row.Verdict;
    if (!row.Reason.empty())
        text += " (" + row.Reason + ")";
    return text;
}

}  // namespace

ExitCode readPlanFile(const CliOptions& options, std::string& bytes) {
    const std::string& file = options.Arguments.at(0);
    if (const platform::FileFailure failure = platform::readWholeFile(file, kMaxPlanBytes, bytes);
        failure.failed())
        return reportFailure(platform::readFailureMessage(file, failure), kExitFileError);
    return kExitDone;
}

ExitCode runPlan(Session& session, const CliOptions& options, const std::string& bytes) {
    const std::string& file = options.Arguments.at(0);
    // The plan is parsed before anything is subscribed or started, so a faulty plan can return
    // here with nothing to undo.
    const PlanRead read = parsePlanText(file, bytes, tableVariable);
    if (!read.Problem.empty())
        return reportFailure(read.Problem, kExitBadArguments);

    PlanRunOptions run;
    run.ResultsFolder = currentFolder();
    run.Heater = options.Heater;
    run.PlanFileBytes = bytes;
    if (options.Resume) {
        // The heater given on the command line wins over the one in the plan. Together with the
        // plan's name it makes the folder prefix that is searched for, so resuming with another
        // heater looks for another run.
        const std::string heater = options.Heater.empty() ? read.Read.Heater : options.Heater;
        auto found =
            newestUnfinishedPlan(run.ResultsFolder, planFolderPrefix(read.Read.Name, heater));
        if (!found)
            return reportFailure("no unfinished run of plan \"" + read.Read.Name + "\" for " +
                                     (heater.empty() ? "its heater" : heater) + " in " +
                                     run.ResultsFolder,
                                 kExitFileError);
        // Folder and state come from the same find and are set together: the runner gets the saved
        // state with the folder it belongs to.
        run.Folder = found->Folder;
        run.Resume = found->State;
    }

    PlanRunner& runner = session.planRunner();
    // Subscribed before start, so that events published while the plan starts are shown too.
    // Events go through printLine because printJsonObject lets just one object out, and that one
    // is kept for the summary or a failure. The handler refers to options, so it has to be removed
    // on every way out of this function.
    const int subscription = session.subscribe([&options](const SessionEvent& event) {
        const auto* news = std::get_if<PlanChanged>(&event);
        if (news == nullptr)
            return;
        if (options.Json)
            printLine(eventJson(*news));
        else if (news->Change == PlanChange::StepEnded)
            tellLine(stepEndText(*news));
    });
    if (const std::string refused = runner.start(read.Read, run); !refused.empty()) {
        session.unsubscribe(subscription);
        // rfind with position 0 tests whether the text begins with "Unable". Such a refusal exits
        // as a file error, any other as kExitSilent, so the wording of the runner's refusals
        // decides the exit code.
        return reportFailure(refused,
                             refused.rfind("Unable", 0) == 0 ? kExitFileError : kExitSilent);
    }
    if (!options.Json)
        tellLine(runner.folder());
    ProgressView progress(isatty(STDERR_FILENO) == 1);
    const uint32_t startMs = platform::monotonicTickCount();
    size_t total = 0;
    // The number of steps is learnt from the news alone. Until the first PlanChanged after this
    // point total stays 0, and the view is given -1, which it shows as unknown. The handler writes
    // to a local variable and must be unsubscribed before the function returns.
    const int counting = session.subscribe([&total](const SessionEvent& event) {
        if (const auto* news = std::get_if<PlanChanged>(&event))
            total = news->Total;
    });
    // The session gives the runner its turn after every tick.
    auto follow = [&] {
        // Progress counts finished rows: 2 rows of 5 give 40 percent and "step 3 of 5". The min
        // keeps the text at "step 5 of 5" once the fifth row is in, when done + 1 would be 6.
        const size_t done = runner.rows().size();
        const double percent =
            total == 0 ? -1 : 100.0 * static_cast<double>(done) / static_cast<double>(total);
        progress.show(percent, platform::monotonicTickCount() - startMs,
                      "step " + std::to_string(std::min(done + 1, total)) + " of " +
                          std::to_string(total) + ", " +
                          ProgressView::minutesText(runner.timeLeftMs()) + " left");
        return !runner.running();
    };
    const CycleEnd cycled = cycleUntil(follow, 0);
    // The signal only ends the first loop; the plan is still running then. abort asks it to end,
    // and the second loop goes on calling follow until the runner has stopped or the limit is
    // over. Its result is dropped, so cycled still tells that a signal came.
    if (cycled == CycleEnd::Interrupted) {
        runner.abort();
        cycleUntil(follow, kAbortLimitMs, true);
    }
    progress.finish();
    session.unsubscribe(counting);

    // The safe stop is made after every end of the plan, not just after a signal. The news is
    // published after it and before the event handler is removed, so events that the stop brings
    // about are still printed.
    const std::string heaterFailure = session.stopSafelyBeforeExit(RunEnd::Stopped, "", true);
    session.publishNews();
    session.unsubscribe(subscription);
    if (!heaterFailure.empty())
        reportError(heaterFailure);
    const bool signalled = cycled == CycleEnd::Interrupted;
    // The runner may still be running when the limit after a signal has passed. It is then
    // reported as aborted with a reason given here, and its own end and reason are read only when
    // it has stopped.
    const PlanEnd end = runner.running() ? PlanEnd::Aborted : runner.end();
    const ExitCode code = exitCodeOf(end, signalled);
    const std::string reason = runner.running() ? "the plan did not end" : runner.endReason();
    tellLine(std::string("plan ") + planEndName(end) + (reason.empty() ? "" : ": " + reason));
    // Without JSON, stdout gets one line, the run's folder, which a script can take as it is; the
    // verdict above went to stderr. A heater failure changes "heater_safe" and is reported, but
    // the exit code still follows the plan's end.
    if (options.Json)
        printJsonObject("{\"plan\": " + jsonString(read.Read.Name) + ", \"folder\": " +
                        jsonString(runner.folder()) + ", \"end\": " + jsonString(planEndName(end)) +
                        ", \"reason\": " + jsonString(reason) +
                        ", \"heater_safe\": " + (heaterFailure.empty() ? "true" : "false") +
                        ", \"exit\": " + std::to_string(static_cast<int>(code)) + "}");
    else
        printLine(runner.folder());
    return code;
}
