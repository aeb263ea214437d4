// Lookup and scaling of the instrument's integer variables.
#include "sim/InstrumentRegisters.h"

#include <algorithm>
#include <cmath>
#include <limits>

int variableIndex(const std::string& name) {
    for (int i = 0; i < kDefaultVariableCount; ++i) {
        if (name == DefaultVariableTable[i].VarName)
            return i;
    }
    return -1;
}

int variableIndex(CQuorinMetDataItem CQuorinMetVariables::*record) {
    for (int i = 0; i < kDefaultVariableCount; ++i) {
        if (DefaultVariableTable[i].Record == record)
            return i;
    }
    return -1;
}

double rawToValue(int32_t raw, int32_t decWeight) {
    return raw * std::pow(10.0, decWeight);
}

int32_t valueToRaw(double value, int32_t decWeight) {
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    // With a weight of -3 the value 1.5 becomes 1.5 x 10^3 = 1500; rawToValue turns that back into
    // 1.5.
    const double scaled = std::round(value * std::pow(10.0, -decWeight));
    // NaN passes through clamp, as its comparisons are false, and casting it to an integer is
    // undefined.
    if (std::isnan(scaled))
        return 0;
    // The clamp must come before the cast, which is undefined for a double outside the range;
    // infinities end at the limits.
    return static_cast<int32_t>(std::clamp(scaled, kLowest, kHighest));
}

InstrumentRegisters::InstrumentRegisters() {
    for (int i = 0; i < kDefaultVariableCount; ++i) {
        const DefaultVariableRow& row = DefaultVariableTable[i];
        Raw[i] = valueToRaw(row.InitialValue, row.DecWeight);
    }
}

// The record must have a row in the default table, because the index is used without a check for
// -1.
double InstrumentRegisters::value(CQuorinMetDataItem CQuorinMetVariables::*record) const {
    const int index = variableIndex(record);
    return rawToValue(Raw[index], DefaultVariableTable[index].DecWeight);
}
