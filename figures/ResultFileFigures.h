// The figures of a result file already written, recomputed from the file.
#pragma once

#include <optional>
#include <string>

#include "figures/RunFigures.h"

struct ResultFileFigures {
    // None when the file could not be read, held no sample or is no record or transient file.
    std::optional<HeaterFigures> Figures;
    // The reader's message for a file not read whole (the figures then come from the valid
    // rows), or why there are no figures; empty when all went well.
    std::string Problem;
};

// The figures of a result file's table already read: its run told by its columns, the constants
// it does not hold (RAmb, Alpha, TempAmb) from the run's snapshot beside the file; none, and why,
// for a table of more rows than the options allow.
ResultFileFigures figuresOfResultTable(const std::string& path, const ResultTable& table,
                                       const FigureOptions& options);

// Reads the result file (process/ResultFileReader.h) and computes its figures; the constants a
// transient file does not hold (RAmb, Alpha, TempAmb) come from the run's snapshot beside it.
ResultFileFigures figuresOfResultFile(const std::string& path, const FigureOptions& options);
