// The program's log: opened in the state folder and fed by the core's announcements.
#include "control/ProgramLog.h"

#include "control/BrokerText.h"
#include "control/Controller.h"
#include "control/PlanRunner.h"
#include "control/RunOutcome.h"
#include "control/SafeStop.h"
#include "control/Session.h"
#include "control/TrafficLog.h"
#include "link/LinkLines.h"
#include "link/PortPath.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"
#include "platform/Profile.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"

using platform::LogLevel;
using platform::writeLog;

namespace {

// Following registers this with LinkLines only at the trace level, so the copy and the formatting
// cost nothing at lower levels.
void logLine(const LinkLine& line) {
    TrafficEntry entry;
    entry.Direction = line.Direction;
    entry.MonotonicUs = line.MonotonicUs;
    entry.Text = std::string(line.Text);
    entry.Cut = line.Cut;
    writeLog(LogLevel::Trace, formatTrafficLine(entry, Controller.PortOpenedUs, false));
}

}  // namespace

// Off returns before the state folder is asked for, leaving Problem empty: a log that was not
// wanted is no failure to report.
ProgramLog::ProgramLog(const std::string& program, LogLevel level) : Program(program) {
    if (level == LogLevel::Off)
        return;
    std::string problem;
    const std::string folder = platform::stateFolder(problem);
    // The log is started only when the folder was found, and its result lands in the same string,
    // so the one check below covers both failures.
    if (problem.empty())
        problem = platform::startLog(level, folder + program + ".log", program);
    if (!problem.empty()) {
        Problem = "no log file, going on without it: " + problem;
        return;
    }
    // Set only after both steps succeeded. The destructor and Following test it, so a log that
    // never started is neither fed nor stopped.
    Open = true;
}

ProgramLog::~ProgramLog() {
    if (Open)
        platform::stopLog();
}

ProgramLog::Following::Following(ProgramLog& log, Session& session) : Log(log), Followed(session) {
    if (!Log.Open)
        return;
    // The callback holds this object's address and reaches the log through it, so the ProgramLog
    // must outlive the Following, which is not copyable.
    SessionSubscription =
        Followed.subscribe([this](const SessionEvent& event) { Log.take(event); });
    // Nobody watches the link's lines below the trace level, so they are never formatted.
    if (platform::logs(LogLevel::Trace))
        LineSubscription = LinkLines.Add(logLine);
}

ProgramLog::Following::~Following() {
    if (!Log.Open)
        return;
    // take() looks at the safe stop only when an event arrives. A stop that finished after the
    // last event is told here.
    Log.logSafeStop();
    Followed.unsubscribe(SessionSubscription);
    LinkLines.Remove(LineSubscription);
}

// Each event, whatever its type, first has the safe stop checked, so a finished stop is logged
// ahead of the event that revealed it. Types without a branch below, such as SampleRecorded, add
// no line of their own.
void ProgramLog::take(const SessionEvent& event) {
    logSafeStop();
    if (const auto* link = std::get_if<LinkChanged>(&event)) {
        // LinkLogged lets the first event through even when it equals the initial values, Closed
        // with no reason. Later, the same state with a different reason is still logged.
        if (LinkLogged && link->State == LoggedState && link->Reason == LoggedReason)
            return;
        LinkLogged = true;
        LoggedState = link->State;
        LoggedReason = link->Reason;
        std::string text = std::string("link ") + linkStateName(link->State);
        if (!link->Reason.empty())
            text += ": " + link->Reason;
        writeLog(LogLevel::Info, text);
    } else if (const auto* started = std::get_if<RunStarted>(&event)) {
        writeLog(LogLevel::Info, std::string("run ") + runCommandName(started->Run) + " started");
    } else if (const auto* ended = std::get_if<RunEnded>(&event)) {
        // RunRecorder built this text with runOutcomeText, so the log carries the operator's
        // wording.
        writeLog(LogLevel::Info, ended->Outcome.Text);
    } else if (const auto* plan = std::get_if<PlanChanged>(&event)) {
        logPlan(*plan);
    } else if (const auto* broker = std::get_if<BrokerChanged>(&event)) {
        // A growing count of dropped messages alone is not logged again.
        if (LoggedBroker && LoggedBroker->State == broker->State &&
            LoggedBroker->Reason == broker->Reason)
            return;
        LoggedBroker = *broker;
        writeLog(broker->State == BrokerState::Connected ? LogLevel::Info : LogLevel::Warning,
                 "fleet broker: " + brokerText(*broker));
    }
}

// A change other than Started or Ended writes nothing.
void ProgramLog::logPlan(const PlanChanged& plan) const {
    const std::string named = "plan " + plan.Plan;
    if (plan.Change == PlanChange::Started)
        writeLog(LogLevel::Info,
                 named + " started for heater " + plan.Heater + ", results in " + plan.Folder);
    else if (plan.Change == PlanChange::Ended)
        writeLog(LogLevel::Info, named + " " + planEndName(plan.End) +
                                     (plan.Reason.empty() ? "" : ": " + plan.Reason));
}

void ProgramLog::started(const std::string& version) const {
    if (!platform::logs(LogLevel::Info))
        return;
    // IniFile may be null, in which case the line says "settings none".
    const std::string settingsPath =
        QuorinMetVars.IniFile ? platform::fullPath(QuorinMetVars.IniFile->Path) : "none";
    const std::string profile =
        platform::ProfileName.empty() ? "no profile" : "profile " + platform::ProfileName;
    // The command line's --device or --port stands in for the settings file's port.
    const std::string port = PortDeviceOverride.empty()
                                 ? "port " + std::to_string(Settings.ComPortNo) + " (" +
                                       portDevicePath(Settings.ComPortNo) + ")"
                                 : "device " + PortDeviceOverride;
    writeLog(LogLevel::Info, Program + " " + version + " starts: " + profile + ", " + port +
                                 ", settings " + settingsPath);
}

void ProgramLog::exiting(int code) {
    if (!platform::logs(LogLevel::Info))
        return;
    writeLog(LogLevel::Info, Program + " exits with code " + std::to_string(code));
}

// Works on the change between two calls: StopFollowed holds what Following was at the previous
// one. If that was true and Following is now false, the stop has ended and its outcome is written,
// as a warning when unconfirmed. A call must therefore fall while the stop is followed for its end
// to be noticed.
void ProgramLog::logSafeStop() {
    if (StopFollowed && !SafeStop.Following)
        writeLog(SafeStop.Confirmed ? LogLevel::Info : LogLevel::Warning,
                 SafeStop.Confirmed ? "safe stop confirmed by the instrument"
                                    : "safe stop not confirmed: " + SafeStop.Failure);
    // Updated after the test, so the next call finds both false and the outcome is logged once.
    StopFollowed = SafeStop.Following;
}
