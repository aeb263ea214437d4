// Every run's row in the run catalogue, written at its end by a subscriber of the session, away
// from the cycle's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "catalogue/Catalogue.h"
#include "control/SessionEvent.h"

class Session;

// While it exists, each run the session tells of ends up in the catalogue. The cycle only
// queues the row; a thread of its own writes it in one transaction. A catalogue that cannot be
// written now (read-only, locked past its busy timeout, a full disk, a folder or FIFO at its
// name) keeps the rows pending and is tried again at the next run's end and every
// kRetryInterval; the operator is told once per reason, as the processes' notice (a Notice on
// the session's stream) and to the teller given. Each time the catalogue is opened (the first
// run's end, and after a failure) the result files in the folder of the run's result file that
// it lacks are read in first: a catalogue made afresh (none stood there, or one was set aside)
// is rebuilt, and runs a program could not catalogue before it exited are caught up.
class CatalogueFollowing {
public:
    using Teller = std::function<void(const std::string& sentence)>;

    static constexpr std::chrono::seconds kRetryInterval{10};

    // Follows the session into the catalogue at path (catalogueFile(): empty means none, and
    // nothing is written); tell, if set, hears each problem's sentence besides the notice.
    CatalogueFollowing(Session& session, std::string path, Teller tell = {},
                       FigureOptions rebuildOptions = {});
    // Tries the pending rows once more, then tells a problem not yet told.
    ~CatalogueFollowing();
    CatalogueFollowing(const CatalogueFollowing&) = delete;
    CatalogueFollowing& operator=(const CatalogueFollowing&) = delete;

    // Who runs the next runs; kept until changed. A test plan's runs (PlanChanged on the stream)
    // carry its name, step and heater instead.
    void setRunContext(RunContext context);

    // Rows not yet in the catalogue.
    size_t pending() const;
    // Waits until no row is pending, at most limit; true when none is. For tests and exits.
    bool waitUntilWritten(std::chrono::milliseconds limit);
    // Writes the pending rows now instead of at the next retry.
    void retryNow();

private:
    void take(const SessionEvent& event);
    void tellProblem();
    void work();
    // Opens the catalogue if needed and writes the rows; empty, or the sentence why not. news
    // gets what the opening set aside.
    std::string write(const std::deque<CatalogueRun>& rows, std::string& news);

    Session& Followed;
    const std::string Path;
    const Teller Tell;
    const FigureOptions RebuildOptions;
    int Subscription = 0;
    RunContext Context;
    std::optional<RunContext> PlanStep;  // while a test plan runs: the step going on
    std::string StartedAt;               // UTC, ISO 8601, of the run going on

    std::unique_ptr<Catalogue> Open;  // the worker's alone

    mutable std::mutex Lock;
    std::condition_variable Wake;
    std::deque<CatalogueRun> Pending;
    bool NewRows = false;
    bool Stopping = false;
    std::string Problem;  // the last attempt's, empty after a success
    std::string ToldProblem;
    std::thread Worker;  // last: starts when everything above is made
};
