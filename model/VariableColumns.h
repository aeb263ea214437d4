// The 27 named text columns of a variable, shared by the grid, the data set file and the panels.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/QuorinMetDataItem.h"

// Column numbers with a meaning of their own elsewhere.
enum VariableColumn : int {
    kColVarName = 0,
    kColValue = 1,
    kColValueMet = 8,
    kColStatus = 19,
    kColHint = 25,
    kColTransData = 26,
};

// "VarName" to "TransData", indexed by column number.
extern const std::array<const char*, kColumnCount> ColumnNames;

// One entry of a name table: a field value and its text.
struct NamedValue {
    int32_t Value;
    const char* Name;
};

// The names of OvlAction, DwnlPriority and Status values, in parsing order.
extern const std::array<NamedValue, 4> OvlActionNames;
extern const std::array<NamedValue, 6> DwnlPriorityNames;
extern const std::array<NamedValue, 4> StatusNames;
