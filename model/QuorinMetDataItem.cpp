// Scaling, evaluation, history and display text of a variable record.
#include "model/QuorinMetDataItem.h"

#include <cmath>
#include <limits>

#include "platform/CNumeric.h"

namespace {

constexpr int kValueMetColumn = 8;
constexpr uint32_t kDisplayGroupBits = 32;  // TabMask bits

// Products are formed in double and rounded to float32 after every step, as the instrument's
// own firmware and the stored files expect; one multiplication by a power of ten would differ.
// After 100 steps every float32 has reached 0 or infinity (or stays NaN), so a huge DecWeight
// from a data set file is cut there without changing the result.
constexpr int64_t kMaxScaleSteps = 100;

float scaleStepwise(float value, int64_t steps, double factor) {
    if (steps > kMaxScaleSteps)
        steps = kMaxScaleSteps;
    for (int64_t i = 0; i < steps; ++i)
        value = static_cast<float>(static_cast<double>(value) * factor);
    return value;
}

}  // namespace

CQuorinMetDataItem& CQuorinMetDataItem::Init(const std::string& varName, const std::string& unit,
                                             int32_t decWeight, const std::string& format,
                                             float initialValue, int32_t dwnlPriority,
                                             int32_t control) {
    VarName = varName;
    Unit = unit;
    DecWeight = decWeight;
    Format = format;
    DwnlPriority = dwnlPriority;
    Control = control;
    Value = initialValue;
    ValueInit = initialValue;
    ValueRaw = 0;
    DiscVals = 0;
    ChangeCount = 1;
    SyncCount = 0;
    GridCount = 0;
    ShownCount = 0;
    return *this;
}

CQuorinMetDataItem& CQuorinMetDataItem::SetLimits(const std::string& formatMet, float minClip,
                                                  float maxClip, float minOvl, float maxOvl,
                                                  int32_t ovlAction, int32_t tabMask,
                                                  int32_t transData) {
    FormatMet = formatMet;
    ValueMinClip = minClip;
    ValueMaxClip = maxClip;
    ValueMinOvl = minOvl;
    ValueMaxOvl = maxOvl;
    OvlAction = ovlAction;
    TabMask = tabMask;
    TransData = transData;
    Evaluate();
    return *this;
}

void CQuorinMetDataItem::SetDiscLabels(int32_t discVals, const std::string& label0,
                                       const std::string& label1) {
    DiscVals = discVals;
    DiscLabel0 = label0;
    DiscLabel1 = label1;
}

CQuorinMetDataItem& CQuorinMetDataItem::SetValue(float value) {
    Value = value;
    // Counters wrap silently after 2^32 changes; the signed differences stay meaningful.
    ChangeCount = static_cast<int32_t>(static_cast<uint32_t>(ChangeCount) + 1u);
    Evaluate();
    return *this;
}

CQuorinMetDataItem& CQuorinMetDataItem::SetValueText(const std::string& text) {
    // A number too large for the record would reach the instrument as the largest raw value.
    if (platform::overflowsFloat(text.c_str()))
        return *this;
    return SetValue(static_cast<float>(platform::parseDecimal(text.c_str())));
}

void CQuorinMetDataItem::Evaluate() {
    ValueClip = Value;
    Status = 0;
    // The lower tests fire unless the value is above the limit, so a NaN fires them;
    // the upper tests fire only on an ordered comparison.
    if (!(Value > ValueMinOvl))
        Status |= kStatusOverload;
    if (Value >= ValueMaxOvl)
        Status |= kStatusOverload;
    if (!(Value > ValueMinClip)) {
        Status |= kStatusClip;
        ValueClip = ValueMinClip;
    }
    if (Value >= ValueMaxClip) {
        Status |= kStatusClip;
        ValueClip = ValueMaxClip;
    }
}

int32_t CQuorinMetDataItem::ValueToRaw() {
    float scaled = Value;
    if (DecWeight > 0)
        scaled = scaleStepwise(scaled, DecWeight, 0.1);
    if (DecWeight < 0)
        scaled = scaleStepwise(scaled, -static_cast<int64_t>(DecWeight), 10.0);
    // Round half up for negative values too (-2.3 gives -2, -0.7 gives -1); saturate beyond
    // the 32-bit range; NaN gives 0.
    const double rounded = std::floor(static_cast<double>(scaled) + 0.5);
    if (std::isnan(rounded)) {
        ValueRaw = 0;
    } else if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        ValueRaw = std::numeric_limits<int32_t>::max();
    } else if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        ValueRaw = std::numeric_limits<int32_t>::min();
    } else {
        ValueRaw = static_cast<int32_t>(rounded);
    }
    return ValueRaw;
}

void CQuorinMetDataItem::RawToValue() {
    float value = static_cast<float>(ValueRaw);
    if (DecWeight > 0)
        value = scaleStepwise(value, DecWeight, 10.0);
    if (DecWeight < 0)
        value = scaleStepwise(value, -static_cast<int64_t>(DecWeight), 0.1);
    SetValue(value);
}

void CQuorinMetDataItem::PushHistory() {
    if (HistoryCount < kHistorySize)
        History[HistoryCount++] = Value;
}

std::string CQuorinMetDataItem::DisplayText() const {
    if (DiscVals == 0)
        return ColumnText(kValueMetColumn);
    std::string text;
    if (std::fabs(static_cast<double>(Value) - 0.0) < 0.1)
        text = DiscLabel0;
    if (std::fabs(static_cast<double>(Value) - 1.0) < 0.1)
        text = DiscLabel1;
    return text;
}

bool isPolled(const CQuorinMetDataItem& variable) {
    return (variable.DwnlPriority & (kPriorityHi | kPriorityLo)) != 0;
}

bool inDisplayGroup(const CQuorinMetDataItem& variable, int32_t group) {
    const uint32_t groupBit = 1u << (static_cast<uint32_t>(group) % kDisplayGroupBits);
    return (static_cast<uint32_t>(variable.TabMask) & groupBit) != 0;
}
