// The session's ended runs queued for the catalogue and written by a thread of their own.
#include "control/CatalogueFollowing.h"

#include <ctime>

#include "catalogue/RunFromFiles.h"
#include "control/RunOutcome.h"
#include "control/Session.h"
#include "platform/ExecutablePath.h"
#include "process/DataFile.h"
#include "process/ProcessNotice.h"

namespace {

std::string nowUtc() {
    return isoUtc(static_cast<int64_t>(std::time(nullptr)));
}

// The row of an ended run: its files told apart by their names beside the result file.
CatalogueRun rowOfOutcome(const RunOutcome& outcome, const std::string& started,
                          const RunContext& context) {
    CatalogueRun run;
    run.Kind = runCommandName(outcome.Run);
    run.Started = started;
    run.Ended = nowUtc();
    run.Outcome = runEndName(outcome.End);
    run.Detail = outcome.Detail;
    run.Samples = outcome.Samples;
    run.Context = context;
    if (!outcome.Files.empty()) {
        run.ResultFile = outcome.Files.front();
        for (const std::string& file : outcome.Files) {
            if (file == snapshotFileFor(run.ResultFile))
                run.SnapshotFile = file;
            else if (file == figuresFileFor(run.ResultFile))
                run.FiguresFile = file;
        }
    }
    run.Figures = figureValues(outcome.Figures);
    return run;
}

}  // namespace

CatalogueFollowing::CatalogueFollowing(Session& session, std::string path, Teller tell,
                                       FigureOptions rebuildOptions)
    : Followed(session),
      Path(std::move(path)),
      Tell(std::move(tell)),
      RebuildOptions(rebuildOptions),
      Worker([this] { work(); }) {
    Subscription = Followed.subscribe([this](const SessionEvent& event) { take(event); });
}

CatalogueFollowing::~CatalogueFollowing() {
    Followed.unsubscribe(Subscription);
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    Worker.join();
    // The program ends: the rows still pending are in the result files for a rescan.
    if (!Problem.empty() && Problem != ToldProblem && Tell)
        Tell(Problem);
}

void CatalogueFollowing::setRunContext(RunContext context) {
    Context = std::move(context);
}

size_t CatalogueFollowing::pending() const {
    const std::lock_guard<std::mutex> guard(Lock);
    return Pending.size();
}

bool CatalogueFollowing::waitUntilWritten(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(Lock);
    return Wake.wait_for(guard, limit, [this] { return Pending.empty(); });
}

void CatalogueFollowing::retryNow() {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        NewRows = true;
    }
    Wake.notify_all();
}

void CatalogueFollowing::take(const SessionEvent& event) {
    if (std::holds_alternative<RunStarted>(event)) {
        StartedAt = nowUtc();
    } else if (const auto* ended = std::get_if<RunEnded>(&event)) {
        if (Path.empty())
            return;
        CatalogueRun row = rowOfOutcome(ended->Outcome, StartedAt, PlanStep.value_or(Context));
        {
            const std::lock_guard<std::mutex> guard(Lock);
            Pending.push_back(std::move(row));
            NewRows = true;
        }
        Wake.notify_all();
    } else if (const auto* plan = std::get_if<PlanChanged>(&event)) {
        // A plan's runs carry its name and step, and its heater where it names one.
        if (plan->Change == PlanChange::StepStarted)
            PlanStep = RunContext{plan->Heater.empty() ? Context.Heater : plan->Heater,
                                  Context.Operator, plan->Plan, plan->Step};
        else if (plan->Change == PlanChange::Ended)
            PlanStep.reset();
    }
    tellProblem();
}

void CatalogueFollowing::tellProblem() {
    std::string problem;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (Problem.empty() || Problem == ToldProblem)
            return;
        ToldProblem = Problem;
        problem = Problem;
    }
    ProcessNotice.post(problem);
    if (Tell)
        Tell(problem);
}

void CatalogueFollowing::work() {
    std::unique_lock<std::mutex> guard(Lock);
    while (true) {
        Wake.wait_for(guard, kRetryInterval, [this] { return Stopping || NewRows; });
        NewRows = false;
        if (!Pending.empty()) {
            const std::deque<CatalogueRun> rows = Pending;
            guard.unlock();
            std::string news;
            const std::string problem = write(rows, news);
            guard.lock();
            if (problem.empty())
                Pending.erase(Pending.begin(), Pending.begin() + static_cast<long>(rows.size()));
            // A success ends the problem: a later one is told again. A catalogue set aside is
            // news even when the write then succeeds.
            Problem = problem.empty() ? news : problem;
            if (Problem.empty())
                ToldProblem.clear();
            Wake.notify_all();
        }
        if (Stopping)
            return;
    }
}

std::string CatalogueFollowing::write(const std::deque<CatalogueRun>& rows, std::string& news) {
    if (!Open) {
        CatalogueOpening opening = Catalogue::open(Path);
        if (!opening.Opened)
            return opening.Problem;
        Open = std::move(opening.Opened);
        // Each opening first takes in the result files beside the run's that the catalogue
        // lacks: a catalogue made afresh is rebuilt, and runs a program could not catalogue
        // before it exited are caught up.
        if (!rows.front().ResultFile.empty()) {
            try {
                rescanFolder(*Open, platform::directoryPart(rows.front().ResultFile),
                             RebuildOptions);
            } catch (const catalogue::SqliteError& error) {
                Open.reset();
                return "the run catalogue " + Path + " cannot be written (" + error.what() +
                       "): the runs are catalogued once it can";
            }
        }
        news = opening.Problem;
    }
    try {
        Open->add(std::vector<CatalogueRun>(rows.begin(), rows.end()));
    } catch (const catalogue::SqliteError& error) {
        // Opened afresh at the next try: a file set right meanwhile is used as it is then.
        Open.reset();
        return "the run catalogue " + Path + " cannot be written (" + error.what() +
               "): " + std::to_string(rows.size()) + " run(s) wait to be catalogued";
    }
    return {};
}
