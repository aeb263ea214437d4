// What quorinmet-cli was asked to do, read from its command line with CLI11.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/RunsOptions.h"
#include "figures/HeaterFigures.h"
#include "fleet/FleetSettings.h"
#include "platform/Log.h"

enum class CliCommand {
    Ambient,
    CurrentVoltage,
    Transient,
    Get,
    Set,
    Monitor,
    Recover,
    Figures,
    Plan,
    Runs,
    Fleet
};

struct CliOptions {
    CliCommand Command = CliCommand::Monitor;
    // The port: its number (0: the settings file's), or a device path given instead.
    int32_t PortNo = 0;
    std::string Device;
    // Data set file loaded over the table before the command; empty: none.
    std::string DataSet;
    // Folder the result files go to; empty: the working folder.
    std::string OutDir;
    bool Json = false;
    // figures: write the figures file beside each result file.
    bool WriteFiguresFiles = false;
    // cv and figures: what the operator chose about the figures (the working temperature).
    FigureOptions Figures;
    // get: variable names; set: NAME=VALUE assignments; figures: result files; plan: its file.
    std::vector<std::string> Arguments;
    // monitor: only the lines naming this variable; the wall-clock time in front of each line.
    std::string Filter;
    bool WallClock = false;
    // The heater's identifier: a measurement's (--heater, for the run catalogue), or a plan's
    // instead of the plan file's (--dut). plan: go on with an unfinished run.
    std::string Heater;
    bool Resume = false;
    // What the log takes, and the instrument's profile (empty: none).
    platform::LogLevel LogLevel = platform::LogLevel::Info;
    std::string Profile;
    // ambient, cv, transient: the operator, for the run catalogue.
    std::string Operator;
    // runs: the catalogue's action and its filter.
    RunsOptions Runs;
    // The fleet's broker (--broker and the options beside it) over the settings file's; fleet:
    // the broker watched.
    FleetSettings Fleet;
    bool FleetGiven = false;  // --broker was given
};

// The result of reading the command line: go on with the options, or exit with the code (after
// help, the version or the failure, already told).
struct CliParse {
    bool Run = false;
    int ExitCode = 0;
};

CliParse parseCliOptions(int argc, char** argv, CliOptions& options);

// The measurements that write result files into the output folder (ambient writes none).
bool writesResultFiles(CliCommand command);
