// Conversions between a variable's fields and its column texts.
#include "model/VariableColumns.h"

#include "model/ValueFormat.h"
#include "platform/CNumeric.h"

const std::array<const char*, kColumnCount> ColumnNames = {
    "VarName",      "Value",       "Unit",        "DecWeight",  "Format",       "FormatMet",
    "ValueRaw",     "ValueClip",   "ValueMet",    "ValueNom",   "ValueInit",    "ValueMinClip",
    "ValueMaxClip", "ValueMinOvl", "ValueMaxOvl", "OvlAction",  "DwnlPriority", "Uploads",
    "Downloads",    "Status",      "DiscVals",    "DiscLabel0", "DiscLabel1",   "Control",
    "TabMask",      "Hint",        "TransData",
};

const std::array<NamedValue, 4> OvlActionNames = {{
    {0, "NO"},
    {1, "FLASH"},
    {2, "EMPHASIZE"},
    {3, "FLASH|EMPHASIZE"},
}};

const std::array<NamedValue, 6> DwnlPriorityNames = {{
    {0, "NODWNL"},
    {1, "HI"},
    {2, "LO"},
    {4, "INIT"},
    {5, "HI|INIT"},
    {6, "LO|INIT"},
}};

const std::array<NamedValue, 4> StatusNames = {{
    {0, "CORRECT"},
    {1, "CLIP"},
    {2, "OVL"},
    {3, "OVL"},
}};

namespace {

constexpr int kTabMaskDigits = 4;

template <size_t N>
std::string nameOf(const std::array<NamedValue, N>& table, int32_t value) {
    for (const NamedValue& entry : table)
        if (entry.Value == value)
            return entry.Name;
    return {};
}

// Each matching name assigns its value; a text that matches none leaves the field as it was.
template <size_t N>
void parseName(const std::array<NamedValue, N>& table, const std::string& text, int32_t& field) {
    for (const NamedValue& entry : table)
        if (text == entry.Name)
            field = entry.Value;
}

float decimalOf(const std::string& text) {
    return static_cast<float>(platform::parseDecimal(text.c_str()));
}

int32_t integerOf(const std::string& text) {
    return platform::parseInteger(text.c_str());
}

std::string tabMaskText(int32_t mask) {
    char buffer[16];
    platform::formatC(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(mask));
    return buffer;
}

// "0x" (lower-case x, nothing before it) and one to four hexadecimal digits; the rest is ignored.
void parseTabMask(const std::string& text, int32_t& mask) {
    if (text.size() < 3 || text[0] != '0' || text[1] != 'x')
        return;
    int32_t value = 0;
    size_t digits = 0;
    while (digits < kTabMaskDigits && 2 + digits < text.size()) {
        const int digit = platform::hexDigitValue(text[2 + digits]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
        ++digits;
    }
    if (digits > 0)
        mask = value;
}

}  // namespace

std::string CQuorinMetDataItem::ColumnText(int column) const {
    switch (column) {
        case 0:
            return VarName;
        case 1:
            return formatValue(Format, Value);
        case 2:
            return Unit;
        case 3:
            return platform::integerText(DecWeight);
        case 4:
            return Format;
        case 5:
            return FormatMet;
        case 6:
            return platform::integerText(ValueRaw);
        case 7:
            return formatValue(Format, ValueClip);
        case 8:
            return formatValue(FormatMet, ValueClip);
        case 9:
            return formatValue(Format, ValueNom);
        case 10:
            return formatValue(Format, ValueInit);
        case 11:
            return formatValue(Format, ValueMinClip);
        case 12:
            return formatValue(Format, ValueMaxClip);
        case 13:
            return formatValue(Format, ValueMinOvl);
        case 14:
            return formatValue(Format, ValueMaxOvl);
        case 15:
            return nameOf(OvlActionNames, OvlAction);
        case 16:
            return nameOf(DwnlPriorityNames, DwnlPriority);
        case 17:
            return platform::integerText(Uploads);
        case 18:
            return platform::integerText(Downloads);
        case 19:
            return nameOf(StatusNames, Status);
        case 20:
            return platform::integerText(DiscVals);
        case 21:
            return DiscLabel0;
        case 22:
            return DiscLabel1;
        case 23:
            return platform::integerText(Control);
        case 24:
            return tabMaskText(TabMask);
        case 25:
            return Hint;
        case 26:
            return platform::integerText(TransData);
        default:
            return {};
    }
}

void CQuorinMetDataItem::SetColumnText(int column, const std::string& text) {
    switch (column) {
        case 0:
            VarName = text;
            break;
        case 1:
            SetValueText(text);
            break;
        case 2:
            Unit = text;
            break;
        case 3:
            DecWeight = integerOf(text);
            break;
        case 4:
            Format = text;
            break;
        case 5:
            FormatMet = text;
            break;
        case 6:
            ValueRaw = integerOf(text);
            break;
        case 7:
            ValueClip = decimalOf(text);
            break;
        case 8:
            ValueClip = decimalOf(text);
            break;
        case 9:
            ValueNom = decimalOf(text);
            break;
        case 10:
            ValueInit = decimalOf(text);
            break;
        case 11:
            ValueMinClip = decimalOf(text);
            break;
        case 12:
            ValueMaxClip = decimalOf(text);
            break;
        case 13:
            ValueMinOvl = decimalOf(text);
            break;
        case 14:
            ValueMaxOvl = decimalOf(text);
            break;
        case 15:
            parseName(OvlActionNames, text, OvlAction);
            break;
        case 16:
            parseName(DwnlPriorityNames, text, DwnlPriority);
            break;
        case 17:
            Uploads = integerOf(text);
            break;
        case 18:
            Downloads = integerOf(text);
            break;
        case 20:
            DiscVals = integerOf(text);
            break;
        case 21:
            DiscLabel0 = text;
            break;
        case 22:
            DiscLabel1 = text;
            break;
        case 23:
            Control = integerOf(text);
            break;
        case 24:
            parseTabMask(text, TabMask);
            break;
        case 25:
            Hint = text;
            break;
        case 26:
            TransData = integerOf(text);
            break;
        default:
            break;  // out of range, and the read-only Status column
    }
}
