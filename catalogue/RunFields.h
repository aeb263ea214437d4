// A catalogue row as named columns of text, and the CSV of rows: one rule for every front end's
// listing and export.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/CatalogueRun.h"

// A figure as the listings and the CSV write it (9 significant digits, C locale); empty for none.
std::string figureText(const std::optional<double>& value);

// Every column of a row as name and text, in the order every listing shows them: id, kind,
// started, ended, outcome, detail, the files, samples, heater, operator, plan, step, tags,
// notes and the figures (numbers in the C locale, empty for none).
std::vector<std::pair<std::string, std::string>> runFields(const CatalogueRun& run);

// The runs as CSV: a header line of the column names, then a line per run; CR LF line ends.
std::string runsCsv(const std::vector<CatalogueRun>& runs);
