// Carries a test plan out on the session: each action in turn, each run started through the
// commands and followed to its end, results and state kept in the plan's folder, and the news
// told on the session's stream (PlanChanged).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/PlanTimeEstimate.h"
#include "control/RunOutcome.h"
#include "control/SessionEvent.h"
#include "plan/PlanActions.h"
#include "plan/PlanResults.h"

class Session;

// What a plan runs for and where it keeps what it does.
struct PlanRunOptions {
    std::string ResultsFolder;  // the plan's folder is made in here
    std::string Heater;         // the heater under test; empty: the plan file's
    std::string PlanFileBytes;  // the plan file as run, copied into the plan's folder
    std::string StartedUtc;     // "2024-05-01T12:00:00Z"; empty: now
    // A plan stopped by a crash, read from its state file in Folder: goes on with its next
    // action.
    std::optional<PlanState> Resume;
    std::string Folder;  // with Resume: the plan's folder, full path
};

// The runner has no thread and never sleeps: advance(), called after every tick of the session,
// does what the tick made possible, on platform::GetTickCount's clock.
class PlanRunner {
public:
    explicit PlanRunner(Session& session);
    ~PlanRunner();
    PlanRunner(const PlanRunner&) = delete;
    PlanRunner& operator=(const PlanRunner&) = delete;

    // Starts the plan; empty when it started, else why not (the instrument does not answer, a
    // plan is running, its folder cannot be made).
    std::string start(const Plan& plan, const PlanRunOptions& options);
    // One step of the plan after a tick of the session.
    void advance();
    // No further action starts once the one going has ended.
    void pause();
    void resume();
    // Ends the plan through the safe stop: a run going ends as stopped with its samples so far.
    void abort();

    bool running() const { return Running; }
    bool paused() const { return Paused; }
    // How the last plan ended, and why; valid once running() is false after a start.
    PlanEnd end() const { return End; }
    const std::string& endReason() const { return EndReason; }
    // The plan's folder, full path.
    const std::string& folder() const { return Folder; }
    // The rows so far.
    const std::vector<PlanRow>& rows() const { return State.Rows; }
    // The estimated time the rest of the plan takes, ms.
    uint32_t timeLeftMs() const;

private:
    enum class Phase { Between, StartingRun, InRun, Waiting, Stopping };

    void beginAction();
    void startRun();
    void runEnded(const RunOutcome& outcome);
    void followWait();
    void actionDone(PlanRow row, bool runFailed);
    void finish(PlanEnd end, const std::string& reason);
    void stopSafely(PlanEnd end, const std::string& reason);
    bool keep(const std::string& name, const std::string& bytes);
    void saveState();
    PlanRow rowOf(const PlanAction& action) const;
    PlanChanged news(PlanChange change) const;

    Session& Core;
    int Subscription = 0;
    std::vector<PlanAction> Actions;
    OnRunFailure OnFailure = OnRunFailure::Stop;
    PlanState State;
    std::string Folder;
    bool Running = false;
    bool Paused = false;
    bool AbortAsked = false;
    bool AnyFailed = false;
    PlanEnd End = PlanEnd::Passed;
    std::string EndReason;
    Phase Now = Phase::Between;
    uint32_t ActionStartMs = 0;
    uint32_t HeldSinceMs = 0;  // a wait's condition has held since then
    bool Holding = false;
    bool RunGoing = false;            // a run of the plan was started and has not been told ended
    bool RunBegan = false;            // the session told that run's start
    std::optional<RunOutcome> Ended;  // the run's told end, taken at the next advance
    PlanTimeEstimate TimeLeft;
    uint32_t StopBeganMs = 0;
    PlanEnd StopEnd = PlanEnd::Aborted;
    std::string StopReason;
};

// "passed", "failed", "aborted", "silent", "link lost" or "file error".
const char* planEndName(PlanEnd end);
// "started", "step started", "step ended", "paused", "resumed" or "ended".
const char* planChangeName(PlanChange change);
