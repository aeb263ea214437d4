// The subcommands and options of quorinmet-cli.
#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <cstring>

#include "cli/ExitCodes.h"
#include "cli/Output.h"
#include "cli/RunsCommand.h"
#include "platform/Profile.h"

namespace {

// The Config page's port numbers, COM1 to COM255 as the instrument's own system counts them.
constexpr int32_t kLastPortNo = 255;

// An empty path would leave the port to the settings file, a device the caller did not name.
const CLI::Validator kDevicePath(
    [](const std::string& path) { return path.empty() ? std::string("names no device") : ""; },
    "PATH");

const CLI::Validator kLogLevelWord(platform::logLevelProblem, "LEVEL");
const CLI::Validator kProfileName(
    [](const std::string& name) { return platform::profileNameProblem(name); }, "NAME");

const CLI::Validator kBrokerAddress(
    [](const std::string& text) {
        FleetSettings scratch;
        return parseBrokerAddress(text, scratch);
    },
    "HOST[:PORT]");

// The broker, its TLS files and the login: the fleet's watcher's, and a station's instead of the
// settings file's [Fleet] section.
CLI::Option* addBrokerOptions(CLI::App& command, CliOptions& options) {
    CLI::Option* broker =
        command
            .add_option_function<std::string>(
                "--broker",
                [&options](const std::string& text) {
                    parseBrokerAddress(text, options.Fleet);
                    options.FleetGiven = true;
                },
                "the fleet's MQTT broker (default port 1883, 8883 with --ca-file)")
            ->check(kBrokerAddress);
    command.add_option("--ca-file", options.Fleet.CaFile,
                       "PEM certificates that sign the broker's: TLS is used");
    command.add_option("--cert-file", options.Fleet.CertFile, "this client's PEM certificate");
    command.add_option("--key-file", options.Fleet.KeyFile, "its private key");
    command.add_option("--user", options.Fleet.User, "the broker's login name");
    command.add_option("--password-file", options.Fleet.PasswordFile,
                       "a file whose first line is the password");
    return broker;
}

// The broker a station publishes to: the commands that run for a while.
void addStationOptions(CLI::App& command, CliOptions& options) {
    addBrokerOptions(command, options);
    command.add_option("--station", options.Fleet.Station,
                       "the station's name on the broker (default: host name and port number)");
}

// The options that choose the link and the table, shared by every subcommand.
void addLinkOptions(CLI::App& command, CliOptions& options) {
    CLI::Option* port = command.add_option("--port", options.PortNo,
                                           "port number N (default: the settings file's)");
    port->check(CLI::Range(int32_t{1}, kLastPortNo));
    command.add_option("--device", options.Device, "the serial device PATH instead of a number")
        ->check(kDevicePath)
        ->excludes(port);
    command.add_option("--dataset", options.DataSet, "load this data set file (.dsf) first");
}

// The heater temperature whose power a C-V run's figures tell.
void addWorkingTemperature(CLI::App& command, CliOptions& options) {
    command
        .add_option("--working-temperature", options.Figures.WorkingTemperatureC,
                    "the power is told for this heater temperature in degrees C (default 300)")
        ->check(CLI::Range(-273.0, 10000.0));
}

CLI::App* addMeasurement(CLI::App& app, const char* name, const char* description,
                         CliCommand command, CliOptions& options) {
    CLI::App* run = app.add_subcommand(name, description);
    addLinkOptions(*run, options);
    // A folder that is missing or cannot be written is a file error, told when it is entered.
    run->add_option("--out", options.OutDir, "folder the result files go to (default: here)");
    run->add_flag("--json", options.Json, "print a JSON summary on stdout");
    run->add_option("--heater", options.Heater, "the heater's identifier, for the run catalogue");
    run->add_option("--operator", options.Operator, "who runs it, for the run catalogue");
    addStationOptions(*run, options);
    run->callback([&options, command] { options.Command = command; });
    return run;
}

}  // namespace

