// The derived quantities, computed from the current values of the variable records.
#include "model/DerivedQuantities.h"

#include "model/VariableTable.h"
#include "records/ResistanceSource.h"

void UpdateDerived() {
    CQuorinMetVariables& v = Variables;
    // "Unless at least ISetMin": a set point that is not a number is floored too. A floor that
    // is not a number would send NaN set points every pass, overwriting the operator's values.
    const float floor = v.ISetMin.Value;
    if (floor == floor) {
        if (!(v.ISet.Value >= floor))
            v.ISet.SetValue(floor);
        if (!(v.IAcSet.Value >= floor))
            v.IAcSet.SetValue(floor);
    }
    v.Resistance.SetValue(takesAcResistance(v.ResSource.Value) ? v.RAc.Value : v.RDc.Value);
    const double resistance = v.Resistance.Value;
    const double ambient = v.RAmb.Value;
    const double alpha = v.Alpha.Value;
    if (resistance > 0 && ambient > 0 && alpha > 0) {
        v.TempEst.SetValue(static_cast<float>((resistance / ambient - 1.0) * 1000.0 / alpha +
                                              static_cast<double>(v.TempAmb.Value)));
    } else {
        v.TempEst.SetValue(v.TempAmb.Value);
    }
}
