// The column texts of a variable and their conversions back.
#include <gtest/gtest.h>

#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"

namespace {

// Checks the numbered text columns through which a variable is shown and edited. ColumnText turns
// a field into text and SetColumnText parses text back into the same field, with parsing rules
// that depend on the column. Tests work on the program-wide ISet after a rebuild of the default
// table and mix column access with direct field access to see what really changed.
class VariableColumns : public ::testing::Test {
protected:
    void SetUp() override { BuildDefaultTable(device_); }
    CQuorinMetDevice device_;
    // Bound before SetUp runs, which works because the rebuild refills this record in place.
    CQuorinMetDataItem& iset = Variables.ISet;
};

TEST_F(VariableColumns, NamesRunFromVarNameToTransData) {
    EXPECT_STREQ(ColumnNames[0], "VarName");
    EXPECT_STREQ(ColumnNames[1], "Value");
    EXPECT_STREQ(ColumnNames[8], "ValueMet");
    EXPECT_STREQ(ColumnNames[19], "Status");
    EXPECT_STREQ(ColumnNames[25], "Hint");
    EXPECT_STREQ(ColumnNames[26], "TransData");
}

// The position in this list is the column number. Columns 7 and 8 show the same 2.5, once with
// Format and once with FormatMet.
TEST_F(VariableColumns, TextsOfTheDefaultISet) {
    const char* expected[kColumnCount] = {
        "ISet",   "2.5",
        "mA",     "-1",
        "%0.1f",  "%06.1f",
        "0",      "2.5",
        "0002.5", "0.0",
        "2.5",    "0.0",
        "1199.9", "-10.0",
        "1200.0", "FLASH",
        "LO",     "0",
        "0",      "CORRECT",
        "0",      "",
        "",       "1",
        "0x003F", "Wished current value",
        "0",
    };
    for (int column = 0; column < kColumnCount; ++column)
        EXPECT_EQ(iset.ColumnText(column), expected[column]) << ColumnNames[column];
    // The numbers just outside 0 to 26 give empty text.
    EXPECT_EQ(iset.ColumnText(-1), "");
    EXPECT_EQ(iset.ColumnText(27), "");
}

struct NameCase {
    int column;
    const char* text;
    int32_t before;
    int32_t after;
};

// Names combine with "|" into a bit mask: "HI|INIT" is 1 + 4 = 5. Unknown, lower-case or empty
// text changes nothing, whereas "NODWNL" and "NO" set 0.
TEST_F(VariableColumns, NameColumnsParseExactlyOrLeaveTheField) {
    const NameCase cases[] = {
        {16, "HI|INIT", 2, 5},         {16, "hi", 2, 2},    {16, "", 2, 2},   {16, "NODWNL", 2, 0},
        {15, "FLASH|EMPHASIZE", 0, 3}, {15, "flash", 1, 1}, {15, "NO", 2, 0},
    };
    for (const NameCase& c : cases) {
        int32_t& field = c.column == 16 ? iset.DwnlPriority : iset.OvlAction;
        field = c.before;
        iset.SetColumnText(c.column, c.text);
        EXPECT_EQ(field, c.after) << c.column << " " << c.text;
    }
    // Values that have no matching name read as empty text.
    iset.DwnlPriority = 3;
    EXPECT_EQ(iset.ColumnText(16), "");
    iset.OvlAction = 9;
    EXPECT_EQ(iset.ColumnText(15), "");
}

struct TabMaskCase {
    const char* text;
    int32_t mask;
};

// At most four digits are taken, so "0x12345" gives 0x1234. Text without the exact prefix or
// without a digit after it leaves the 0x77 set beforehand.
TEST_F(VariableColumns, TabMaskNeedsLowerCaseHexPrefixAndReadsFourDigits) {
    const TabMaskCase cases[] = {
        {"0x12", 0x12}, {"0x12345", 0x1234}, {"0xfF", 0xFF}, {"0x0000", 0},  {"12", 0x77},
        {"0X12", 0x77}, {" 0x12", 0x77},     {"0x", 0x77},   {"0xg1", 0x77},
    };
    for (const TabMaskCase& c : cases) {
        iset.TabMask = 0x77;
        iset.SetColumnText(24, c.text);
        EXPECT_EQ(iset.TabMask, c.mask) << c.text;
    }
    iset.TabMask = 63;
    EXPECT_EQ(iset.ColumnText(24), "0x003F");
    iset.TabMask = 0;
    EXPECT_EQ(iset.ColumnText(24), "0x0000");
}

TEST_F(VariableColumns, OnlyTheValueColumnCountsAChange) {
    const int32_t before = iset.ChangeCount;
    // Column 11 is the lower clip limit, 6 the raw value and 3 the weight. Value 2.5 is now under
    // the limit 5, but Status is worked out only on assignment.
    iset.SetColumnText(11, "5");
    iset.SetColumnText(6, "77");
    iset.SetColumnText(3, "-2");
    EXPECT_EQ(iset.ChangeCount, before);
    EXPECT_EQ(iset.Value, 2.5f) << "ValueRaw and DecWeight do not touch Value";
    EXPECT_EQ(iset.Status, 0) << "a limit takes effect at the next assignment";

    iset.SetColumnText(1, "4");
    EXPECT_EQ(iset.ChangeCount, before + 1);
    EXPECT_EQ(iset.Status, kStatusClip) << "4 is below the new lower clip limit 5";
}

// 1.26 is shown as "1.3" by "%0.1f", so writing the shown text back changes the value.
TEST_F(VariableColumns, ValueTextCarriesOnlyTheFormatPrecision) {
    iset.SetValue(1.26f);
    iset.SetColumnText(1, iset.ColumnText(1));
    EXPECT_EQ(iset.Value, 1.3f);
}

TEST_F(VariableColumns, ClipColumnsAreTwoViewsOfOneField) {
    iset.SetColumnText(7, "12.5");
    EXPECT_EQ(iset.ColumnText(8), "0012.5");
    iset.SetColumnText(8, "3");
    EXPECT_EQ(iset.ValueClip, 3.0f);
    EXPECT_EQ(iset.ColumnText(7), "3.0");
}

// -20 is below both the clip limit 0 and the overload limit -10, and the text names the overload.
// Writing to this column is ignored.
TEST_F(VariableColumns, StatusIsReadOnlyAndTransDataHasAColumn) {
    iset.SetValue(-20);
    EXPECT_EQ(iset.ColumnText(19), "OVL");
    iset.SetColumnText(19, "CORRECT");
    EXPECT_EQ(iset.Status, 3);
    iset.SetColumnText(26, "1");
    EXPECT_EQ(iset.TransData, 1);
    // A column number past the end is ignored.
    iset.SetColumnText(27, "x");
    iset.SetColumnText(0, "ISetNew");
    EXPECT_EQ(iset.VarName, "ISetNew");
}

// Leading blanks are skipped and reading stops at the first character that is not a digit, so
// "12abc" gives 12.
TEST_F(VariableColumns, IntegerColumnsTakeLeadingDigits) {
    iset.SetColumnText(17, "12abc");
    iset.SetColumnText(18, "abc");
    iset.SetColumnText(23, " -4");
    EXPECT_EQ(iset.Uploads, 12);
    EXPECT_EQ(iset.Downloads, 0);
    EXPECT_EQ(iset.Control, -4);
}

}  // namespace