CliParse parseCliOptions(int argc, char** argv, CliOptions& options) {
    CLI::App app{
        "Runs QuorinMet measurements and reads or writes the instrument's variables "
        "without a window.",
        "quorinmet-cli"};
    app.set_version_flag("--version", "quorinmet-cli " QUORINMET_VERSION);
    app.require_subcommand(1);
    // The program's own options are taken after the subcommand as well.
    app.fallthrough();
    std::string logLevel = "info";
    app.add_option("--log-level", logLevel,
                   "what the log file takes: off, error, warning, info (default), debug or "
                   "trace (every line of the link)")
        ->check(kLogLevelWord);
    app.add_option("--profile", options.Profile,
                   "the instrument's profile: its own settings file, ports/ and results folder")
        ->check(kProfileName);
    app.footer(
        "Exit codes: 0 done, 2 bad arguments, 3 port cannot be opened, 4 instrument silent,\n"
        "5 over-current trip, 6 file error, 7 a plan step failed, 8 the broker cannot be reached, "
        "130 interrupted\n"
        "(Ctrl-C, SIGTERM, SIGHUP or SIGQUIT); a lost link during a run: 3.");

    addMeasurement(app, "ambient", "measure the ambient resistance RAmb", CliCommand::Ambient,
                   options);
    CLI::App* cv = addMeasurement(app, "cv", "record the current-voltage characteristic",
                                  CliCommand::CurrentVoltage, options);
    addWorkingTemperature(*cv, options);
    addMeasurement(app, "transient", "record the transient response to a current step",
                   CliCommand::Transient, options);

    CLI::App* plan =
        addMeasurement(app, "plan", "run a test plan file unattended", CliCommand::Plan, options);
    plan->add_option("FILE", options.Arguments, "the plan file (JSON, see docs/plan-format.md)")
        ->required()
        ->expected(1);
    plan->add_option("--dut", options.Heater, "the heater's identifier instead of the plan's");
    plan->add_flag("--resume", options.Resume,
                   "go on with the newest unfinished run of this plan in the output folder");

    CLI::App* get = app.add_subcommand("get", "print variables once the instrument has answered");
    addLinkOptions(*get, options);
    get->add_flag("--json", options.Json, "print the values as one JSON object");
    get->add_option("NAME", options.Arguments, "variable names")->required();
    get->callback([&options] { options.Command = CliCommand::Get; });

    CLI::App* set = app.add_subcommand("set", "write variables to the instrument");
    addLinkOptions(*set, options);
    set->add_flag("--json", options.Json, "print the values written as one JSON object");
    set->add_option("NAME=VALUE", options.Arguments, "values in the units of the table")
        ->required();
    set->callback([&options] { options.Command = CliCommand::Set; });

    CLI::App* monitor = app.add_subcommand("monitor", "print the link's lines until interrupted");
    addLinkOptions(*monitor, options);
    monitor->add_option("--filter", options.Filter, "only lines that name this variable");
    monitor->add_flag("--wall-clock", options.WallClock, "the time of day before each line");
    monitor->add_flag("--json", options.Json,
                      "each line as a JSON object, and one with \"exit\" at the end");
    addStationOptions(*monitor, options);
    monitor->callback([&options] { options.Command = CliCommand::Monitor; });

    CLI::App* recover = app.add_subcommand(
        "recover", "make result files of the run journals left behind by a killed run");
    recover->add_option("--out", options.OutDir,
                        "folder of the journals and the result files (default: here)");
    recover->add_flag("--json", options.Json, "print a JSON summary on stdout");
    recover->callback([&options] { options.Command = CliCommand::Recover; });

    CLI::App* figures =
        app.add_subcommand("figures", "compute the heater figures of record and transient files");
    figures->add_option("FILE", options.Arguments, "result files (.dat)")->required();
    addWorkingTemperature(*figures, options);
    figures->add_flag("--json", options.Json, "print the figures as one JSON object");
    figures->add_flag("--write", options.WriteFiguresFiles,
                      "write the figures file (.json) beside each result file, as a run does; "
                      "only a figures file of ours is replaced");
    figures->callback([&options] { options.Command = CliCommand::Figures; });

    CLI::App* fleet = app.add_subcommand(
        "fleet", "show every station that publishes to the broker until interrupted");
    addBrokerOptions(*fleet, options)->required();
    fleet->add_flag("--json", options.Json,
                    "a JSON object per station's message, also on a terminal");
    fleet->callback([&options] { options.Command = CliCommand::Fleet; });

    addRunsCommand(app, options.Runs, options.Json,
                   [&options] { options.Command = CliCommand::Runs; });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and the version.
        if (error.get_exit_code() == 0)
            return {false, app.exit(error)};
        // A script that asked for JSON gets its object for a refused command line too.
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--json") == 0)
                setJsonOutput(true);
        return {false, reportFailure(error.what(), kExitBadArguments)};
    }
    options.LogLevel = *platform::logLevelNamed(logLevel);
    return {true, kExitDone};
}

bool writesResultFiles(CliCommand command) {
    return command == CliCommand::CurrentVoltage || command == CliCommand::Transient ||
           command == CliCommand::Plan;
}
