// What the core tells every front end after a tick: one variant of small plain records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "control/LinkHealth.h"
#include "control/RunOutcome.h"
#include "plan/PlanResults.h"
#include "records/RunKind.h"

// A variable's value that changed during the tick.
struct ChangedValue {
    int32_t Index = 0;  // in the device record's variable list
    std::string Name;   // as the instrument spells it
    float Value = 0;    // the value after the tick
};

// Variables whose value was assigned since the last delivery (their ChangeCount moved).
struct ValuesChanged {
    std::vector<ChangedValue> Values;
};

// A cycle ended: the tick count it ended at and the value of every listed variable, in list
// order; the last event of each cycle. For views that follow time, such as a trend.
struct CycleEnded {
    uint32_t TickMs = 0;
    std::vector<float> Values;
};

// How the link is doing, told when any of it changed.
struct LinkChanged {
    LinkState State = LinkState::Closed;  // held steady for a second: what views show
    LinkState Seen = LinkState::Closed;   // as measured now (a lost port is Closed at once)
    std::string Reason;    // why the link is down, in LinkHealth's words; empty while up
    int32_t Restarts = 0;  // the watchdog's restarts since the program started
    double SentPerSecond = 0.0;
    double RepliesPerSecond = 0.0;
    bool Open = false;      // a port is open
    int32_t PortNo = 0;     // the port number it was opened on
    uint64_t OpenedUs = 0;  // monotonic microseconds of that opening: a new one is a new device

    bool operator==(const LinkChanged&) const = default;
};

// A measurement run began.
struct RunStarted {
    RunKind Run = RunKind::AmbientRes;
    // The result file's header columns (Windows-1252 names); empty for a run without a file.
    std::vector<std::string> Columns;
};

// A sample a run recorded, as its result file and journal get it.
struct SampleRecorded {
    RunKind Run = RunKind::AmbientRes;
    int32_t Row = 0;  // 0 for the first sample of the run
    std::vector<double>
        Values;        // one per column, the numbers of Text as the file reader reads them
    std::string Text;  // the row's bytes: each value in its format and a tab, CR LF
};

// A run ended: how, why, and what it kept.
struct RunEnded {
    RunOutcome Outcome;
};

enum class NoticeSource {
    Process,   // the processes' notice: a file lost or renamed, a run's told end
    SafeStop,  // a safe stop the instrument did not confirm
};

// Words for the operator that need no box.
struct Notice {
    NoticeSource Source = NoticeSource::Process;
    std::string Text;
};

enum class PlanChange {
    Started,      // the plan began (or resumed from its state file)
    StepStarted,  // an action began: Index of Total, Step, Kind
    StepEnded,    // an action ended: Row holds its outcome, figures and verdict
    Paused,       // no further run starts until Resumed
    Resumed,
    Ended,  // the plan is over: End and Reason say how
};

// How a plan ended.
enum class PlanEnd {
    Passed,     // every action done, nothing failed
    Failed,     // every action done (or stopped at a failed run), something failed
    Aborted,    // the operator's Abort or a stopped run
    Silent,     // the instrument stopped answering
    LinkLost,   // the port went away
    FileError,  // the plan's folder or a run's result file could not be written
};

// A test plan's news (control/PlanRunner.h).
struct PlanChanged {
    PlanChange Change = PlanChange::Started;
    std::string Plan;               // the plan's name
    std::string Heater;             // the heater under test
    std::string Folder;             // full path of the plan's results folder
    size_t Index = 0;               // the action's index, 0-based
    size_t Total = 0;               // the plan's actions
    std::string Step;               // the plan step it comes from ("2.3")
    std::string Kind;               // "ambient", "cv", "transient", "set", "wait"
    PlanRow Row;                    // StepEnded: what the action left
    uint32_t LeftMs = 0;            // the time the rest of the plan is estimated to take
    PlanEnd End = PlanEnd::Passed;  // Ended
    std::string Reason;             // Ended: why, in words; empty for a plan that passed
};

enum class BrokerState {
    Off,         // no broker is configured
    Connecting,  // trying to reach it (again, after a back-off)
    Connected,   // publishing
    Refused,     // it answered but would not take this station: Reason says why
};

// How the station's connection to the fleet's message broker is doing, told when it changed
// (fleet/FleetPublishing.h), right after the CycleEnded of the cycle that noticed it.
struct BrokerChanged {
    BrokerState State = BrokerState::Off;
    std::string Broker;    // "host:port"
    std::string Reason;    // why it is not connected, in words; empty while connected
    uint64_t Dropped = 0;  // messages left unsent because the queue was full, since the start
};

using SessionEvent = std::variant<ValuesChanged, LinkChanged, RunStarted, SampleRecorded, RunEnded,
                                  Notice, CycleEnded, PlanChanged, BrokerChanged>;
