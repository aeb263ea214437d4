// What the program tells its log: its start and exit, the link's state changes with their
// reasons, each run's start and told end, the safe stop's outcome and, at the trace level,
// every line of the link in the traffic monitor's text form.
#pragma once

#include <optional>
#include <string>

#include "control/SessionEvent.h"
#include "platform/Log.h"

class Session;

// While it exists the program logs (one per front end's main, made before its session). The files
// written and refused are logged where they are saved (platform/IniFile.h) and in the runs' told
// ends.
class ProgramLog {
public:
    // Opens the log at the level in the program's state folder (platform/FileLocations.h), as
    // <program>.log; Off opens nothing.
    ProgramLog(const std::string& program, platform::LogLevel level);
    ~ProgramLog();
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // One sentence for stderr, after the program's name, when the log file cannot be used ("no
    // log file, going on without it: cannot make the folder /x/ (File exists)"); empty when it
    // can.
    const std::string& problem() const { return Problem; }

    // "quorinmet-cli 1.1.0 starts: profile lab2, port 4 (/dev/ttyUSB0), settings <path>", once
    // the settings file is read and the port chosen.
    void started(const std::string& version) const;
    // "quorinmet-cli exits with code 0".
    void exiting(int code);

    // While it exists, the log tells what the session tells (the link's state changes, each
    // run's start and end) and, at the trace level, the link's lines; its end tells the
    // outcome of a safe stop still unlogged. Made right after the session, it ends first.
    class Following {
    public:
        Following(ProgramLog& log, Session& session);
        ~Following();
        Following(const Following&) = delete;
        Following& operator=(const Following&) = delete;

    private:
        ProgramLog& Log;
        Session& Followed;
        int SessionSubscription = 0;
        int LineSubscription = 0;
    };

private:
    void take(const SessionEvent& event);
    void logPlan(const PlanChanged& plan) const;
    // Tells a safe stop that has ended since the last look.
    void logSafeStop();

    std::string Program;
    std::string Problem;
    bool Open = false;
    bool LinkLogged = false;
    LinkState LoggedState = LinkState::Closed;
    std::string LoggedReason;
    std::optional<BrokerChanged> LoggedBroker;  // the broker's state and reason last logged
    bool StopFollowed = false;
};
