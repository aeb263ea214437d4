// The figure keys of each run kind, as RunFigures, CvFigures and TransientFigures name them.
#include "figures/FigureKeys.h"

// Each list is a function-local static, built once on the first call, so the returned reference
// stays valid for callers that keep it. RunKind::AmbientRes has no return of its own in the
// switch.
const std::vector<std::string>& figureKeysOf(RunKind run) {
    static const std::vector<std::string> ambient{"RAmb", "Alpha"};
    static const std::vector<std::string> currentVoltage{
        "ThermalResistance",  "QuadraticTerm",         "PowerAtWorkingTemperature",
        "HighestTemperature", "ResistanceAtZeroPower", "ResistanceSlope"};
    static const std::vector<std::string> transient{"ApparentTimeConstant", "ThermalTimeConstant",
                                                    "FinalResistance",      "StartResistance",
                                                    "SecondTimeConstant",   "RiseTime",
                                                    "ResidualRms",          "RSquared"};
    switch (run) {
        case RunKind::CurrentVoltage:
            return currentVoltage;
        case RunKind::Transient:
            return transient;
        // Leaves the switch for the return at the end, which also covers a value outside the
        // enumerators.
        case RunKind::AmbientRes:
            break;
    }
    return ambient;
}
