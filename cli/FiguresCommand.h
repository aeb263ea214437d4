// figures: the heater figures of result files written before.
#pragma once

#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "figures/RunFigures.h"

// Computes each file's figures from the file (and its snapshot beside it) and prints them: the
// file's full path and one line per figure, or with json one object {"results": [{"file",
// "run", "problem", "figures", "figures_file"}, ...], "exit"}. With write, each file's figures
// also go into the figures file beside it (writeFiguresFile), whose path is printed. A file that
// gives no figures (unreadable, no sample, no result file) or whose figures file could not be
// written is told and makes the exit code a file error.
ExitCode showFigures(const std::vector<std::string>& files, const FigureOptions& options, bool json,
                     bool write);
