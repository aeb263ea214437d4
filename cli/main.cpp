// quorinmet-cli: measurements and variables from the command line, on the window's controller,
// settings and data set files, without a display.
#include "cli/CliOptions.h"
#include "cli/Cycle.h"
#include "cli/FiguresCommand.h"
#include "cli/FleetCommand.h"
#include "cli/MonitorCommand.h"
#include "cli/Output.h"
#include "cli/PlanCommand.h"
#include "cli/RecoverCommand.h"
#include "cli/RunCommand.h"
#include "cli/RunsCommand.h"
#include "cli/Session.h"
#include "cli/VariableCommands.h"
#include "control/CatalogueFollowing.h"
#include "control/Commands.h"
#include "control/Controller.h"
#include "control/ProgramLog.h"
#include "control/SafeStop.h"
#include "control/Session.h"
#include "fleet/FleetPublishing.h"
#include "platform/FileSizeSignal.h"
#include "platform/Profile.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"

#include <exception>
#include <memory>

namespace {

ExitCode runCommand(Session& session, const CliOptions& options) {
    if (options.Command == CliCommand::Recover) {
        if (!options.OutDir.empty()) {
            if (const ExitCode entered = enterOutputFolder(options.OutDir); entered != kExitDone)
                return entered;
        }
        const ExitCode code = recoverJournals(options.Json);
        // The record index moved on with every file made.
        Commands.Close();
        return code;
    }
    std::vector<CQuorinMetDataItem*> variables;
    std::vector<Assignment> assignments;
    std::string planBytes;
    ExitCode code = kExitDone;
    if (options.Command == CliCommand::Get)
        code = findVariables(options.Arguments, variables);
    else if (options.Command == CliCommand::Set)
        code = readAssignments(options.Arguments, assignments);
    else if (options.Command == CliCommand::Plan)
        code = readPlanFile(options, planBytes);
    if (code != kExitDone)
        return code;

    code = startSession(session, options, options.Command != CliCommand::Monitor);
    if (code != kExitDone)
        return code;
    switch (options.Command) {
        case CliCommand::Get:
            code = getVariables(variables, options.Json);
            break;
        case CliCommand::Set:
            code = setVariables(assignments, options.Json);
            break;
        case CliCommand::Plan:
            code = runPlan(session, options, planBytes);
            break;
        case CliCommand::Monitor:
            code = monitorTraffic(session, options.Filter, options.WallClock, options.Json);
            break;
        default:
            code = runMeasurement(session, options);
            break;
    }
    endSession();
    return code;
}

// What escaped a command: told as a file error, the heater first taken to its safe set point
// when the port is open (a run's current is not left on).
ExitCode endAfter(const char* what) {
    if (Controller.Port && Controller.OpenPortNo > 0) {
        try {
            stopSafelyBeforeExit(RunEnd::Stopped, what, true);
        } catch (...) {
            reportError("the heater's safe stop failed as well");
        }
    }
    return reportFailure(what, kExitFileError);
}

// The station's publisher when a broker is configured: the command line's, else the settings
// file's [Fleet] section. get and set are over too soon to be a station's news: a script that
// calls them in a loop would flap its station online and offline.
std::unique_ptr<FleetPublishing> publishToFleet(Session& session, const CliOptions& options) {
    if (options.Command == CliCommand::Get || options.Command == CliCommand::Set)
        return {};
    FleetSettings fleet = options.Fleet;
    if (!options.FleetGiven && QuorinMetVars.IniFile) {
        fleet = readFleetSettings(*QuorinMetVars.IniFile);
        if (!options.Fleet.Station.empty())
            fleet.Station = options.Fleet.Station;
    }
    // --port opens another port without changing the settings: the default station name takes
    // the port in use, so that stations on one computer do not share a name.
    const int32_t portNo = options.PortNo > 0 ? options.PortNo : Settings.ComPortNo;
    return publishToFleet(session, fleet, portNo, QUORINMET_VERSION);
}

ExitCode runLogged(CliOptions& options, ProgramLog& log) {
    // The records start afresh with the session, before the settings file is read into them.
    Session session;
    const ProgramLog::Following following(log, session);
    CatalogueFollowing catalogue(session, catalogueFile(), reportError, options.Figures);
    catalogue.setRunContext({options.Heater, options.Operator, {}, {}});
    if (const ExitCode opened = openSharedSettings(); opened != kExitDone)
        return opened;
    if (const ExitCode chosen = chooseProfileResults(options); chosen != kExitDone)
        return chosen;
    choosePort(options);
    const std::unique_ptr<FleetPublishing> fleet = publishToFleet(session, options);
    log.started(QUORINMET_VERSION);
    session.figureOptions() = options.Figures;
    try {
        return runCommand(session, options);
    } catch (const std::exception& error) {
        return endAfter(error.what());
    }
}

ExitCode runParsed(CliOptions& options) {
    setJsonOutput(options.Json);
    installInterruptHandlers();
    platform::ignoreFileSizeSignal();
    // Figures of files written before need neither the settings nor the instrument.
    if (options.Command == CliCommand::Figures)
        return showFigures(options.Arguments, options.Figures, options.Json,
                           options.WriteFiguresFiles);
    // Every folder the program names is the profile's from here on.
    platform::ProfileName = options.Profile;
    if (options.Command == CliCommand::Runs)
        return runRunsCommand(options.Runs, options.Figures, options.Json);
    if (options.Command == CliCommand::Fleet)
        return watchFleet(options.Fleet, options.Json);
    ProgramLog log("quorinmet-cli", options.LogLevel);
    if (!log.problem().empty())
        reportError(log.problem());
    const ExitCode code = runLogged(options, log);
    log.exiting(code);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    guardStandardStreams();
    ExitCode code = kExitDone;
    try {
        CliOptions options;
        const CliParse parse = parseCliOptions(argc, argv, options);
        code = parse.Run ? runParsed(options) : static_cast<ExitCode>(parse.ExitCode);
    } catch (const std::exception& error) {
        code = endAfter(error.what());
    } catch (...) {
        code = endAfter("an unknown error");
    }
    // What was printed and did not get out is lost output: a file error, unless the command
    // failed already.
    const std::string lost = flushOutput();
    if (lost.empty())
        return code;
    reportError(lost);
    return code == kExitDone ? kExitFileError : code;
}
