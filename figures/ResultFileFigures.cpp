// A result file's figures: the file read back, its run told by its columns, its snapshot's
// constants.
#include "figures/ResultFileFigures.h"

#include <string>

#include "process/DataFile.h"
#include "store/DataSetFile.h"

ResultFileFigures figuresOfResultTable(const std::string& path, const ResultTable& table,
                                       const FigureOptions& options) {
    ResultFileFigures result;
    if (options.MostRows && table.rows() > *options.MostRows) {
        result.Problem = "No heater figures: the file holds " + std::to_string(table.rows()) +
                         " samples, more than the " + std::to_string(*options.MostRows) +
                         " fitted here.";
        return result;
    }
    const std::optional<RunKind> run = runOfTable(table);
    if (!run) {
        result.Problem = path +
                         ": neither a record file (no ISet column) nor a transient file "
                         "(no Time column)";
        return result;
    }
    const std::string snapshot = snapshotFileFor(path);
    const HeaterConstants constants{dataSetValue(snapshot, "RAmb"), dataSetValue(snapshot, "Alpha"),
                                    dataSetValue(snapshot, "TempAmb"),
                                    dataSetValue(snapshot, "ISetMin")};
    result.Figures = runFigures(*run, table, constants, options);
    return result;
}

ResultFileFigures figuresOfResultFile(const std::string& path, const FigureOptions& options) {
    const ResultFileRead read = readResultFile(path);
    if (read.Table.rows() == 0)
        return {std::nullopt, read.Problem};
    ResultFileFigures result = figuresOfResultTable(path, read.Table, options);
    // A file not read whole has its figures from the valid rows, and the reader's message.
    if (result.Figures)
        result.Problem = read.Problem;
    return result;
}
