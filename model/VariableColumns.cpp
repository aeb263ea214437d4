// Conversions between a variable's fields and its column texts, from one table of columns.
#include "model/VariableColumns.h"

#include <span>
#include <string>

#include "model/ValueFormat.h"
#include "platform/CNumeric.h"

// Turns the fields of a variable record into column texts and back, driven by one constant table
// that holds a row per column. A row names the column, its kind and a pointer to the record member
// behind it; ColumnText and SetColumnText check the column number, pick the row by index and
// switch on its kind. Fields with coded values go through the name tables, which serve both
// directions. Only the Value column is set through the record's own setter; the other writable
// columns store straight into their field.
constexpr std::array<NamedValue, 4> OvlActionNames = {{
    {0, "NO"},
    {1, "FLASH"},
    {2, "EMPHASIZE"},
    {3, "FLASH|EMPHASIZE"},
}};

// Bit combinations without a row, such as 3 (HI and LO together), have no name: the column then
// shows an empty text, and no text can set them.
constexpr std::array<NamedValue, 6> DwnlPriorityNames = {{
    {0, "NODWNL"},
    {1, "HI"},
    {2, "LO"},
    {4, "INIT"},
    {5, "HI|INIT"},
    {6, "LO|INIT"},
}};

// Both bits set (3) reads the same as overload alone, so an overload hides a clip. The repeated
// name does no harm because this column is never read back from a text.
constexpr std::array<NamedValue, 4> StatusNames = {{
    {0, "CORRECT"},
    {1, "CLIP"},
    {2, "OVL"},
    {3, "OVL"},
}};

