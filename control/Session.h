// The one interface between the core and every front end: the operator's commands in, the
// cycle run, and one ordered stream of events out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/Commands.h"
#include "control/RunRecorder.h"
#include "control/SessionEvent.h"
#include "process/RunEvents.h"

// A front end's session with the instrument. The device record, the settings values, the
// variable table, the controller and the commands stay single program-wide records under their
// own names (the core's layers read them), but a session owns their lifetime: creating one
// starts them afresh, as at program start, and ending it closes the port. At most one session
// exists at a time; creating a second throws std::logic_error.
//
// Events are delivered in the order they arose, on the cycle's thread, after the tick that
// caused them (an event of an operator's command waits for the next tick's end, or for
// publishNews). A subscriber may unsubscribe itself or another inside its handler; nobody
// subscribed costs each event one test.
class PlanRunner;

class Session {
public:
    using Subscriber = std::function<void(const SessionEvent& event)>;

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The operator's actions.
    CQuorinMetCommands& commands();
    // What each run's heater figures are computed for (the working temperature).
    FigureOptions& figureOptions();
    // The test plan runner every front end starts its plans on, made at first use; from then on
    // it takes its turn at the end of every cycle, before the cycle's news is delivered.
    PlanRunner& planRunner();

    // The start-up: the port opened, the table built and the data set loaded.
    void startUp();
    // The start-up has run.
    bool started() const { return Started; }
    // For a window built after the start-up and its first cycles: shows what the start-up set.
    void showStartUp();
    // One 20 ms cycle; its end delivers the news.
    void tick();
    // For a program about to exit: the safe stop of control/SafeStop.h, the cycle run until the
    // instrument confirms it (at most a second). Empty when confirmed, else why not.
    std::string stopSafelyBeforeExit(RunEnd end, const std::string& detail, bool writeResultFile);

    // What a front end may ask of the link and the machines between cycles.
    // Empty while the port is open; else why it did not open, in words.
    std::string portOpenFailure() const;
    // Monotonic microseconds when the port was last opened: the traffic's time zero.
    uint64_t portOpenedUs() const;
    // The instrument has sent a line since the port was opened.
    bool instrumentAnswered() const;
    // The instrument has taken every value of the table and has answered for every variable that
    // is polled fast: a run starts from fresh read-backs, as the operator's would.
    bool instrumentInStep() const;
    // What the machines do, as the window's process boxes name it ("" when idle).
    std::string machinesDoing() const;

    // Adds a subscriber; the returned id removes it. A new subscriber is told the link's state
    // and every variable's value at the next delivery.
    int subscribe(Subscriber subscriber);
    void unsubscribe(int id);

    // Queues the news of a part that works on top of the session (the plan runner), delivered
    // with the next news.
    void tell(SessionEvent event);

    // Looks at the values, the link and the notices, and delivers every event queued since the
    // last delivery.
    void publishNews();
    // The same at the end of a cycle, with CycleEnded last.
    void publishCycleNews();

    // The session that exists, or nullptr.
    static Session* active();

private:
    void queue(SessionEvent event);
    void gatherNews();
    void deliver();
    void fromRecorder(SessionEvent event);
    void lookAtValues();
    void lookAtLink(bool now);
    void lookAtNotices();

    struct Entry {
        int Id = 0;
        std::shared_ptr<Subscriber> Handler;
    };
    // First: the records start afresh before the recorder watches the runs.
    const bool Fresh;
    std::vector<Entry> Subscribers;
    int LastId = 0;
    std::deque<SessionEvent> Queue;
    bool Delivering = false;
    bool Started = false;

    std::vector<int32_t> SeenChangeCounts;  // per variable, as last told
    LinkHealth Health;
    std::optional<LinkChanged> LinkTold;
    uint32_t LinkLookedAtMs = 0;
    bool LinkLooked = false;
    uint32_t NoticeSeen = 0;   // ProcessNotice.Serial as last told
    std::string SafeStopTold;  // the safe stop's Failure as last told
    // It tells the session of the runs it records.
    RunRecorder Recorder;
    // Last: it subscribes to the session, and goes first.
    std::unique_ptr<PlanRunner> Plans;
};

// Delivers the active session's news of a cycle; the controller's Tick calls it at its end.
void publishSessionNews();
