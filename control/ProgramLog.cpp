// The program's log: opened in the state folder and fed by the core's announcements.
#include "control/ProgramLog.h"

#include "control/Controller.h"
#include "control/RunOutcome.h"
#include "control/SafeStop.h"
#include "control/TrafficLog.h"
#include "link/LinkLines.h"
#include "link/PortPath.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"
#include "platform/Profile.h"
#include "process/RunEvents.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"

using platform::LogLevel;
using platform::writeLog;

namespace {

// How often the link's state is looked at, ms: as often as the status bar shows it.
constexpr uint32_t kLookInterval = 250;

ProgramLog* Active = nullptr;

void logLine(const LinkLine& line) {
    TrafficEntry entry;
    entry.Direction = line.Direction;
    entry.MonotonicUs = line.MonotonicUs;
    entry.Text = std::string(line.Text);
    entry.Cut = line.Cut;
    writeLog(LogLevel::Trace, formatTrafficLine(entry, Controller.PortOpenedUs, false));
}

void logRunEvent(const RunEvent& event) {
    if (event.Type == RunEventType::Started)
        writeLog(LogLevel::Info, std::string("run ") + runCommandName(event.Run) + " started");
}

void logOutcome(const RunOutcome& outcome) {
    writeLog(LogLevel::Info, outcome.Text);
}

}  // namespace

ProgramLog::ProgramLog(const std::string& program, LogLevel level) : Program(program) {
    if (level == LogLevel::Off)
        return;
    std::string problem;
    const std::string folder = platform::stateFolder(problem);
    if (problem.empty())
        problem = platform::startLog(level, folder + program + ".log", program);
    if (!problem.empty()) {
        Problem = "no log file, going on without it: " + problem;
        return;
    }
    Active = this;
    RunSubscription = RunEvents.Add(logRunEvent);
    OutcomeSubscription = RunOutcomes.Add(logOutcome);
    // Nobody watches the link's lines below the trace level, so they are never formatted.
    if (platform::logs(LogLevel::Trace))
        LineSubscription = LinkLines.Add(logLine);
}

ProgramLog::~ProgramLog() {
    if (Active != this)
        return;
    Active = nullptr;
    RunEvents.Remove(RunSubscription);
    RunOutcomes.Remove(OutcomeSubscription);
    LinkLines.Remove(LineSubscription);
    platform::stopLog();
}

void ProgramLog::started(const std::string& version) const {
    if (!platform::logs(LogLevel::Info))
        return;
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
    // A safe stop given up on at the exit is told before the exit.
    logSafeStop();
    writeLog(LogLevel::Info, Program + " exits with code " + std::to_string(code));
}

void ProgramLog::logSafeStop() {
    if (StopFollowed && !SafeStop.Following)
        writeLog(SafeStop.Confirmed ? LogLevel::Info : LogLevel::Warning,
                 SafeStop.Confirmed ? "safe stop confirmed by the instrument"
                                    : "safe stop not confirmed: " + SafeStop.Failure);
    StopFollowed = SafeStop.Following;
}

void ProgramLog::afterTick(uint32_t nowMs) {
    logSafeStop();
    if (HealthSeen && nowMs - LookedAtMs < kLookInterval)
        return;
    LookedAtMs = nowMs;
    Health.sample(nowMs);
    if (HealthSeen && Health.State == LoggedState && Health.DownText == LoggedDownText)
        return;
    HealthSeen = true;
    LoggedState = Health.State;
    LoggedDownText = Health.DownText;
    std::string text = std::string("link ") + linkStateName(Health.State);
    if (!Health.DownText.empty())
        text += ": " + Health.DownText;
    writeLog(LogLevel::Info, text);
}

void logAfterTick(uint32_t nowMs) {
    if (Active != nullptr)
        Active->afterTick(nowMs);
}
