// Parsing figure conditions and building the SQL of a run query from fixed names.
#include "catalogue/RunQuery.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "catalogue/CatalogueRun.h"
#include "platform/CNumeric.h"

namespace {

// Longest first, so "<=" is not read as "<" followed by "=0.3".
constexpr const char* kComparisons[] = {"<=", ">=", "<", ">", "="};

// Text of blanks alone returns early, since substr would throw on a start of npos. In " a b " the
// first kept index is 1 and the last is 3, so 3 characters remain, the inner space among them.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A bare date as the end of a range means the whole day.
std::string endOfRange(const std::string& to) {
    // Ten characters is a date alone. "2026-12-01" becomes "2026-12-01T24:00:00Z", which sorts
    // after "2026-12-01T23:59:59Z" and before anything on 2026-12-02, so no calendar arithmetic is
    // needed.
    return to.size() == 10 ? to + "T24:00:00Z" : to;
}

// The text with LIKE's wildcards and its escape character taken literally.
std::string likeEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // The backslash must match the ESCAPE clause in querySql: "a_1" becomes "a\_1" and no
        // longer matches "ab1".
        if (c == '%' || c == '_' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

// Splits the text at its leftmost comparison, then checks the name before the number; problem is
// cleared on success.
std::optional<FigureCondition> parseFigureCondition(const std::string& text, std::string& problem) {
    size_t at = std::string::npos;
    const char* comparison = nullptr;
    for (const char* candidate : kComparisons) {
        const size_t found = text.find(candidate);
        // The strict "<" lets the earlier, longer candidate win a tie. In
        // "highest_temperature<=150" both "<=" and "<" are found at 19 and "=" at 20, so "<="
        // stays.
        if (found != std::string::npos && (at == std::string::npos || found < at)) {
            at = found;
            comparison = candidate;
        }
    }
    if (comparison == nullptr) {
        problem = "\"" + text + "\" compares nothing: write it as figure<value, >, <=, >= or =";
        return std::nullopt;
    }
    const std::string name = trimmed(text.substr(0, at));
    const std::string number =
        trimmed(text.substr(at + std::char_traits<char>::length(comparison)));
    const auto column = std::find_if(kFigureColumns.begin(), kFigureColumns.end(),
                                     [&name](const FigureColumn& c) { return name == c.Column; });
    if (column == kFigureColumns.end()) {
        problem = "\"" + name + "\" is no figure of the catalogue";
        return std::nullopt;
    }
    double value = 0;
    // The finite check keeps infinity and NaN out of a condition, whatever the parser accepts.
    if (!platform::parseWholeDecimal(number, value) || !std::isfinite(value)) {
        problem = "\"" + number + "\" in \"" + text + "\" is no number";
        return std::nullopt;
    }
    problem.clear();
    return FigureCondition{static_cast<size_t>(column - kFigureColumns.begin()), comparison, value};
}

// Normalises the text, checks its shape and then the range of each field. The result has no "Z"
// and may be a prefix of a stored time, which the text comparison allows: "2026-12-01T08:00" sorts
// just before "2026-12-01T08:00:00Z", so From includes that moment and To excludes it.
std::optional<std::string> parseTimeBound(const std::string& text, std::string& problem) {
    // The shape, digit for digit ('9'), and the largest value of each field.
    struct Field {
        // Where the field's two digits start in the bound.
        size_t At;
        int Largest;
    };
    // Month, day, hour, minute and second; the year is held to its shape only.
    constexpr Field kFields[] = {{5, 12}, {8, 31}, {11, 24}, {14, 59}, {17, 59}};
    std::string bound = trimmed(text);
    if (!bound.empty() && bound.back() == 'Z')
        bound.pop_back();
    if (bound.size() > 10 && bound[10] == ' ')
        bound[10] = 'T';
    const std::string shape = "9999-99-99T99:99:99";
    // The lengths of a date, a time to the minute and a time to the second; they also keep the
    // index within shape.
    bool fits = bound.size() == 10 || bound.size() == 16 || bound.size() == 19;
    for (size_t i = 0; fits && i < bound.size(); ++i)
        fits = shape[i] == '9' ? std::isdigit(static_cast<unsigned char>(bound[i])) != 0
                               : bound[i] == shape[i];
    for (const Field& field : kFields)
        if (fits && field.At < bound.size()) {
            // stoi cannot throw here, because fits already vouches for two digits. Fields beyond a
            // shorter bound are skipped; month and day must also be at least 1.
            const int value = std::stoi(bound.substr(field.At, 2));
            fits = value <= field.Largest && (field.At > 8 || value >= 1);
        }
    if (!fits) {
        problem = "\"" + text + "\" is no date or time: write 2026-12-01 or 2026-12-01 08:00 (UTC)";
        return std::nullopt;
    }
    problem.clear();
    return bound;
}

// Also the list querySql admits to ORDER BY, where a name is pasted because SQL cannot bind one.
// Built once, on first use.
const std::vector<std::string>& sortableColumns() {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> names = {"id",      "kind",    "started", "ended",
                                          "outcome", "samples", "heater"};
        for (const FigureColumn& column : kFigureColumns)
            names.emplace_back(column.Column);
        names.emplace_back("tags");
        names.emplace_back("notes");
        return names;
    }();
    return columns;
}

// Text conditions must all come before the figure conditions: the placeholders are numbered as
// they appear, and the texts are bound before the numbers.
QuerySql querySql(const RunQuery& query) {
    QuerySql sql;
    std::vector<std::string> conditions;
    if (!query.Text.empty()) {
        // LIKE ignores the case of ASCII letters without making a lowered copy of each row's
        // texts; the text's own wildcards are escaped.
        conditions.emplace_back(
            "(heater LIKE ?1 ESCAPE '\\' OR tags LIKE ?1 ESCAPE '\\' OR "
            "notes LIKE ?1 ESCAPE '\\')");
        // One value serves all three uses of ?1, and the next plain "?" takes number 2. This
        // condition must therefore stay first.
        sql.TextValues.push_back("%" + likeEscaped(query.Text) + "%");
    }
    const std::pair<const char*, const std::string*> equal[] = {{"kind", &query.Kind},
                                                                {"outcome", &query.Outcome}};
    for (const auto& [column, value] : equal)
        if (!value->empty()) {
            conditions.emplace_back(std::string(column) + " = ?");
            sql.TextValues.push_back(*value);
        }
    if (!query.From.empty()) {
        conditions.emplace_back("ended >= ?");
        sql.TextValues.push_back(query.From);
    }
    if (!query.To.empty()) {
        conditions.emplace_back("ended < ?");
        sql.TextValues.push_back(endOfRange(query.To));
    }
    for (const FigureCondition& figure : query.Figures) {
        // The comparison is one of kComparisons, the column one of kFigureColumns.
        const auto known =
            std::find(std::begin(kComparisons), std::end(kComparisons), figure.Comparison);
        // A condition with an unknown comparison or index is left out whole, so placeholders and
        // values stay in step.
        if (known == std::end(kComparisons) || figure.Figure >= kFigureColumns.size())
            continue;
        conditions.emplace_back(std::string(kFigureColumns[figure.Figure].Column) + " " + *known +
                                " ?");
        sql.NumberValues.push_back(figure.Value);
    }
    for (size_t i = 0; i < conditions.size(); ++i)
        sql.Where += (i == 0 ? "WHERE " : " AND ") + conditions[i];
    const auto& sortable = sortableColumns();
    // A name not on the list falls back to "ended" and never reaches the SQL.
    const std::string column =
        std::find(sortable.begin(), sortable.end(), query.SortColumn) != sortable.end()
            ? query.SortColumn
            : "ended";
    const char* direction = query.Descending ? " DESC" : " ASC";
    // Rows that tie in the sort column are ordered by id; otherwise pages read by offset could
    // repeat or miss some of them.
    sql.OrderBy = "ORDER BY " + column + direction + ", id" + direction;
    return sql;
}
