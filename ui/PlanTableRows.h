// The Plan page's table as plain rows of text, and the plan they describe: the editor's own
// short forms of settings, waits, repeats, sweeps and limits, turned into plan steps and back.
// Whether the plan is good is for plan/'s reader to say; here only the short forms are read.
#pragma once

#include <string>
#include <vector>

#include "plan/Plan.h"

enum class PlanColumn { Step, Inside, Values, Limits, Result };
constexpr int kPlanColumnCount = 5;

// One row of the table as the operator typed it.
struct PlanTableRow {
    std::string Kind;     // the step's name in the file ("cv")
    bool Inside = false;  // one of the steps of the repeat or sweep above
    // set, ambient, cv, transient: "ISetMax=30 mA; Settling=5 s" (the run's settings before it)
    // wait: "30" (seconds) or "TempAmb=25+-2 hold 10 timeout 600"
    // repeat: "3"; sweep: "ISetMax=10, 20, 30 mA"
    std::string Values;
    // "RAmb 90..110; ThermalResistance ..0.06; variable TempAmb 20.."
    std::string Limits;
};

// A short form that could not be read: which row and column, and why.
struct RowProblem {
    size_t Row = 0;
    PlanColumn Column = PlanColumn::Values;
    std::string What;
};

struct RowsRead {
    std::vector<PlanStep> Steps;
    std::vector<std::string> Labels;  // per row: its step's place in the plan ("2", "2.1")
    std::vector<RowProblem> Problems;
};

// The steps of the rows; a row inside puts its step into the repeat or sweep above it.
RowsRead stepsOfRows(const std::vector<PlanTableRow>& rows);
// The rows that show the steps, in the short forms stepsOfRows reads.
std::vector<PlanTableRow> rowsOfSteps(const std::vector<PlanStep>& steps);
