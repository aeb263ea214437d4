// The figures as JSON: in the figures file beside a result file and in the command line's summary.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "figures/HeaterFigures.h"

// The figures as one JSON object keyed by each figure's key: {"ThermalResistance": {"title":
// "thermal resistance", "value": 0.04, "uncertainty": 2e-05, "expanded_uncertainty": 4.5e-05,
// "coverage_factor": 2.23, "unit": "K/mW", "points": 12, "note": ""}, ...}: the standard
// uncertainty, and the expanded one that holds the true value in 95 % of runs with its factor
// (null where there is no uncertainty); a missing figure has "value": null and its "reason".
std::string figuresObjectText(const HeaterFigures& figures);

// The figures file's content: the program and its version, the result file's name, the run
// ("cv", "transient"), the fitted model and the figures.
std::string figuresFileText(const HeaterFigures& figures, const std::string& resultFile,
                            const std::string& runName);

// Writes the figures file beside the result file (figuresFileFor), replacing it atomically, and
// only where a file beside a result file may be written (mayWriteBesideResult) or where the
// figures file of this result file that the program wrote before stands; a folder, FIFO, link
// (also a loop of links) or anyone else's file stays. Its full path, or empty with problem set to
// the sentence for the operator ("/data/r.json exists as a FIFO: the figures were not saved ...").
std::string writeFiguresFile(const HeaterFigures& figures, const std::string& resultFile,
                             const std::string& runName, std::string& problem);

// What a figures file of this program holds when read back: the result file it belongs to and
// each figure's value by key (figures without a value left out).
struct FiguresFileRead {
    std::string ResultFile;
    std::map<std::string, double> Values;
};

// The figures file at path read back; none when it is no regular file of at most 1 MiB, not JSON,
// or not written by this program. Any shape of file is read without fault.
std::optional<FiguresFileRead> readFiguresFile(const std::string& path);
