// What a plan keeps: the summary's rows and the state file a crashed plan resumes from.
#include <gtest/gtest.h>

#include "plan/PlanResults.h"
#include "plan/Verdict.h"

namespace {

// Checks what is kept of a plan's run: the summary as CSV, the state text read back, the name of
// the results folder and the verdict on limits. cvRow supplies the row that both the CSV and the
// state test use, with a figure lacking its value and a reason that needs escaping. The verdict
// tests build their figures in memory and pass judge a small function in place of the variable
// table, so no instrument or file is needed.
PlanRow cvRow() {
    PlanRow row;
    row.Action = 4;
    row.Step = "3.1";
    row.Pass = 2;
    row.Kind = "cv";
    row.Swept = {{"ISetMax", 20, "mA"}};
    row.Outcome = "completed";
    // The second figure has no value: it must still get its own column in the summary, with an
    // empty cell.
    row.Figures = {{"ThermalResistance", 0.04, "K/mW"}, {"QuadraticTerm", std::nullopt, ""}};
    row.Verdict = "fail";
    // The comma and the quotes are deliberate: in CSV the cell must be quoted and its inner quotes
    // doubled, and in the state's JSON they must be escaped.
    row.Reason = "ThermalResistance 0.04 K/mW is above the maximum 0.03, \"hot\"";
    row.Files = {"record_0001.dat", "record_0001.dsf"};
    row.Seconds = 12.5;
    return row;
}

TEST(PlanResults, SummaryCsvHasOneLinePerRowAndAColumnPerFigureKey) {
    PlanRow set;
    set.Kind = "set";
    set.Step = "1";
    set.Outcome = "done";
    // The set row has no figures, so both figure columns come from the row after it. The set line
    // therefore ends in three commas, for its empty files cell and the two empty figures.
    EXPECT_EQ(summaryCsv({set, cvRow()}),
              "step,pass,kind,swept,outcome,verdict,reason,seconds,files,ThermalResistance,"
              "QuadraticTerm\n"
              "1,0,set,,done,,,0.0,,,\n"
              "3.1,2,cv,ISetMax=20.0,completed,fail,\"ThermalResistance 0.04 K/mW is above the "
              "maximum 0.03, \"\"hot\"\"\",12.5,record_0001.dat record_0001.dsf,0.04,\n");
}

TEST(PlanResults, StateReadsBackAsWritten) {
    PlanState state{"lot 42", "H-1", "2024-05-01T12:00:00Z", 5, false, "silent", {cvRow()}};
    const std::optional<PlanState> back = parseState(stateText(state));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->NextAction, 5u);
    EXPECT_EQ(back->Heater, "H-1");
    EXPECT_EQ(back->End, "silent");
    ASSERT_EQ(back->Rows.size(), 1u);
    EXPECT_EQ(rowJson(back->Rows[0]), rowJson(cvRow()));
    EXPECT_FALSE(parseState("{\"version\": 1}")) << "a state file cut short is no state";
    EXPECT_FALSE(parseState("not json"));
    std::string earlier = stateText(state);
    // The comma goes with the field so that the rest stays valid JSON. If the writer spelled the
    // field otherwise, find would return npos and replace would throw.
    earlier.replace(earlier.find(",\"end\":\"silent\""), std::string(",\"end\":\"silent\"").size(),
                    "");
    ASSERT_TRUE(parseState(earlier)) << "a state file of an earlier version, without the end";
    EXPECT_EQ(parseState(earlier)->End, "");
}

TEST(PlanResults, FolderNamesHoldOnlySafeCharacters) {
    // The blank and the slash become one underscore each and ä two, one for each of its UTF-8
    // bytes. With the separator, that makes four before the heater.
    EXPECT_EQ(planFolderName("lot 42/ä", "H-0042", "2024-05-01T12:00:00Z"),
              "lot_42____H-0042_20240501T120000Z");
    // A name of dots alone gets "plan" in front, so it cannot mean the parent folder; an empty
    // heater becomes "heater".
    EXPECT_EQ(planFolderName("..", "", "2024-05-01T12:00:00Z"), "plan.._heater_20240501T120000Z");
}

TEST(PlanResults, VerdictTellsEveryLimitMissed) {
    HeaterFigures figures;
    figures.Items.push_back(valueFigure("RAmb", "ambient resistance", "Ohm", 120.0, 0.1, 1));
    figures.Items.push_back(missingFigure("Alpha", "alpha", "1/kK", "not known"));
    const VariableValue none = [](const std::string&) { return std::optional<double>(); };
    const VariableValue ramb = [](const std::string&) { return std::optional<double>(5); };
    // Without limits there is nothing to judge, even though Alpha is missing from the figures.
    EXPECT_FALSE(judge({}, figures, none).Judged);
    const Verdict pass = judge({{"RAmb", false, 100.0, 130.0}}, figures, none);
    EXPECT_TRUE(pass.Judged && pass.Passed);
    // All three limits miss and each is told, in the order given. Alpha fails because it has no
    // value to compare, and TempEst is a variable, read through ramb, which answers 5 for whatever
    // name it is asked.
    const Verdict fail = judge({{"RAmb", false, std::nullopt, 110.0},
                                {"Alpha", false, 1.0, {}},
                                {"TempEst", true, 10.0, {}}},
                               figures, ramb);
    EXPECT_FALSE(fail.Passed);
    EXPECT_EQ(fail.Reason,
              "RAmb 120 Ohm is above the maximum 110; no alpha: not known; TempEst 5 is below the "
              "minimum 10");
}

struct ShownValueCase {
    double Value;
    std::optional<double> Min;
    std::optional<double> Max;
    const char* Reason;
};

// A measured value reads with four significant digits, or with as many as it takes to read
// beyond the limit it missed; the limit reads as it was written.
TEST(PlanResults, VerdictShowsTheValueRoundedButNeverOnTheLimit) {
    // To four digits 110.00001 would read 110.0, as if it were on the limit, so it is written out
    // further; 123456789 is still above 1e+06 when shortened to 1.235e+08.
    const ShownValueCase cases[] = {
        {0.010647932456739145, {}, 0.01, "R 0.01065 Ohm is above the maximum 0.01"},
        {110.00001, {}, 110.0, "R 110.00001 Ohm is above the maximum 110"},
        {99.99999999999999, 100.0, {}, "R 99.99999999999999 Ohm is below the minimum 100"},
        {123456789.0, {}, 1e6, "R 1.235e+08 Ohm is above the maximum 1e+06"},
        {-3.5e-9, 0.0, {}, "R -3.5e-09 Ohm is below the minimum 0"},
    };
    const VariableValue none = [](const std::string&) { return std::optional<double>(); };
    for (const ShownValueCase& c : cases) {
        HeaterFigures figures;
        figures.Items.push_back(valueFigure("R", "resistance", "Ohm", c.Value, 0.1, 1));
        EXPECT_EQ(judge({{"R", false, c.Min, c.Max}}, figures, none).Reason, c.Reason);
    }
}

}  // namespace
