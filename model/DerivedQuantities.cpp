// The derived quantities, computed from the current values of the variable records.
#include "model/DerivedQuantities.h"

#include "model/VariableTable.h"

void UpdateDerived() {
    CQuorinMetVariables& v = Variables;
    // "Unless at least ISetMin": a set point that is not a number is floored too.
    if (!(v.ISet.Value >= v.ISetMin.Value))
        v.ISet.SetValue(v.ISetMin.Value);
    if (!(v.IAcSet.Value >= v.ISetMin.Value))
        v.IAcSet.SetValue(v.ISetMin.Value);
    v.Resistance.SetValue(v.ResSource.Value != 0 ? v.RAc.Value : v.RDc.Value);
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
