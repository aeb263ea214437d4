// One instrument variable: value, scaling, formats, limits, polling flags, counters and history.
#pragma once

#include <cstdint>
#include <string>

constexpr int kHistorySize = 100;
constexpr int kColumnCount = 27;

// Status bits of Evaluate.
constexpr int32_t kStatusClip = 1;
constexpr int32_t kStatusOverload = 2;

// DwnlPriority bits.
constexpr int32_t kPriorityHi = 1;
constexpr int32_t kPriorityLo = 2;
constexpr int32_t kPriorityInit = 4;

// OvlAction bits.
constexpr int32_t kOvlFlash = 1;
constexpr int32_t kOvlEmphasize = 2;

class CQuorinMetDataItem {
public:
    std::string VarName;
    int32_t ValueRaw = 0;
    std::string Unit;
    int32_t DecWeight = 0;
    std::string Format;
    std::string FormatMet;
    float Value = 0;
    float ValueClip = 0;
    float ValueNom = 0;
    float ValueInit = 0;
    float ValueMinClip = 0;
    float ValueMaxClip = 0;
    float ValueMinOvl = 0;
    float ValueMaxOvl = 0;
    int32_t OvlAction = 0;
    int32_t DwnlPriority = 0;
    int32_t Uploads = 0;
    int32_t Downloads = 0;
    int32_t Status = 0;
    int32_t DiscVals = 0;
    std::string DiscLabel0;
    std::string DiscLabel1;
    int32_t Control = 0;
    int32_t TabMask = 0;
    std::string Hint;
    int32_t TransData = 0;
    int32_t ChangeCount = 0;
    int32_t SyncCount = 0;
    int32_t GridCount = 0;
    int32_t ShownCount = 0;
    float History[kHistorySize] = {};
    int32_t HistoryCount = 0;

    // Sets name, unit, scaling, format, value (and ValueInit), priority and control; restarts
    // the change counters (ChangeCount 1, the copies 0). Does not evaluate.
    CQuorinMetDataItem& Init(const std::string& varName, const std::string& unit, int32_t decWeight,
                             const std::string& format, float initialValue, int32_t dwnlPriority,
                             int32_t control);
    // Sets the display format, the four limits, overload action, groups and transient flag;
    // evaluates.
    CQuorinMetDataItem& SetLimits(const std::string& formatMet, float minClip, float maxClip,
                                  float minOvl, float maxOvl, int32_t ovlAction, int32_t tabMask,
                                  int32_t transData);
    // Makes the variable discrete with the given number of states and the labels of states 0 and 1.
    void SetDiscLabels(int32_t discVals, const std::string& label0, const std::string& label1);

    float GetValue() const { return Value; }
    // Assigns the value, counts a change and evaluates.
    CQuorinMetDataItem& SetValue(float value);
    // Assigns the decimal number of the text (0 without one), counts a change and evaluates.
    CQuorinMetDataItem& SetValueText(const std::string& text);
    // Recomputes ValueClip and Status from Value and the limits.
    void Evaluate();
    // Scales Value to the integer sent on the wire, stores it in ValueRaw and returns it.
    int32_t ValueToRaw();
    // Value := ValueRaw x 10^DecWeight in float32 steps; counts a change and evaluates.
    void RawToValue();

    // Appends Value to the history unless it already holds 100 samples.
    void PushHistory();
    // Empties the history (the samples stay in memory).
    void ClearHistory() { HistoryCount = 0; }

    // The text a panel shows: a discrete label, or ValueClip formatted with FormatMet.
    std::string DisplayText() const;

    // Text of column 0..26 (empty outside that range).
    std::string ColumnText(int column) const;
    // Stores a text into column 0..26 (nothing outside that range or for the Status column).
    void SetColumnText(int column, const std::string& text);
};

// The variable has the HI or the LO poll priority: the polling engine asks the instrument for it
// and writes its changes. A variable with neither is never polled.
bool isPolled(const CQuorinMetDataItem& variable);

// The variable belongs to display group `group`: TabMask has bit group modulo 32 set, so a
// cleared group selection (-1) asks for bit 31.
bool inDisplayGroup(const CQuorinMetDataItem& variable, int32_t group);
