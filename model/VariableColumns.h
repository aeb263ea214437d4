// The 27 named text columns of a variable, shared by the grid, the data set file and the panels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/QuorinMetDataItem.h"

// The columns in their order in the grid and the data set file.
enum VariableColumn : int {
    kColVarName,
    kColValue,
    kColUnit,
    kColDecWeight,
    kColFormat,
    kColFormatMet,
    kColValueRaw,
    kColValueClip,
    kColValueMet,
    kColValueNom,
    kColValueInit,
    kColValueMinClip,
    kColValueMaxClip,
    kColValueMinOvl,
    kColValueMaxOvl,
    kColOvlAction,
    kColDwnlPriority,
    kColUploads,
    kColDownloads,
    kColStatus,
    kColDiscVals,
    kColDiscLabel0,
    kColDiscLabel1,
    kColControl,
    kColTabMask,
    kColHint,
    kColTransData,
};
static_assert(kColTransData + 1 == kColumnCount, "one enumerator per column");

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

// The value as the Value column shows it, followed by a space and the unit when there is one:
// "35.0 mA".
std::string valueWithUnit(const CQuorinMetDataItem& item);
