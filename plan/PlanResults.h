// What a plan keeps: one row per action done, the summary files made of them, and the state a
// plan stopped by a crash resumes from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plan/Plan.h"

// A figure as a summary row keeps it.
struct RowFigure {
    std::string Key;
    std::optional<double> Value;  // none: the run gave no figure
    std::string Unit;
};

// One action done.
struct PlanRow {
    size_t Action = 0;  // index in the plan's actions
    std::string Step;   // "2.3"
    int Pass = 0;       // of its repeat or sweep, 1-based; 0 outside
    std::string Kind;   // "ambient", "cv", "transient", "set", "wait"
    std::vector<PlanSetting> Swept;
    std::string Outcome;  // a run's end ("completed", "tripped", ...), "done" or "timed out"
    std::string Detail;   // why it ended so, in words
    std::vector<RowFigure> Figures;
    std::string Verdict;             // "pass", "fail" or "" when not judged
    std::string Reason;              // why it failed
    std::vector<std::string> Files;  // names in the plan's folder
    double Seconds = 0;              // how long it took
};

// Where a plan stands, saved after each action.
struct PlanState {
    std::string PlanName;
    std::string Heater;      // the identifier the plan runs for (--dut's, else the file's)
    std::string StartedUtc;  // "2024-05-01T12:00:00Z"
    size_t NextAction = 0;
    bool Finished = false;
    // How the runner ended the plan ("passed", "aborted", "silent", ...); empty while it runs
    // and when a crash or a kill stopped it.
    std::string End;
    std::vector<PlanRow> Rows;
};

// "summary.csv": a header, then one line per row; figures in columns of their keys.
std::string summaryCsv(const std::vector<PlanRow>& rows);
// "summary.json": {"rows": [...]} with the figures by key.
std::string summaryJson(const PlanState& state);
// A row as a JSON object, for the summary and the plan's events.
std::string rowJson(const PlanRow& row);

// The state file's text, and the state read back (none when it is not a state file).
std::string stateText(const PlanState& state);
std::optional<PlanState> parseState(const std::string& text);

// The plan's folder name: plan name, heater and UTC start, with only letters, digits, '-',
// '_' and '.' ("lot_42_H-0042_20240501T120000Z").
std::string planFolderName(const std::string& planName, const std::string& heater,
                           const std::string& startedUtc);
// The same without the start: the beginning every folder of that plan and heater shares.
std::string planFolderPrefix(const std::string& planName, const std::string& heater);
