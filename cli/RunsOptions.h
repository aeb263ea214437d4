// What quorinmet-cli runs was asked to do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/RunQuery.h"

enum class RunsAction { List, Show, Export, Rescan, Tag, Note };

struct RunsOptions {
    RunsAction Action = RunsAction::List;
    // The catalogue's file; empty: catalogueFile().
    std::string CatalogueFile;
    // show, tag, note: the run's id; tag: the tag; note: the text; export: the CSV file ("-":
    // stdout); rescan: the folder.
    int64_t Id = 0;
    std::string Argument;
    // list and export: the filter as given, the figure conditions still as text.
    RunQuery Query;
    std::vector<std::string> Where;
    bool Ascending = false;
    int64_t Limit = 0;  // 0: every row
    int64_t Offset = 0;
};
