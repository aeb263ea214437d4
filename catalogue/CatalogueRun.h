// One run as the catalogue holds it: what it was, how it ended, its files and its main figures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "figures/HeaterFigures.h"

// The figures the catalogue keeps as columns to search by: the column's name and the figure's
// key in HeaterFigures and the figures file.
struct FigureColumn {
    const char* Column;
    const char* Key;
};

inline constexpr std::array<FigureColumn, 7> kFigureColumns = {{
    {"thermal_resistance", "ThermalResistance"},                    // K/mW
    {"resistance_at_zero_power", "ResistanceAtZeroPower"},          // Ohm
    {"power_at_working_temperature", "PowerAtWorkingTemperature"},  // mW
    {"highest_temperature", "HighestTemperature"},                  // °C
    {"apparent_time_constant", "ApparentTimeConstant"},             // s
    {"thermal_time_constant", "ThermalTimeConstant"},               // s
    {"ramb", "RAmb"},                                               // Ohm
}};

// Who ran a run and within what: set by a test plan's runner, empty for a run outside a plan.
struct RunContext {
    std::string Heater;    // the heater's identifier ("H-17")
    std::string Operator;  // who ran it
    std::string Plan;      // the test plan's name
    std::string Step;      // the plan's step
};

struct CatalogueRun {
    int64_t Id = 0;          // the catalogue's number of the run; 0 until it is added
    std::string Kind;        // "ambient", "cv" or "transient"
    std::string Started;     // UTC, ISO 8601 ("2026-12-18T03:24:00Z"); empty when not known
    std::string Ended;       // UTC, ISO 8601
    std::string Outcome;     // "completed", "stopped", ...; empty when only the files told of it
    std::string Detail;      // why it ended, in words
    int64_t Samples = 0;     // rows recorded
    std::string ResultFile;  // full paths; empty when the run kept none
    std::string SnapshotFile;
    std::string FiguresFile;
    RunContext Context;
    std::string Tags;   // words separated by spaces
    std::string Notes;  // the operator's text
    // The value of each of kFigureColumns, in its order; none where the run has no such figure.
    std::array<std::optional<double>, kFigureColumns.size()> Figures;
};

// The values of kFigureColumns that the figures hold.
std::array<std::optional<double>, kFigureColumns.size()> figureValues(const HeaterFigures& figures);

// The time as UTC in ISO 8601 with seconds ("2026-12-18T03:24:00Z").
std::string isoUtc(int64_t unixSeconds);
