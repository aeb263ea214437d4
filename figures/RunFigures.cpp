// The figures of the ambient resistance run and the choice of a run's figures.
#include "figures/RunFigures.h"

#include <cmath>

// A missing column and one without a finite value both give none. Leading NaN entries are skipped,
// so NaN, NaN, 110 gives 110.
std::optional<double> firstFiniteValue(const ResultTable& table, const char* name) {
    if (const std::vector<double>* column = table.column(name))
        for (double value : *column)
            if (std::isfinite(value))
                return value;
    return std::nullopt;
}

// Works on a copy and replaces a constant only when the table offers a finite value. Zero or
// negative values replace it too; their sign is left to the code that uses them.
HeaterConstants withTableConstants(const ResultTable& table, const HeaterConstants& constants) {
    HeaterConstants merged = constants;
    if (const auto value = firstFiniteValue(table, "RAmb"))
        merged.RAmb = value;
    if (const auto value = firstFiniteValue(table, "Alpha"))
        merged.Alpha = value;
    if (const auto value = firstFiniteValue(table, "TempAmb"))
        merged.TempAmb = value;
    if (const auto value = firstFiniteValue(table, "ISetMin"))
        merged.ISetMin = value;
    return merged;
}

// Both items are added in either case, as a value or as missing with its reason, so a bad RAmb
// does not hide Alpha.
HeaterFigures ambientFigures(const HeaterConstants& constants) {
    HeaterFigures figures;
    figures.Run = RunKind::AmbientRes;
    figures.Model = "RAmb: the heater resistance at the ambient current, one reading";
    // The comparison with zero already fails for NaN; isfinite is what turns away infinity.
    if (constants.RAmb && std::isfinite(*constants.RAmb) && *constants.RAmb > 0)
        figures.Items.push_back(valueFigure("RAmb", "ambient resistance", "Ohm", *constants.RAmb,
                                            std::nullopt, 1, "as measured"));
    else
        figures.Items.push_back(missingFigure("RAmb", "ambient resistance", "Ohm",
                                              "the run gave no positive resistance"));
    if (constants.Alpha && std::isfinite(*constants.Alpha) && *constants.Alpha > 0)
        figures.Items.push_back(valueFigure("Alpha", "temperature coefficient", "1/kK",
                                            *constants.Alpha, std::nullopt, 0, "as used"));
    else
        figures.Items.push_back(missingFigure("Alpha", "temperature coefficient", "1/kK",
                                              "Alpha is not a positive number"));
    return figures;
}

// ISet is tested first, so a table holding both columns counts as a current-voltage run. An
// ambient run is never told from a table.
std::optional<RunKind> runOfTable(const ResultTable& table) {
    if (table.column("ISet") != nullptr)
        return RunKind::CurrentVoltage;
    if (table.column("Time") != nullptr)
        return RunKind::Transient;
    return std::nullopt;
}

HeaterFigures runFigures(RunKind run, const ResultTable& table, const HeaterConstants& constants,
                         const FigureOptions& options) {
    switch (run) {
        case RunKind::CurrentVoltage:
            return currentVoltageFigures(table, constants, options);
        case RunKind::Transient:
            return transientFigures(table, constants);
        // Leaves the switch for the return below, where the table's constants are merged first
        // because ambientFigures sees no table. transientFigures does that merge itself.
        case RunKind::AmbientRes:
            break;
    }
    return ambientFigures(withTableConstants(table, constants));
}
