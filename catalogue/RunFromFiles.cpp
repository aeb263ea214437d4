// Catalogue rows made from result files, their snapshots and their figures files.
#include "catalogue/RunFromFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "figures/FiguresFile.h"
#include "figures/ResultFileFigures.h"
#include "platform/ExecutablePath.h"
#include "platform/RegularFile.h"
#include "process/DataFile.h"
#include "process/ResultFileReader.h"

namespace {

// Rows of a rescan written in one transaction: few enough that another program's run waits
// briefly for the lock, many enough that the disk's syncs do not dominate.
constexpr size_t kRescanBatch = 500;

// The figure values of the figures file this program wrote beside the result file; none when
// there is none or it is not ours.
std::optional<std::array<std::optional<double>, kFigureColumns.size()>> figuresOfFile(
    const std::string& path) {
    const std::optional<FiguresFileRead> read = readFiguresFile(path);
    if (!read)
        return std::nullopt;
    // A key the file lacks stays none, yet the array is still returned: a readable figures file
    // without a wanted figure does not make runOfResultFile recompute it.
    std::array<std::optional<double>, kFigureColumns.size()> values;
    for (size_t i = 0; i < kFigureColumns.size(); ++i)
        if (const auto value = read->Values.find(kFigureColumns[i].Key);
            value != read->Values.end())
            values[i] = value->second;
    return values;
}

}  // namespace

// The columns of the table decide the kind; without a kind there is no row. Judge success by the
// returned value, not by problem.
std::optional<CatalogueRun> runOfResultFile(const std::string& path, const FigureOptions& options,
                                            std::string& problem) {
    const ResultFileRead read = readResultFile(path);
    const std::optional<RunKind> kind = runOfTable(read.Table);
    if (!kind) {
        problem = read.Problem.empty() ? path + " is no record or transient file" : read.Problem;
        return std::nullopt;
    }
    // A table that was recognised can still carry a reader's problem, so the text is passed on
    // along with the row.
    problem = read.Problem;
    CatalogueRun run;
    run.Kind = runKindName(*kind);
    run.Samples = static_cast<int64_t>(read.Table.rows());
    // The full path is the form rescanFolder compares with the known files, and the snapshot and
    // figures names are derived from it.
    run.ResultFile = platform::fullPath(path);
    struct stat info {};
    // When stat fails the end stays empty and the row is still made.
    if (stat(path.c_str(), &info) == 0)
        run.Ended = isoUtc(info.st_mtime);
    const std::string snapshot = snapshotFileFor(run.ResultFile);
    if (platform::fileExists(snapshot))
        run.SnapshotFile = snapshot;
    const std::string figuresFile = figuresFileFor(run.ResultFile);
    // The figures file goes first; only without a usable one are the figures computed from the
    // table already read, and FiguresFile then stays empty.
    if (const auto fromFile = figuresOfFile(figuresFile)) {
        run.FiguresFile = figuresFile;
        run.Figures = *fromFile;
    } else if (const ResultFileFigures computed = figuresOfResultTable(path, read.Table, options);
               computed.Figures) {
        run.Figures = figureValues(*computed.Figures);
    }
    return run;
}

// Lists and sorts the folder's files, skips those already known and writes the others in batches.
// Each batch is its own transaction, so when a later add throws, the earlier batches stay in the
// catalogue.
Rescan rescanFolder(Catalogue& catalogue, const std::string& folder, const FigureOptions& options,
                    const RescanProgress& keepGoing) {
    Rescan rescan;
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".dat" && entry.is_regular_file(error))
            files.push_back(platform::fullPath(entry.path().string()));
    // A directory is listed in no particular order; sorting makes the order of adding repeatable.
    std::sort(files.begin(), files.end());
    rescan.Found = files.size();
    const std::vector<std::string> known = catalogue.resultFiles();
    const std::unordered_set<std::string> knownSet(known.begin(), known.end());
    std::vector<CatalogueRun> batch;
    // keepKnown is true because another program may have added one of these files since the known
    // ones were read; its row must stay as it is.
    const auto flush = [&] {
        rescan.Added += catalogue.add(batch, true).size();
        batch.clear();
    };
    for (size_t done = 0; done < files.size(); ++done) {
        // done counts the files before this one, so it runs from 0 to one less than the total.
        if (keepGoing && !keepGoing(done, files.size())) {
            rescan.Stopped = true;
            break;
        }
        const std::string& file = files[done];
        // Checked before the file is read, so a repeated rescan does not parse known files again.
        if (knownSet.count(file) != 0) {
            ++rescan.Known;
            continue;
        }
        std::string problem;
        std::optional<CatalogueRun> run = runOfResultFile(file, options, problem);
        // An unusable file costs one sentence in Problems and the rescan goes on.
        if (!run) {
            rescan.Problems.push_back(problem);
            continue;
        }
        batch.push_back(std::move(*run));
        if (batch.size() == kRescanBatch)
            flush();
    }
    // Writes the remainder, also after a stop: 1200 new files go in as 500, 500 and 200.
    flush();
    return rescan;
}
