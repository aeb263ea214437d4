// A run catalogue at a lab's scale for the benchmarks, and the scratch folders they write in.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"

// A scratch folder removed when it goes.
struct ScratchFolder {
    ScratchFolder() {
        char pattern[] = "/tmp/quorinmet-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        Path = std::string(pattern) + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string Path;
};

inline constexpr int kLargeCatalogueRuns = 100'000;

// The file of a catalogue of kLargeCatalogueRuns runs over a year, 40 heaters, thermal
// resistances spread 0.01 to 0.06 K/mW and highest temperatures 20 to 420 °C; made once, in a
// scratch folder removed at the end of the program.
inline const std::string& largeCataloguePath() {
    static ScratchFolder folder;
    static const std::string path = [] {
        const char* const kinds[] = {"cv", "transient", "ambient"};
        const std::string file = folder.Path + "runs.sqlite";
        CatalogueOpening opening = Catalogue::open(file);
        if (!opening.Opened)
            throw std::runtime_error(opening.Problem);
        std::vector<CatalogueRun> rows;
        for (int i = 0; i < kLargeCatalogueRuns; ++i) {
            CatalogueRun run;
            run.Kind = kinds[i % 3];
            run.Ended = isoUtc(1767225600 + static_cast<int64_t>(i) * 315);
            run.Started = run.Ended;
            run.Outcome = i % 17 == 0 ? "stopped" : "completed";
            run.Samples = 5 + i % 96;
            run.ResultFile = "/lab/results/record_" + std::to_string(i) + ".dat";
            run.Context.Heater = "H-" + std::to_string(i % 40);
            run.Tags = i % 50 == 0 ? "reference" : "";
            run.Figures[0] = 0.01 + 0.05 * std::fmod(i * 0.6180339887, 1.0);
            run.Figures[3] = 20 + 400 * std::fmod(i * 0.4142135623, 1.0);
            rows.push_back(std::move(run));
            if (rows.size() == 5000) {
                opening.Opened->add(rows);
                rows.clear();
            }
        }
        opening.Opened->add(rows);
        return file;
    }();
    return path;
}