namespace {

using Item = CQuorinMetDataItem;

enum class ColumnKind {
    Text,     // a text field as it is
    Integer,  // a 32-bit field in decimal; leading digits are read back
    Decimal,  // a float field in the variable's format; read back as a decimal number
    Value,    // Value: shown as a Decimal, set as the operator sets it (a change is counted)
    Named,    // a field shown by its name in a name table; a text no name matches is ignored
    Shown,    // as Named, but never set from a text
    TabMask,  // "0x" and four upper-case hexadecimal digits
};

struct ColumnDescriptor {
    VariableColumn Column;
    const char* Name;
    ColumnKind Kind;
    // Each row fills only the pointer its Kind calls for and leaves the others null. The switches
    // dereference that pointer unchecked, so Kind and the filled pointer must agree.
    std::string Item::*TextField = nullptr;
    int32_t Item::*IntegerField = nullptr;  // also of Named, Shown and TabMask
    float Item::*DecimalField = nullptr;
    std::string Item::*FormatField = nullptr;  // the format a Decimal is shown with
    std::span<const NamedValue> Names;
};

constexpr ColumnDescriptor text(VariableColumn column, const char* name, std::string Item::*field) {
    return {column, name, ColumnKind::Text, field, nullptr, nullptr, nullptr, {}};
}
constexpr ColumnDescriptor integer(VariableColumn column, const char* name, int32_t Item::*field) {
    return {column, name, ColumnKind::Integer, nullptr, field, nullptr, nullptr, {}};
}
// The shown text can hold less than the field: 1.26 under the format "%.1f" shows as 1.3, and
// setting that text back stores 1.3.
constexpr ColumnDescriptor decimal(VariableColumn column, const char* name, float Item::*field,
                                   std::string Item::*format = &Item::Format,
                                   ColumnKind kind = ColumnKind::Decimal) {
    return {column, name, kind, nullptr, nullptr, field, format, {}};
}
constexpr ColumnDescriptor named(VariableColumn column, const char* name, int32_t Item::*field,
                                 std::span<const NamedValue> names,
                                 ColumnKind kind = ColumnKind::Named) {
    return {column, name, kind, nullptr, field, nullptr, nullptr, names};
}

// The row index is the column number that callers pass, so a new column needs its row at the
// matching place and a larger kColumnCount. ValueClip and ValueMet share one field; a text set
// into either lasts until the next Evaluate recomputes it.
constexpr std::array<ColumnDescriptor, kColumnCount> kColumns = {{
    text(kColVarName, "VarName", &Item::VarName),
    decimal(kColValue, "Value", &Item::Value, &Item::Format, ColumnKind::Value),
    text(kColUnit, "Unit", &Item::Unit),
    integer(kColDecWeight, "DecWeight", &Item::DecWeight),
    text(kColFormat, "Format", &Item::Format),
    text(kColFormatMet, "FormatMet", &Item::FormatMet),
    integer(kColValueRaw, "ValueRaw", &Item::ValueRaw),
    decimal(kColValueClip, "ValueClip", &Item::ValueClip),
    // The clipped value once more, in the panel's format.
    decimal(kColValueMet, "ValueMet", &Item::ValueClip, &Item::FormatMet),
    decimal(kColValueNom, "ValueNom", &Item::ValueNom),
    decimal(kColValueInit, "ValueInit", &Item::ValueInit),
    decimal(kColValueMinClip, "ValueMinClip", &Item::ValueMinClip),
    decimal(kColValueMaxClip, "ValueMaxClip", &Item::ValueMaxClip),
    decimal(kColValueMinOvl, "ValueMinOvl", &Item::ValueMinOvl),
    decimal(kColValueMaxOvl, "ValueMaxOvl", &Item::ValueMaxOvl),
    named(kColOvlAction, "OvlAction", &Item::OvlAction, OvlActionNames),
    named(kColDwnlPriority, "DwnlPriority", &Item::DwnlPriority, DwnlPriorityNames),
    integer(kColUploads, "Uploads", &Item::Uploads),
    integer(kColDownloads, "Downloads", &Item::Downloads),
    named(kColStatus, "Status", &Item::Status, StatusNames, ColumnKind::Shown),
    integer(kColDiscVals, "DiscVals", &Item::DiscVals),
    text(kColDiscLabel0, "DiscLabel0", &Item::DiscLabel0),
    text(kColDiscLabel1, "DiscLabel1", &Item::DiscLabel1),
    integer(kColControl, "Control", &Item::Control),
    {kColTabMask, "TabMask", ColumnKind::TabMask, nullptr, &Item::TabMask, nullptr, nullptr, {}},
    text(kColHint, "Hint", &Item::Hint),
    integer(kColTransData, "TransData", &Item::TransData),
}};

// Runs at compile time. Two swapped rows stop the build, and so does a row left out at the end,
// because its zeroed Column would not equal its index.
constexpr bool inColumnOrder() {
    for (int column = 0; column < kColumnCount; ++column)
        if (kColumns[column].Column != column)
            return false;
    return true;
}
static_assert(inColumnOrder(), "each row of kColumns at the index of its column");

constexpr std::array<const char*, kColumnCount> namesOf(
    const std::array<ColumnDescriptor, kColumnCount>& columns) {
    std::array<const char*, kColumnCount> names{};
    for (int column = 0; column < kColumnCount; ++column)
        names[column] = columns[column].Name;
    return names;
}

constexpr int kTabMaskDigits = 4;

// A value outside the table gives the empty text, not its number.
std::string nameOf(std::span<const NamedValue> table, int32_t value) {
    for (const NamedValue& entry : table)
        if (entry.Value == value)
            return entry.Name;
    return {};
}

// Each matching name assigns its value; a text that matches none leaves the field as it was.
void parseName(std::span<const NamedValue> table, const std::string& text, int32_t& field) {
    // The comparison is exact, including case and order: "HI|INIT" sets 5, while "INIT|HI" or "hi"
    // changes nothing.
    for (const NamedValue& entry : table)
        if (text == entry.Name)
            field = entry.Value;
}

std::string tabMaskText(int32_t mask) {
    // Four digits is a minimum width: a mask of 5 gives "0x0005", while -1 needs eight digits.
    // Even that takes 11 bytes with the prefix and the terminator, so it fits.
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
    // Stops at the first character that is no hexadecimal digit: "0x1F3Z" goes 1, 31, 499 and
    // stores 499.
    while (digits < kTabMaskDigits && 2 + digits < text.size()) {
        const int digit = platform::hexDigitValue(text[2 + digits]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
        ++digits;
    }
    // Without a digit after the prefix, as in "0xZZ", the old mask stays instead of becoming 0.
    if (digits > 0)
        mask = value;
}

bool isColumn(int column) {
    return column >= 0 && column < kColumnCount;
}

}  // namespace

// Built from the same rows at compile time, so the names follow the column order, and code that
// runs during static initialization can already read them.
constinit const std::array<const char*, kColumnCount> ColumnNames = namesOf(kColumns);

std::string CQuorinMetDataItem::ColumnText(int column) const {
    if (!isColumn(column))
        return {};
    const ColumnDescriptor& c = kColumns[column];
    switch (c.Kind) {
        case ColumnKind::Text:
            return this->*c.TextField;
        case ColumnKind::Integer:
            return platform::integerText(this->*c.IntegerField);
        case ColumnKind::Decimal:
        case ColumnKind::Value:
            // An empty format gives an empty text, and one that formatValue rejects falls back to
            // "%g", so a bad Format changes the look of the number but not the stored value.
            return formatValue(this->*c.FormatField, this->*c.DecimalField);
        case ColumnKind::Named:
        case ColumnKind::Shown:
            return nameOf(c.Names, this->*c.IntegerField);
        case ColumnKind::TabMask:
            return tabMaskText(this->*c.IntegerField);
    }
    return {};
}

// Apart from Value, a column set here neither counts a change nor evaluates. After a new limit,
// Status and ValueClip keep their old results until the next Evaluate.
void CQuorinMetDataItem::SetColumnText(int column, const std::string& text) {
    if (!isColumn(column))
        return;
    const ColumnDescriptor& c = kColumns[column];
    switch (c.Kind) {
        case ColumnKind::Text:
            this->*c.TextField = text;
            break;
        case ColumnKind::Integer:
            this->*c.IntegerField = platform::parseInteger(text.c_str());
            break;
        case ColumnKind::Decimal:
            this->*c.DecimalField = static_cast<float>(platform::parseDecimal(text.c_str()));
            break;
        case ColumnKind::Value:
            // Goes through SetValue, so ChangeCount rises even when the number is the same as
            // before; a number too large for a float is dropped and counts nothing.
            SetValueText(text);
            break;
        case ColumnKind::Named:
            parseName(c.Names, text, this->*c.IntegerField);
            break;
        case ColumnKind::Shown:
            // Status is a result of Evaluate, so a text for it is ignored.
            break;
        case ColumnKind::TabMask:
            parseTabMask(text, this->*c.IntegerField);
            break;
    }
}

// A value of 2.5 with Format "%.1f" and Unit "A" gives "2.5 A"; without a unit no trailing space
// is left.
std::string valueWithUnit(const CQuorinMetDataItem& item) {
    std::string text = item.ColumnText(kColValue);
    if (!item.Unit.empty())
        text += " " + item.Unit;
    return text;
}
