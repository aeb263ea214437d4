// A result file's figures: the file read back, its run told by its columns, its snapshot's
// constants.
#include "figures/ResultFileFigures.h"

#include "process/DataFile.h"
#include "store/DataSetFile.h"

ResultFileFigures figuresOfResultFile(const std::string& path, const FigureOptions& options) {
    ResultFileFigures result;
    const ResultFileRead read = readResultFile(path);
    result.Problem = read.Problem;
    if (read.Table.rows() == 0)
        return result;
    const std::optional<RunKind> run = runOfTable(read.Table);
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
    result.Figures = runFigures(*run, read.Table, constants, options);
    return result;
}
