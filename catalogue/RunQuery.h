// Which runs to list and in what order: a filter built from plain values, turned into SQL whose
// column names come from a fixed list and whose values are bound, never pasted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A figure's range condition, as "thermal_resistance>0.03" reads.
struct FigureCondition {
    size_t Figure = 0;       // index in kFigureColumns
    std::string Comparison;  // "<", "<=", ">", ">=", "="
    double Value = 0;
};

struct RunQuery {
    std::string Text;     // in the heater's identifier, the tags or the notes; empty: any
    std::string Kind;     // "ambient", "cv", "transient"; empty: any
    std::string Outcome;  // "completed", ...; empty: any
    std::string From;     // runs that ended at or after this UTC time (ISO 8601, or a date)
    std::string To;       // runs that ended before this time; a bare date counts whole
    std::vector<FigureCondition> Figures;
    std::string SortColumn = "ended";  // one of sortableColumns()
    bool Descending = true;
};

// The condition the text states ("thermal_resistance>0.03", "highest_temperature <= 150"), or
// none with problem saying why (an unknown figure, comparison or number).
std::optional<FigureCondition> parseFigureCondition(const std::string& text, std::string& problem);

// The end of a run as a From or To bound: a date ("2026-12-01") or a UTC time to the minute or
// the second, with "T" or a space between date and time and "Z" or nothing after it
// ("2026-12-01 08:00", "2026-12-01T08:00:00Z"), as the catalogue compares it ("2026-12-01",
// "2026-12-01T08:00"); none with problem saying why for any other text.
std::optional<std::string> parseTimeBound(const std::string& text, std::string& problem);

// The columns a listing may be sorted by: id, kind, started, ended, outcome, samples, heater,
// every figure column, tags and notes.
const std::vector<std::string>& sortableColumns();

// The SQL of the query's conditions ("WHERE ... " or empty) with its values in bind order; the
// column names only from the fixed lists.
struct QuerySql {
    std::string Where;
    std::vector<std::string> TextValues;  // bound first, in order, as text
    std::vector<double> NumberValues;     // bound after the texts, in order
    std::string OrderBy;                  // "ORDER BY ..." with a stable last key
};
QuerySql querySql(const RunQuery& query);
