// Figure conditions as the command line gives them, and the SQL a query becomes: names only from
// the fixed lists, values only as bound parameters.
#include <gtest/gtest.h>

#include <utility>

#include "catalogue/CatalogueRun.h"
#include "catalogue/RunQuery.h"

namespace {

// One row of the table below. A null Column marks text that must be refused, and the row's
// Comparison and Value are then not looked at.
struct ConditionCase {
    const char* Text;
    const char* Column;  // nullptr: refused
    const char* Comparison;
    double Value;
};

// The accepted rows also fix the reading itself: blanks around the comparison are allowed, and
// ">=" is taken as one comparison, so "ramb>=1e2" gives ">=" and 100 and not ">" with "=1e2" left
// over.
TEST(FigureCondition, ReadsAFigureAComparisonAndANumberOrSaysWhyNot) {
    const ConditionCase cases[] = {
        {"thermal_resistance>0.03", "thermal_resistance", ">", 0.03},
        {"highest_temperature <= 150", "highest_temperature", "<=", 150},
        {"ramb>=1e2", "ramb", ">=", 100},
        {"apparent_time_constant=-0.5", "apparent_time_constant", "=", -0.5},
        {"thermal_time_constant<3", "thermal_time_constant", "<", 3},
        {"thermal_resistance", nullptr, "", 0},       // no comparison
        {"ThermalResistance>1", nullptr, "", 0},      // the figure key, not the column
        {"id>1", nullptr, "", 0},                     // no figure
        {"ramb>1; DROP TABLE runs", nullptr, "", 0},  // not a number
        {"ramb>1 OR 1=1", nullptr, "", 0},
        {"ramb>nan", nullptr, "", 0},
        {"ramb>", nullptr, "", 0},
        {"ramb>0,5", nullptr, "", 0},  // the C locale's point only
    };
    for (const ConditionCase& c : cases) {
        std::string problem;
        const std::optional<FigureCondition> condition = parseFigureCondition(c.Text, problem);
        // A refusal is an empty optional together with a reason in problem. The continue matters,
        // since the checks below dereference the condition.
        if (c.Column == nullptr) {
            EXPECT_FALSE(condition) << c.Text;
            EXPECT_NE(problem, "") << c.Text;
            continue;
        }
        ASSERT_TRUE(condition) << c.Text << ": " << problem;
        // Figure is an index into kFigureColumns, so the column is compared through the table and
        // not by a fixed number.
        EXPECT_STREQ(kFigureColumns[condition->Figure].Column, c.Column) << c.Text;
        EXPECT_EQ(condition->Comparison, c.Comparison) << c.Text;
        EXPECT_DOUBLE_EQ(condition->Value, c.Value) << c.Text;
    }
}

// The expected texts show the normal form: outer blanks gone, a T between date and time, a closing
// Z dropped, and the precision left as typed, so "08:30" gains no seconds.
TEST(TimeBound, ReadsADateOrATimeAsTheCatalogueComparesItOrSaysWhyNot) {
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-01", "2026-12-01"},
        {" 2026-12-01 ", "2026-12-01"},
        {"2026-12-01 08:30", "2026-12-01T08:30"},
        {"2026-12-01T08:30:15Z", "2026-12-01T08:30:15"},
        {"2026-12-01 24:00:00", "2026-12-01T24:00:00"},
        {"2026-12-01 08:30:15", "2026-12-01T08:30:15"},  // as the Runs page shows an end
        {"yesterday", nullptr},
        {"2026-13-01", nullptr},
        {"2026-12-00", nullptr},
        {"2026-12-1", nullptr},
        {"2026-12-01 8:30", nullptr},
        {"2026-12-01T08:60", nullptr},
        {"2026-12-01T08", nullptr},
        {"2026/12/01", nullptr},
    };
    for (const auto& [text, expected] : cases) {
        std::string problem;
        const std::optional<std::string> bound = parseTimeBound(text, problem);
        if (expected == nullptr) {
            EXPECT_FALSE(bound) << text;
            EXPECT_NE(problem.find("is no date or time"), std::string::npos) << text;
            continue;
        }
        ASSERT_TRUE(bound) << text << ": " << problem;
        EXPECT_EQ(*bound, expected) << text;
    }
}

TEST(QuerySql, BindsEveryValueAndNamesOnlyKnownColumns) {
    RunQuery query;
    query.Text = "x' OR '1'='1";
    query.Kind = "cv'; --";
    query.From = "2026-12-01";
    query.To = "2026-12-02";
    // Figure 0 with ">" is the one usable condition. The second has a comparison that is not known
    // and the third an index that names no figure, which is why one number is bound further down.
    query.Figures = {{0, ">", 0.03}, {0, "; DROP TABLE runs; --", 1.0}, {99, "<", 1.0}};
    query.SortColumn = "ended; DROP TABLE runs";
    const QuerySql sql = querySql(query);
    EXPECT_EQ(sql.Where.find("'1'"), std::string::npos) << sql.Where;
    EXPECT_EQ(sql.Where.find("cv"), std::string::npos) << sql.Where;
    EXPECT_EQ(sql.Where.find("--"), std::string::npos) << sql.Where;
    EXPECT_EQ(sql.Where.find("DROP"), std::string::npos) << sql.Where;
    EXPECT_EQ(sql.OrderBy, "ORDER BY ended DESC, id DESC");
    // The text, the kind, the two times; one number: the conditions not understood are left
    // out, not pasted.
    EXPECT_EQ(sql.TextValues.size(), 4u);
    ASSERT_EQ(sql.NumberValues.size(), 1u);
    // Index 3 is the end time, after the text, the kind and the start. As text,
    // "2026-12-02T24:00:00Z" sorts after "2026-12-02T23:59:59Z", so a run late on that day still
    // falls inside.
    EXPECT_EQ(sql.TextValues[3], "2026-12-02T24:00:00Z") << "a bare date counts whole";
}

}  // namespace
