// A test plan as read from its file: who and what is tested, and the ordered steps.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The plan file's version this program reads.
constexpr int kPlanVersion = 1;

enum class StepKind { Set, Ambient, CurrentVoltage, Transient, Wait, Repeat, Sweep };

// What the plan does after a run that did not complete (tripped, or its file not written).
enum class OnRunFailure { Stop, Continue };

// A variable's value as the plan gives it.
struct PlanSetting {
    std::string Name;  // as the instrument spells it ("ISetMax")
    double Value = 0;  // in Unit, which is the variable's unit in the table
    std::string Unit;
};

// A bound on a figure of the step's run, or on a variable's value after it.
struct PlanLimit {
    std::string Key;            // figure key ("ThermalResistance") or variable name
    bool OnVariable = false;    // Key names a variable
    std::optional<double> Min;  // in the figure's or the variable's unit
    std::optional<double> Max;
};

// Until a variable holds within a tolerance of a target for a while.
struct WaitUntil {
    std::string Variable;
    double Target = 0;     // in the variable's unit
    double Tolerance = 0;  // in the variable's unit, either side
    double HoldS = 0;      // s the value must stay within
    double TimeoutS = 0;   // s after which the wait fails
};

struct PlanStep {
    StepKind Kind = StepKind::Set;
    std::vector<PlanSetting> Settings;  // Set: the values; a run: set before it starts
    std::vector<PlanLimit> Limits;      // a run's verdict (Set and Wait: variables only)
    double WaitS = 0;                   // Wait: a time, s
    std::optional<WaitUntil> Until;     // Wait: a condition instead of a time
    int Times = 0;                      // Repeat: how often its steps run
    std::string SweepVariable;          // Sweep: the variable set before each pass
    std::string SweepUnit;
    std::vector<double> SweepValues;  // Sweep: its values, in order
    std::vector<PlanStep> Steps;      // Repeat and Sweep: the steps of one pass
};

struct Plan {
    int Version = kPlanVersion;
    std::string Name;    // names the results folder
    std::string Heater;  // the device under test's identifier
    std::string Operator;
    std::string Notes;
    OnRunFailure OnFailure = OnRunFailure::Stop;
    std::vector<PlanStep> Steps;
};

// "set", "ambient", "cv", "transient", "wait", "repeat", "sweep": a step's name in the file.
const char* stepKindName(StepKind kind);
// The kind of a step's name, or none.
std::optional<StepKind> stepKindNamed(const std::string& name);
