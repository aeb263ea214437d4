// The heater figures of a run, computed from its samples as its result file holds them.
#pragma once

#include <optional>
#include <string>

#include "figures/HeaterFigures.h"
#include "process/ResultFileReader.h"
#include "records/RunKind.h"

// The heater's constants the program's temperature rule takes (the variables RAmb, Alpha and
// TempAmb as the run used them); a constant not known is empty.
struct HeaterConstants {
    std::optional<double> RAmb;     // Ohm
    std::optional<double> Alpha;    // thousandths per kelvin
    std::optional<double> TempAmb;  // °C
    // mA; the ambient run reads RAmb at the larger of this floor and kAmbientResCurrent.
    std::optional<double> ISetMin;
};

// The first finite value of the table's column of that name; none without one.
std::optional<double> firstFiniteValue(const ResultTable& table, const char* name);

// The constants with those the table's own columns hold in their place (a record file holds
// RAmb, Alpha, TempAmb and ISetMin; the first finite value of each counts).
HeaterConstants withTableConstants(const ResultTable& table, const HeaterConstants& constants);

// The ambient resistance run: RAmb as measured and Alpha as used.
HeaterFigures ambientFigures(const HeaterConstants& constants);

// The figures of a C-V run's record file: resistance over load power, the estimated temperature
// over power and its slope (the thermal resistance), the power at the working temperature and
// the highest temperature. Constants held by the file's own columns take precedence.
HeaterFigures currentVoltageFigures(const ResultTable& table, const HeaterConstants& constants,
                                    const FigureOptions& options);

// The figures of a transient file: the time constant of RDc over Time as fitted and corrected
// for the heating by the current itself, its final and start values, a second time constant when
// two exponentials fit significantly better, the 10-90 % rise time, the residual RMS and R².
HeaterFigures transientFigures(const ResultTable& table, const HeaterConstants& constants);

// The run a result table is from: a C-V record file holds ISet, a transient file Time without it.
std::optional<RunKind> runOfTable(const ResultTable& table);

// The figures of a run's samples, whichever kind.
HeaterFigures runFigures(RunKind run, const ResultTable& table, const HeaterConstants& constants,
                         const FigureOptions& options);
