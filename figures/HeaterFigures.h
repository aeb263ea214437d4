// The heater figures of one run: each value with its standard and its expanded (95 %) uncertainty,
// or why there is none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "figures/FittedCurve.h"
#include "records/RunKind.h"

// One figure of a run.
struct Figure {
    std::string Key;    // its name in the figures file ("ThermalResistance")
    std::string Title;  // its name for the operator ("thermal resistance")
    std::string Unit;   // "K/mW", "s", "Ohm"; empty for a pure number
    // Set when there is a figure; otherwise Reason says why not.
    std::optional<double> Value;
    // Standard uncertainty from the fit and the inputs it used (RAmb's reading), in Unit; none
    // where no fit gives one (a value as used).
    std::optional<double> Uncertainty;
    // Expanded uncertainty in Unit: value ± Expanded holds the true value in 95 % of runs. Set
    // with the standard uncertainty (withCoverage).
    std::optional<double> Expanded;
    // Expanded / Uncertainty: Student's t at 95 % for the degrees of freedom of the scatter the
    // standard uncertainty was estimated from.
    double CoverageFactor = 0;
    int Points = 0;      // samples the figure was computed from
    std::string Note;    // what qualifies it ("at 300 °C, extrapolated"); may be empty
    std::string Reason;  // why there is no figure, a whole sentence ("no time constant: ...")
};

// All figures of one run, in the order they are shown.
struct HeaterFigures {
    RunKind Run = RunKind::AmbientRes;
    std::string Model;  // the fitted model in words, for the figures file and the reader
    std::vector<Figure> Items;
    // The fitted models to draw over the samples; none where no fit succeeded.
    std::vector<FittedCurve> Curves;

    // The figure of that key, or nullptr.
    const Figure* find(const std::string& key) const;
    // The curve fitted to the samples of y over x, or nullptr.
    const FittedCurve* curve(const std::string& x, const std::string& y) const;
};

// What the operator may choose about the figures.
struct FigureOptions {
    double WorkingTemperatureC = 300.0;  // the power is told for this heater temperature
    // A result file of more rows is not fitted (a run records at most 100); none: any number.
    std::optional<size_t> MostRows;
};

// A figure with its value.
Figure valueFigure(std::string key, std::string title, std::string unit, double value,
                   std::optional<double> uncertainty, int points, std::string note = {});
// The figure with its expanded uncertainty at 95 %, its standard uncertainty estimated from a
// scatter with that many degrees of freedom; unchanged without a standard uncertainty.
Figure withCoverage(Figure figure, size_t freedom);
// No figure, with the reason; the sentence reads "no <title>: <why>".
Figure missingFigure(std::string key, std::string title, std::string unit, const std::string& why);

// "thermal resistance: 0.04002 ± 0.00007 K/mW (95 %, u = 0.000031, 12 points)": the expanded
// uncertainty, then the standard one; or the reason; never "nan" or "inf".
std::string figureText(const Figure& figure);
// One line per figure, then one per curve saying what it shows, each ending with a line end.
std::string figuresText(const HeaterFigures& figures);
