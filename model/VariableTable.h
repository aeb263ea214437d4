// The 34 static variable records and the build of the default variable table.
#pragma once

#include <string>

#include "model/QuorinMetDataItem.h"
#include "records/QuorinMetDevice.h"

constexpr int kDefaultVariableCount = 34;

// The 34 records, at fixed addresses for the whole run; other parts reach a variable here
// directly instead of searching the list by name.
struct CQuorinMetVariables {
    CQuorinMetDataItem HVConEna, HVSet, ISet, IAcSet, GenFreq, DemodFreq, DemodBW, ISense, VSense,
        VSat, VSGnd, VFB2, IAc, VAc, RDc, RAc, PLoad, PSat, ISetMin, ISetMax, PLoadMax, DeltaISet,
        ResSource, Resistance, RAmb, Alpha, TempAmb, TempEst, Settling, Time, Points, Progress,
        LoopQuery, LoopQueryTime;
};

extern CQuorinMetVariables Variables;

// One row of the default table: the record and every default it gets.
struct DefaultVariableRow {
    CQuorinMetDataItem CQuorinMetVariables::*Record;
    const char* VarName;
    const char* Unit;
    int32_t DecWeight;
    const char* Format;
    const char* FormatMet;
    float InitialValue;
    int32_t DwnlPriority;
    int32_t Control;
    int32_t TransData;
    int32_t TabMask;
    float ValueMinClip;
    float ValueMaxClip;
    float ValueMinOvl;
    float ValueMaxOvl;
    int32_t OvlAction;
    const char* Hint;
};

// The 34 rows in list order.
extern const DefaultVariableRow DefaultVariableTable[kDefaultVariableCount];

// The group names of the group selector; TabMask bit n is group n.
extern const char* const GroupNames[7];

// Fills the device's list with the 34 records in table order, re-initialising each in place
// with its defaults, and resets the link state (cursors, receive line, counters).
void BuildDefaultTable(CQuorinMetDevice& device);

// The listed variable of that name (as the instrument spells it, case sensitive; the first of
// two alike), or nullptr.
CQuorinMetDataItem* FindVariable(const std::string& name,
                                 const CQuorinMetDevice& device = QuorinMetDevice);
