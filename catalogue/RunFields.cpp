// A catalogue row's named columns and the CSV of rows.
#include "catalogue/RunFields.h"

#include <cmath>

#include "platform/CNumeric.h"
#include "platform/CsvField.h"

namespace {

// The text columns of a row, named as in the catalogue, in the order every output shows them.
struct TextColumn {
    const char* Name;
    std::string CatalogueRun::*Field;
};
// The order here is the order of the output columns in runFields, and so in the CSV.
const TextColumn kTextColumns[] = {
    {"kind", &CatalogueRun::Kind},
    {"started", &CatalogueRun::Started},
    {"ended", &CatalogueRun::Ended},
    {"outcome", &CatalogueRun::Outcome},
    {"detail", &CatalogueRun::Detail},
    {"result_file", &CatalogueRun::ResultFile},
    {"snapshot_file", &CatalogueRun::SnapshotFile},
    {"figures_file", &CatalogueRun::FiguresFile},
};
// Kept apart from TextColumn because these member pointers reach into RunContext, not
// CatalogueRun.
struct ContextColumn {
    const char* Name;
    std::string RunContext::*Field;
};
const ContextColumn kContextColumns[] = {
    {"heater", &RunContext::Heater},
    {"operator", &RunContext::Operator},
    {"plan", &RunContext::Plan},
    {"step", &RunContext::Step},
};

}  // namespace

// NaN and infinities come out empty like a missing value, so a reader of the column meets only
// numbers or nothing. For example 0.0312345678912 becomes "0.0312345679".
std::string figureText(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value))
        return {};
    char text[32];
    platform::formatC(text, sizeof text, "%.9g", *value);
    return text;
}

// Adds the same names in the same order for every run, whatever is empty; runsCsv relies on that
// to match its header to the rows.
std::vector<std::pair<std::string, std::string>> runFields(const CatalogueRun& run) {
    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back("id", std::to_string(run.Id));
    for (const TextColumn& column : kTextColumns)
        fields.emplace_back(column.Name, run.*column.Field);
    fields.emplace_back("samples", std::to_string(run.Samples));
    for (const ContextColumn& column : kContextColumns)
        fields.emplace_back(column.Name, run.Context.*column.Field);
    fields.emplace_back("tags", run.Tags);
    fields.emplace_back("notes", run.Notes);
    for (size_t i = 0; i < kFigureColumns.size(); ++i)
        fields.emplace_back(kFigureColumns[i].Column, figureText(run.Figures[i]));
    return fields;
}

std::string runsCsv(const std::vector<CatalogueRun>& runs) {
    std::string csv;
    // The header takes its names from an empty run, so a column added to runFields appears in the
    // header and in the rows together.
    for (const auto& [name, value] : runFields(CatalogueRun{}))
        csv += (csv.empty() ? "" : ",") + name;
    csv += "\r\n";
    for (const CatalogueRun& run : runs) {
        std::string line;
        // An empty line stands for "no field yet", which holds only because the first field, id,
        // is never empty: it is at least "0". With a column that can be empty in front, its comma
        // would be lost and the row would shift.
        for (const auto& [name, value] : runFields(run))
            line += (line.empty() ? "" : ",") + csvField(value);
        csv += line + "\r\n";
    }
    return csv;
}
