// The plan runner's actions, one after the other, on the session's ticks.
#include "control/PlanRunner.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>
#include <variant>

#include "control/Controller.h"
#include "control/SafeStop.h"
#include "control/Session.h"
#include "model/VariableTable.h"
#include "plan/Verdict.h"
#include "platform/AtomicFile.h"
#include "platform/FileFailure.h"
#include "platform/TickCount.h"

namespace {

// A run refused because the machines are not yet shown idle after the last one is tried again
// for this long.
constexpr uint32_t kStartRetryMs = 5000;
// After a safe stop, how long the end of a run going is waited for.
constexpr uint32_t kRunEndWaitMs = 2 * kSafeStopLimitMs;

// Gives 20 characters, such as 2024-05-01T12:00:00Z, which fit the buffer with their closing null.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// An unknown name gives no value rather than zero, so a wait on it cannot take it for a reading
// near its target.
std::optional<double> variableValue(const std::string& name) {
    if (const CQuorinMetDataItem* variable = FindVariable(name))
        return variable->Value;
    return std::nullopt;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<RowFigure> rowFigures(const HeaterFigures& figures) {
    std::vector<RowFigure> row;
    for (const Figure& figure : figures.Items)
        row.push_back({figure.Key, figure.Value, figure.Unit});
    return row;
}

}  // namespace

// The handler only notes what the session tells; advance() acts on it later, outside the session's
// call. While RunGoing is false it ignores events, so a run not started by the plan leaves no end
// behind.
PlanRunner::PlanRunner(Session& session)
    : Core(session), Subscription(session.subscribe([this](const SessionEvent& event) {
          if (!RunGoing)
              return;
          if (std::holds_alternative<RunStarted>(event))
              RunBegan = true;
          else if (const auto* end = std::get_if<RunEnded>(&event))
              Ended = end->Outcome;
      })) {}

// The handler holds this runner's address, so it must be gone before the members are. The session
// must outlive the runner.
PlanRunner::~PlanRunner() {
    Core.unsubscribe(Subscription);
}

// Running is set only once the folder and the plan's copy exist, so a refusal leaves nothing for
// advance() to carry on. The last plan's State and Actions may already be replaced by then.
std::string PlanRunner::start(const Plan& plan, const PlanRunOptions& options) {
    if (Running)
        return "a plan is running";
    if (!linkAnswering())
        return "the instrument does not answer: the plan is not started";
    Actions = expandPlan(plan);
    OnFailure = plan.OnFailure;
    State = {};
    State.PlanName = plan.Name;
    State.Heater = options.Heater.empty() ? plan.Heater : options.Heater;
    State.StartedUtc = options.StartedUtc.empty() ? utcNow() : options.StartedUtc;
    // The saved state replaces the one just built, name, heater and start time included, and no
    // folder or plan copy is made. Its NextAction counts into the newly expanded Actions, so the
    // plan given must expand to the same list.
    if (options.Resume) {
        State = *options.Resume;
        Folder = options.Folder;
    } else {
        Folder = options.ResultsFolder + "/" +
                 planFolderName(State.PlanName, State.Heater, State.StartedUtc);
        // Makes only the last folder of the path, so the results folder must exist. A folder
        // already there under that name is refused too, which keeps an earlier plan's results from
        // being mixed with these.
        if (mkdir(Folder.c_str(), 0777) != 0)
            return platform::writeFailureMessage(Folder, platform::FileFailure::system(errno));
        if (!keep("plan.json", options.PlanFileBytes))
            return EndReason;
    }
    Running = true;
    Paused = false;
    AbortAsked = false;
    // Rebuilt from the saved rows, so a resumed plan with an earlier failed step still ends as
    // failed.
    AnyFailed = false;
    for (const PlanRow& row : State.Rows)
        AnyFailed = AnyFailed || row.Verdict == "fail";
    Now = Phase::Between;
    Ended.reset();
    Core.tell(news(PlanChange::Started));
    // If this first save fails, the plan has started all the same: start() returns empty, and the
    // file error comes out as the plan's end through advance().
    saveState();
    return {};
}

// Only sets a flag, which advance() looks at between actions. A run or wait under way goes on to
// its end.
void PlanRunner::pause() {
    if (!Running || Paused)
        return;
    Paused = true;
    Core.tell(news(PlanChange::Paused));
}

void PlanRunner::resume() {
    if (!Running || !Paused)
        return;
    Paused = false;
    Core.tell(news(PlanChange::Resumed));
}

// The stop itself begins at the next advance(). A plan already stopping keeps its first end and
// reason, because that phase is handled before this flag is read.
void PlanRunner::abort() {
    if (Running)
        AbortAsked = true;
}

// The order of the checks matters: a stop under way comes first, then an abort, then the action
// going. The link, the end of the list and the pause are looked at only between actions.
void PlanRunner::advance() {
    if (!Running)
        return;
    if (Now == Phase::Stopping) {
        // The stopped run's end is kept before the plan ends.
        if (Ended)
            runEnded(*std::exchange(Ended, std::nullopt));
        // A run that began always tells its end; one asked for that had not begun yet tells
        // none: the safe stop followed and a while passed are its end.
        const bool waited = platform::GetTickCount() - StopBeganMs > kRunEndWaitMs;
        if (!RunGoing || (!RunBegan && waited && !SafeStop.Following))
            finish(StopEnd, StopReason);
        return;
    }
    if (AbortAsked) {
        stopSafely(PlanEnd::Aborted, "the operator aborted the plan");
        return;
    }
    switch (Now) {
        case Phase::InRun:
            // The link is not checked during a run; its loss arrives as the run's own outcome,
            // which runEnded() turns into the plan's end.
            if (Ended)
                runEnded(*std::exchange(Ended, std::nullopt));
            return;
        case Phase::StartingRun:
            startRun();
            return;
        case Phase::Waiting:
            followWait();
            return;
        case Phase::Between:
        case Phase::Stopping:
            break;
    }
    if (!linkAnswering()) {
        stopSafely(Controller.Port ? PlanEnd::Silent : PlanEnd::LinkLost,
                   "the instrument does not answer");
        return;
    }
    // Comes before the pause check, so a plan paused during its last action still ends.
    if (State.NextAction >= Actions.size()) {
        finish(AnyFailed ? PlanEnd::Failed : PlanEnd::Passed, AnyFailed ? "some steps failed" : "");
        return;
    }
    if (!Paused)
        beginAction();
}

// The settings are written before the action's kind is looked at, so a run starts with them and a
// wait is timed from them. Names not in the variable table are passed over.
void PlanRunner::beginAction() {
    const PlanAction& action = Actions[State.NextAction];
    ActionStartMs = platform::GetTickCount();
    Core.tell(news(PlanChange::StepStarted));
    for (const PlanSetting& setting : action.Settings)
        if (CQuorinMetDataItem* variable = FindVariable(setting.Name))
            Core.commands().SetValue(*variable, setting.Value);
    switch (action.Kind) {
        case ActionKind::Set: {
            // The verdict is left empty so that actionDone() judges the limits against the
            // variables.
            PlanRow row = rowOf(action);
            row.Outcome = "done";
            actionDone(row, false);
            return;
        }
        case ActionKind::Wait:
            Now = Phase::Waiting;
            // A hold left over from an earlier wait must not count towards this one.
            Holding = false;
            return;
        case ActionKind::Run:
            // Set before the first try: if the run is refused, advance() finds this phase and
            // tries again after the next tick.
            Now = Phase::StartingRun;
            startRun();
            return;
    }
}

// Each refusal leaves the phase as it is, so the try is repeated until the run starts, the link
// falls silent or more than 5000 ms have passed since the action began.
void PlanRunner::startRun() {
    const PlanAction& action = Actions[State.NextAction];
    const std::string refused = Core.commands().StartMeasurement(action.Run);
    if (refused.empty()) {
        Now = Phase::InRun;
        // From here the session's handler takes notice of the run's start and end.
        RunGoing = true;
        RunBegan = false;
        return;
    }
    // The machines are shown idle a few ticks after a run's end.
    if (!linkAnswering() || platform::GetTickCount() - ActionStartMs > kStartRetryMs)
        stopSafely(linkAnswering() ? PlanEnd::Aborted : PlanEnd::Silent,
                   std::string(actionName(action)) + " not started: " + refused);
}

// Turns the outcome into a row, moves the run's files into the plan's folder, has the row saved
// and then decides whether the plan goes on. It also serves a run ended by the safe stop, where
// only the row is wanted.
void PlanRunner::runEnded(const RunOutcome& outcome) {
    RunGoing = false;
    const PlanAction& action = Actions[State.NextAction];
    PlanRow row = rowOf(action);
    row.Outcome = runEndName(outcome.End);
    row.Detail = outcome.FileProblem.empty() ? outcome.Detail : outcome.FileProblem;
    row.Figures = rowFigures(outcome.Figures);
    for (const std::string& file : outcome.Files) {
        const std::string moved = Folder + "/" + baseName(file);
        // A rename works only within one file system. When it fails, the file stays where it was
        // and the row keeps its full path, so the samples can still be found.
        if (std::rename(file.c_str(), moved.c_str()) == 0) {
            row.Files.push_back(baseName(file));
        } else {
            row.Detail = platform::writeFailureMessage(moved, platform::FileFailure::system(errno));
            row.Files.push_back(file);
        }
    }
    // A run that completed but could not write its file counts as failed, and its figures are not
    // judged.
    const bool completed = outcome.End == RunEnd::Completed && outcome.FileProblem.empty();
    if (completed) {
        const Verdict verdict = judge(action.Limits, outcome.Figures, variableValue);
        row.Verdict = verdictName(verdict);
        row.Reason = verdict.Reason;
    } else {
        row.Verdict = "fail";
        row.Reason = runOutcomeText(outcome);
    }
    actionDone(row, !completed);
    // Either the plan was stopping already or saving this row failed and began a stop. Another
    // stop here would replace that reason.
    if (Now == Phase::Stopping)
        return;
    switch (outcome.End) {
        case RunEnd::Silent:
            stopSafely(PlanEnd::Silent, row.Reason);
            return;
        case RunEnd::LinkLost:
            stopSafely(PlanEnd::LinkLost, row.Reason);
            return;
        case RunEnd::Stopped:
            stopSafely(PlanEnd::Aborted, row.Reason);
            return;
        // These ends leave the link usable, so the plan's OnFailure decides; the ends above stop
        // the plan whatever it says.
        case RunEnd::Tripped:
        case RunEnd::Completed:
            break;
    }
    // A completed run whose figures miss their limits does not stop the plan; it only makes the
    // plan end as failed.
    if (!completed && OnFailure == OnRunFailure::Stop)
        stopSafely(PlanEnd::Failed, row.Reason);
}

// Looks once per tick and returns at once while the wait lasts. A plain wait ends by time alone; a
// conditional one needs its variable to stay within tolerance for HoldS without a break, or ends
// at its timeout.
void PlanRunner::followWait() {
    const PlanAction& action = Actions[State.NextAction];
    const uint32_t nowMs = platform::GetTickCount();
    const uint32_t waitedMs = nowMs - ActionStartMs;
    PlanRow row = rowOf(action);
    if (!action.Until) {
        if (waitedMs < static_cast<uint32_t>(action.WaitS * 1000))
            return;
        row.Outcome = "done";
        actionDone(row, false);
        return;
    }
    const WaitUntil& until = *action.Until;
    const std::optional<double> value = variableValue(until.Variable);
    // With target 50 and tolerance 2, readings from 48 to 52 count. One reading of 52.5 clears the
    // hold, and its time starts again from zero. A missing value is never within.
    const bool within = value && std::fabs(*value - until.Target) <= until.Tolerance;
    if (!within)
        Holding = false;
    else if (!Holding)
        Holding = true, HeldSinceMs = nowMs;
    // Tested before the timeout, so a hold completed on the very tick the time runs out still
    // counts as done.
    if (Holding && nowMs - HeldSinceMs >= static_cast<uint32_t>(until.HoldS * 1000)) {
        row.Outcome = "done";
        actionDone(row, false);
    } else if (waitedMs >= static_cast<uint32_t>(until.TimeoutS * 1000)) {
        row.Outcome = "timed out";
        row.Verdict = "fail";
        row.Reason = until.Variable + " did not hold within " + planNumberText(until.Tolerance) +
                     " of " + planNumberText(until.Target);
        // A timed-out wait does not stop the plan, whatever OnFailure says; its fail verdict makes
        // the plan end as failed.
        actionDone(row, false);
    }
}

// The common end of every action: completes the row, judges it if needed, moves on to the next
// action, saves and tells the news. It must be called once per action, as each call advances
// NextAction.
void PlanRunner::actionDone(PlanRow row, bool runFailed) {
    const PlanAction& action = Actions[State.NextAction];
    const uint32_t tookMs = platform::GetTickCount() - ActionStartMs;
    row.Seconds = tookMs / 1000.0;
    // Only completed runs correct the estimate, as one cut short would make later runs look
    // quicker. A run modelled at 10 s that took 12 s scales later runs of its kind by 1.2.
    if (action.Kind == ActionKind::Run && row.Outcome == "completed")
        TimeLeft.runDone(action.Run, modelledMs(action, runTimingNow()), tookMs);
    // The limits of a setting or a wait are on the variables it leaves.
    if (action.Kind != ActionKind::Run && row.Verdict.empty()) {
        const Verdict verdict = judge(action.Limits, HeaterFigures{}, variableValue);
        row.Verdict = verdictName(verdict);
        row.Reason = verdict.Reason;
    }
    AnyFailed = AnyFailed || runFailed || row.Verdict == "fail";
    State.Rows.push_back(row);
    // Done before saving, so the state file names the next action and a resumed plan does not
    // repeat this one.
    ++State.NextAction;
    // A stop under way must keep its phase, or advance() would begin the next action.
    if (Now != Phase::Stopping)
        Now = Phase::Between;
    saveState();
    PlanChanged ended = news(PlanChange::StepEnded);
    // NextAction has already moved on, so the index is set back to the action that ended.
    ended.Index = row.Action;
    ended.Row = row;
    Core.tell(ended);
}

// Only begins the stop. The plan stays Running until advance() sees the run's end, or gives up
// waiting for it, and calls finish() with the end and reason kept here.
void PlanRunner::stopSafely(PlanEnd end, const std::string& reason) {
    StopEnd = end;
    StopReason = reason;
    Now = Phase::Stopping;
    StopBeganMs = platform::GetTickCount();
    SafeStop.begin(RunEnd::Stopped, reason, true);
}

void PlanRunner::finish(PlanEnd end, const std::string& reason) {
    // Cleared before saving, so a failed write cannot begin another stop of a plan that is ending.
    Running = false;
    RunGoing = false;
    Now = Phase::Between;
    End = end;
    EndReason = reason;
    // A plan stopped by OnFailure counts as finished too; one aborted, cut off from the instrument
    // or ended by a file error does not.
    State.Finished = end == PlanEnd::Passed || end == PlanEnd::Failed;
    State.End = planEndName(end);
    saveState();
    PlanChanged ended = news(PlanChange::Ended);
    ended.End = end;
    ended.Reason = reason;
    Core.tell(ended);
}

// On failure the message is left in EndReason, where start() and saveState() pick it up.
bool PlanRunner::keep(const std::string& name, const std::string& bytes) {
    const std::string path = Folder + "/" + name;
    if (const platform::FileFailure failure = platform::replaceFileAtomically(path, bytes);
        failure.failed()) {
        EndReason = platform::writeFailureMessage(path, failure);
        return false;
    }
    return true;
}

// The state file comes last and is skipped if a summary fails, so it does not move ahead of the
// summaries.
void PlanRunner::saveState() {
    // A state or summary that cannot be written ends the plan: a crash would lose its place.
    if (keep("summary.csv", summaryCsv(State.Rows)) && keep("summary.json", summaryJson(State)) &&
        keep("state.json", stateText(State)))
        return;
    if (Running && Now != Phase::Stopping) {
        const std::string reason = EndReason;
        stopSafely(PlanEnd::FileError, reason);
    }
}

// Must be called before actionDone() raises NextAction, since the row takes its index from there.
PlanRow PlanRunner::rowOf(const PlanAction& action) const {
    PlanRow row;
    row.Action = State.NextAction;
    row.Step = action.Step;
    row.Pass = action.Pass;
    row.Kind = actionName(action);
    row.Swept = action.Swept;
    return row;
}

PlanChanged PlanRunner::news(PlanChange change) const {
    PlanChanged news;
    news.Change = change;
    news.Plan = State.PlanName;
    news.Heater = State.Heater;
    news.Folder = Folder;
    news.Index = State.NextAction;
    news.Total = Actions.size();
    // After the last action there is no next one, so Step and Kind stay at their defaults.
    if (State.NextAction < Actions.size()) {
        news.Step = Actions[State.NextAction].Step;
        news.Kind = actionName(Actions[State.NextAction]);
    }
    news.LeftMs = timeLeftMs();
    return news;
}

uint32_t PlanRunner::timeLeftMs() const {
    if (!Running || State.NextAction >= Actions.size())
        return 0;
    // Between actions ActionStartMs still belongs to the action before, so no time is taken off
    // the next one.
    const uint32_t spent = Now == Phase::Between ? 0 : platform::GetTickCount() - ActionStartMs;
    return TimeLeft.leftMs(Actions, State.NextAction, spent);
}

const char* planChangeName(PlanChange change) {
    switch (change) {
        case PlanChange::Started:
            return "started";
        case PlanChange::StepStarted:
            return "step started";
        case PlanChange::StepEnded:
            return "step ended";
        case PlanChange::Paused:
            return "paused";
        case PlanChange::Resumed:
            return "resumed";
        case PlanChange::Ended:
            break;
    }
    return "ended";
}

const char* planEndName(PlanEnd end) {
    switch (end) {
        case PlanEnd::Passed:
            return "passed";
        case PlanEnd::Failed:
            return "failed";
        case PlanEnd::Aborted:
            return "aborted";
        case PlanEnd::Silent:
            return "silent";
        case PlanEnd::LinkLost:
            return "link lost";
        case PlanEnd::FileError:
            break;
    }
    return "file error";
}
