// The default variable table against a fixture transcribed from the instrument's variable list.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "records/QuorinMetDevice.h"

namespace {

// Compares the built-in variable table, field by field, with a tab-separated fixture, and checks
// what building it a second time resets or keeps. Each fixture row is split into 20 text fields,
// which are converted to the type of the matching item field before the comparison.
// BuildDefaultTable fills the program-wide Variables and lists them in the device passed to it, so
// the records outlive each test's local device and carry state from one test to the next.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    // getline yields nothing after a final tab, so "a\t" would give one field instead of two. Rows
    // whose last column is empty would then miss the 20-field check.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// The fixture writes the degree byte as the escape \xB0.
std::string unescape(const std::string& text) {
    // This is the four-character text backslash, x, B, 0. The single byte that replaces it
    // contains no part of the escape, so the search from the start always ends.
    const std::string escape = "\\xB0";
    std::string result = text;
    for (size_t at = result.find(escape); at != std::string::npos; at = result.find(escape))
        result.replace(at, escape.size(), "\xB0");
    return result;
}

// The narrowing to float is needed for exact comparison: 26.999 as a double differs from the float
// stored in an item.
float floatOf(const std::string& text) {
    return static_cast<float>(platform::parseDecimal(text.c_str()));
}

// Base 16 accepts the text with or without a 0x prefix; text without a leading hex number makes
// stol throw, which fails the test.
int32_t hexOf(const std::string& text) {
    return static_cast<int32_t>(std::stol(text, nullptr, 16));
}

TEST(DefaultTable, EveryFieldOfEveryRowMatchesTheFixture) {
    // A difference here means a mistyped default: a wrong limit, format or flag would change
    // what the instrument is sent, what the panels show and what data set files hold.
    std::ifstream fixture(QUORINMET_TEST_DATA "/default-table.tsv");
    ASSERT_TRUE(fixture.is_open());
    CQuorinMetDevice device;
    BuildDefaultTable(device);
    ASSERT_EQ(device.Count, kDefaultVariableCount);

    std::string line;
    int rows = 0;
    while (std::getline(fixture, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = splitTabs(line);
        // This has to be an ASSERT, since the lines below read up to f[19].
        ASSERT_EQ(f.size(), 20u) << line;
        const int index = std::stoi(f[0]);
        // Rows must come in table order without gaps or repeats, because the index is compared
        // with a running count.
        ASSERT_EQ(index, rows);
        const CQuorinMetDataItem& item = *device.Items[index];
        SCOPED_TRACE(f[1]);
        EXPECT_EQ(item.VarName, f[1]);
        EXPECT_EQ(item.Unit, unescape(f[2]));
        EXPECT_EQ(item.DecWeight, std::stoi(f[3]));
        EXPECT_EQ(item.Format, f[4]);
        EXPECT_EQ(item.FormatMet, f[5]);
        EXPECT_EQ(item.Value, floatOf(f[6]));
        EXPECT_EQ(item.ValueInit, floatOf(f[6]));
        EXPECT_EQ(item.DwnlPriority, std::stoi(f[7]));
        EXPECT_EQ(item.Control, std::stoi(f[8]));
        EXPECT_EQ(item.TransData, std::stoi(f[9]));
        EXPECT_EQ(item.TabMask, hexOf(f[10]));
        EXPECT_EQ(item.ValueMinClip, floatOf(f[11]));
        EXPECT_EQ(item.ValueMaxClip, floatOf(f[12]));
        EXPECT_EQ(item.ValueMinOvl, floatOf(f[13]));
        EXPECT_EQ(item.ValueMaxOvl, floatOf(f[14]));
        EXPECT_EQ(item.OvlAction, std::stoi(f[15]));
        EXPECT_EQ(item.Hint, f[16]);
        EXPECT_EQ(item.DiscVals, std::stoi(f[17]));
        // Labels are compared only for discrete variables; for the others the fixture's last two
        // columns are not looked at.
        if (item.DiscVals != 0) {
            EXPECT_EQ(item.DiscLabel0, f[18]);
            EXPECT_EQ(item.DiscLabel1, f[19]);
        }
        EXPECT_EQ(item.ChangeCount, 1);
        EXPECT_EQ(item.SyncCount, 0);
        EXPECT_EQ(item.GridCount, 0);
        EXPECT_EQ(item.ShownCount, 0);
        EXPECT_EQ(item.ValueRaw, 0);
        ++rows;
    }
    // Catches a fixture that ends early, which the checks inside the loop would not notice.
    EXPECT_EQ(rows, kDefaultVariableCount);
}

TEST(DefaultTable, NotesThatLookLikeMistakes) {
    CQuorinMetDevice device;
    BuildDefaultTable(device);
    // Overloaded but not clipped between the two upper limits.
    Variables.IAcSet.SetValue(150);
    EXPECT_EQ(Variables.IAcSet.Status, kStatusOverload);
    // The two discrete variables always sit on their limits.
    EXPECT_EQ(Variables.HVConEna.Status, 3);
    EXPECT_EQ(Variables.ResSource.Status, 3);
    EXPECT_EQ(Variables.ResSource.DisplayText(), "RAc");
    EXPECT_EQ(Variables.HVConEna.DisplayText(), "ON");
    // The default 2.5 with DecWeight -1 is multiplied by ten once, giving 25.
    EXPECT_EQ(Variables.ISet.ValueToRaw(), 25);
}

// A rebuild must refill the same records, not append new ones: Count stays the same and Items[2]
// still points to Variables.ISet. The values, ChangeCount, SyncCount and the device's cursors and
// byte counts start over, while ValueNom, Uploads and the history survive.
TEST(DefaultTable, RebuildReinitialisesInPlaceAndKeepsHistoryAndCounters) {
    CQuorinMetDevice device;
    BuildDefaultTable(device);
    Variables.ISet.SetValue(99);
    Variables.ISet.ValueNom = 12;
    Variables.ISet.Uploads = 3;
    Variables.ISet.PushHistory();
    Variables.ISet.SyncCount = 5;
    device.HiCursor = 4;
    device.LoCursor = 2;
    device.RxLength = 17;
    device.TxCount = 80;
    device.RxCount = 60;
    // Saved rather than assumed to be 1, because the history belongs to a program-wide record and
    // may already hold samples from earlier tests.
    const int32_t history = Variables.ISet.HistoryCount;

    BuildDefaultTable(device);
    EXPECT_EQ(device.Count, kDefaultVariableCount);
    EXPECT_EQ(device.Items[2], &Variables.ISet);
    EXPECT_EQ(Variables.ISet.Value, 2.5f);
    EXPECT_EQ(Variables.ISet.ChangeCount, 1);
    EXPECT_EQ(Variables.ISet.SyncCount, 0);
    EXPECT_EQ(Variables.ISet.ValueNom, 12.0f);
    EXPECT_EQ(Variables.ISet.Uploads, 3);
    EXPECT_EQ(Variables.ISet.HistoryCount, history);
    EXPECT_EQ(device.HiCursor, 0);
    EXPECT_EQ(device.LoCursor, 0);
    EXPECT_EQ(device.RxLength, 0);
    EXPECT_EQ(device.TxCount, 0);
    EXPECT_EQ(device.RxCount, 0);
}

TEST(DefaultTable, GroupSizes) {
    CQuorinMetDevice device;
    BuildDefaultTable(device);
    // The sizes add up to more than the number of different variables shown in them, since one
    // mask can set several bits: ISet with 0x3F counts in groups 0 to 5.
    const int expected[7] = {9, 10, 8, 6, 4, 6, 4};
    for (int group = 0; group < 7; ++group) {
        int members = 0;
        for (int i = 0; i < device.Count; ++i)
            if (device.Items[i]->TabMask & (1 << group))
                ++members;
        EXPECT_EQ(members, expected[group]) << GroupNames[group];
    }
}

}  // namespace
