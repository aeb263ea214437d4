// runs: the run catalogue from the command line: list, show, export, rescan, tag and note.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "cli/ExitCodes.h"
#include "cli/RunsOptions.h"
#include "figures/HeaterFigures.h"

// Adds "runs" and its subcommands; the callback of each sets the action and calls chosen.
void addRunsCommand(CLI::App& app, RunsOptions& options, bool& json,
                    const std::function<void()>& chosen);

// Carries out the action on the catalogue and prints what it found (with json one object).
// A catalogue that cannot be opened, a file that cannot be written: a file error; an unknown
// id or a condition that does not parse: bad arguments.
ExitCode runRunsCommand(RunsOptions options, const FigureOptions& figures, bool json);
