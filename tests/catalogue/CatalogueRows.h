// Catalogue rows for the tests: a run of each kind with figures, made up in a line.
#pragma once

#include <string>

#include "catalogue/CatalogueRun.h"

inline CatalogueRun catalogueRow(const std::string& kind, const std::string& ended,
                                 const std::string& resultFile, double thermalResistance,
                                 const std::string& heater = {}) {
    CatalogueRun run;
    run.Kind = kind;
    run.Started = ended;
    run.Ended = ended;
    run.Outcome = "completed";
    run.Samples = 5;
    run.ResultFile = resultFile;
    run.Context.Heater = heater;
    run.Figures[0] = thermalResistance;  // thermal_resistance
    return run;
}
