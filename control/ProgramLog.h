// What the program tells its log: its start and exit, the link's state changes with their
// reasons, each run's start and told end, the safe stop's outcome and, at the trace level,
// every line of the link in the traffic monitor's text form.
#pragma once

#include <cstdint>
#include <string>

#include "control/LinkHealth.h"
#include "platform/Log.h"

// While it exists the program logs (one per front end's main). The files written and refused
// are logged where they are saved (platform/IniFile.h) and in the runs' told ends.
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

    // A look at the link and the safe stop, a few times a second of the tick count.
    void afterTick(uint32_t nowMs);

private:
    // Tells a safe stop that has ended since the last look.
    void logSafeStop();

    std::string Program;
    std::string Problem;
    LinkHealth Health;
    bool HealthSeen = false;
    LinkState LoggedState = LinkState::Closed;
    std::string LoggedDownText;
    uint32_t LookedAtMs = 0;
    bool StopFollowed = false;
    int RunSubscription = 0;
    int OutcomeSubscription = 0;
    int LineSubscription = 0;
};

// Called by every tick: the program's log, when there is one, looks at the link and the safe
// stop. Without a log it costs one test.
void logAfterTick(uint32_t nowMs);
