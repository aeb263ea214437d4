// The figures as JSON: in the figures file beside a result file and in the command line's summary.
#pragma once

#include <string>

#include "figures/HeaterFigures.h"

// The figures as one JSON object keyed by each figure's key: {"ThermalResistance": {"title":
// "thermal resistance", "value": 0.04, "uncertainty": 2e-05, "unit": "K/mW", "points": 12,
// "note": ""}, ...}; a missing figure has "value": null and its "reason".
std::string figuresObjectText(const HeaterFigures& figures);

// The figures file's content: the program and its version, the result file's name, the run
// ("cv", "transient"), the fitted model and the figures.
std::string figuresFileText(const HeaterFigures& figures, const std::string& resultFile,
                            const std::string& runName);

// Writes the figures file beside the result file (figuresFileFor), replacing it atomically, and
// only where a file beside a result file may be written (mayWriteBesideResult). Its full path,
// or empty with problem set to the sentence for the operator.
std::string writeFiguresFile(const HeaterFigures& figures, const std::string& resultFile,
                             const std::string& runName, std::string& problem);
