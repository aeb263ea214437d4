// A run's catalogue row as its files tell it, and a folder of result files read into the
// catalogue: how a catalogue is rebuilt, or a lab's older files are taken in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "figures/HeaterFigures.h"

// The row of the result file at path: its run (told by its columns), its samples, its end (the
// file's modification time), its snapshot and figures files beside it when they stand there,
// and the figures from the figures file, or recomputed from the result file where there is
// none. What only the running program knew (the start, the outcome, the plan) stays empty.
// None, with problem set, for a file that is no result file.
std::optional<CatalogueRun> runOfResultFile(const std::string& path, const FigureOptions& options,
                                            std::string& problem);

struct Rescan {
    size_t Found = 0;                   // result files (.dat) in the folder
    size_t Added = 0;                   // rows new to the catalogue
    size_t Known = 0;                   // already catalogued, left as they were
    std::vector<std::string> Problems;  // a sentence per file that is no result file
    bool Stopped = false;               // keepGoing said no before every file was looked at
};

// Told before each file of a rescan: how many of how many were looked at; false stops the
// rescan, which keeps the rows read so far.
using RescanProgress = std::function<bool(size_t done, size_t total)>;

// Reads every result file of the folder (not its subfolders) not yet in the catalogue into it,
// in transactions of some hundred rows. Throws SqliteError when the catalogue refuses a write.
Rescan rescanFolder(Catalogue& catalogue, const std::string& folder, const FigureOptions& options,
                    const RescanProgress& keepGoing = {});
