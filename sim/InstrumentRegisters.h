// The instrument's integer variables, one for every name of the default variable table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/VariableTable.h"

// Index of the named variable in the default table; -1 for a name the table does not have.
int variableIndex(const std::string& name);
// Index of a record's row in the default table.
int variableIndex(CQuorinMetDataItem CQuorinMetVariables::*record);

// raw x 10^decWeight.
double rawToValue(int32_t raw, int32_t decWeight);
// The nearest raw integer for the value, held within the 32-bit range.
int32_t valueToRaw(double value, int32_t decWeight);

class InstrumentRegisters {
public:
    // Raw values in default-table order; they start at the table's initial values.
    std::array<int32_t, kDefaultVariableCount> Raw{};

    InstrumentRegisters();

    // The variable's value in the units of the table.
    double value(CQuorinMetDataItem CQuorinMetVariables::*record) const;
};
