// Building messages and matching reply lines, as tables of variables and lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "link/LineProtocol.h"
#include "model/QuorinMetDataItem.h"
#include "tests/link/PreviousRaw.h"

namespace {

CQuorinMetDataItem variable(const std::string& name, int32_t decWeight, float value) {
    CQuorinMetDataItem item;
    item.Init(name, "", decWeight, "%0.1f", value, kPriorityLo, 1);
    item.SetLimits("%0.1f", -1e9f, 1e9f, -1e9f, 1e9f, 0, 1, 0);
    return item;
}

struct MatchCase {
    const char* name;
    const char* line;
    int result;
    int32_t raw;  // ValueRaw afterwards; kPreviousRaw where no number was read
};

TEST(MatchReply, LinesAgainstOneVariable) {
    const MatchCase cases[] = {
        {"ISet", "ISet=25", 1, 25},
        {"ISet", "ISet =25", 1, 25},
        {"ISet", "ISet 25", 0, kPreviousRaw},
        {"ISet", "ISet = -7", 1, -7},
        {"ISet", "ISet =+12", 1, 12},
        {"ISet", "ISet =\t 42mA", 1, 42},
        {"ISet", "ISet =abc", 1, kPreviousRaw},
        {"ISet", "ISet =", 1, kPreviousRaw},
        {"ISet", "ISet =- 5", 1, kPreviousRaw},
        {"ISet", "ISet?", 0, kPreviousRaw},
        {"ISet", "ISet", 0, kPreviousRaw},
        {"ISet", "", 0, kPreviousRaw},
        {"ISet", "iset =5", 0, kPreviousRaw},
        // The name may stand anywhere in the line.
        {"ISet", "OK ISet =5", 1, 5},
        // A space after the name is enough; the value follows the first "=" after the name.
        {"ISet", "ISet is =8", 1, 8},
        {"ISet", "Q=1 ISet =9", 1, 9},
        {"ISet", "ISet =3 =4", 1, 3},
        // Only the leftmost occurrence is examined.
        {"ISet", "ISetMin =25", 0, kPreviousRaw},
        {"ISet", "ISetMin=3 ISet=4", 0, kPreviousRaw},
        {"ISetMin", "ISetMin =25", 1, 25},
        {"Time", "LoopQueryTime =500", 1, 500},
        // The line ends at its first NUL byte.
        {"ISet", "ISet\0=5", 0, kPreviousRaw},
        // A number beyond the 32-bit range is no value; the line still matches.
        {"ISet", "ISet =2147483648", 1, kPreviousRaw},
        {"ISet", "ISet =4294967301", 1, kPreviousRaw},
        {"ISet", "ISet =99999999999", 1, kPreviousRaw},
        {"ISet", "ISet =-2147483649", 1, kPreviousRaw},
        {"ISet", "ISet =2147483647", 1, INT32_MAX},
        {"ISet", "ISet =-2147483648", 1, INT32_MIN},
        // An empty name occurs at the start of every line.
        {"", "=5", 1, 5},
        {"", " x =7", 1, 7},
        {"", "x=5", 0, kPreviousRaw},
        {"", "", 0, kPreviousRaw},
    };
    for (const MatchCase& c : cases) {
        CQuorinMetDataItem item = variable(c.name, 0, 0);
        item.ValueRaw = kPreviousRaw;
        const int32_t changes = item.ChangeCount;
        EXPECT_EQ(matchReply(item, c.line), c.result) << c.name << " / " << c.line;
        EXPECT_EQ(item.ValueRaw, c.raw) << c.name << " / " << c.line;
        // A match takes the value over through RawToValue, which counts a change.
        EXPECT_EQ(item.ChangeCount, changes + c.result) << c.name << " / " << c.line;
        if (c.result == 1) {
            EXPECT_EQ(item.Value, static_cast<float>(c.raw)) << c.line;
        }
    }
}

TEST(MatchReply, ScalesTheRawValueAndEvaluates) {
    CQuorinMetDataItem item = variable("ISet", -1, 0);
    item.SetLimits("%0.1f", 0, 1199.9f, -10, 1200, 0, 1, 0);
    ASSERT_EQ(matchReply(item, "ISet =125"), 1);
    EXPECT_EQ(item.Value, 12.5f);
    EXPECT_EQ(item.Status, 0);
    ASSERT_EQ(matchReply(item, "ISet =12000"), 1);
    EXPECT_EQ(item.Value, 1200.0f);
    EXPECT_EQ(item.Status, kStatusClip | kStatusOverload);
    EXPECT_EQ(item.ValueClip, 1199.9f);
}

TEST(MatchReply, NoNumberRecomputesValueFromTheKeptRaw) {
    CQuorinMetDataItem item = variable("ISet", -1, 2.5f);
    item.ValueRaw = 40;
    ASSERT_EQ(matchReply(item, "ISet =abc"), 1);
    EXPECT_EQ(item.ValueRaw, 40);
    EXPECT_EQ(item.Value, 4.0f);
}

struct BuildCase {
    const char* name;
    int32_t decWeight;
    float value;
    MessageKind kind;
    const char* message;
    int32_t raw;
};

TEST(BuildMessage, QueriesAndWrites) {
    const BuildCase cases[] = {
        {"ISet", -1, 2.5f, MessageKind::Write, "ISet=25\r", 25},
        {"ISet", -1, 2.5f, MessageKind::Query, "ISet?\r", 25},
        {"HVSet", -3, 26.999f, MessageKind::Write, "HVSet=26999\r", 26999},
        {"DemodBW", -2, 3.5f, MessageKind::Write, "DemodBW=350\r", 350},
        {"GenFreq", 0, 25, MessageKind::Write, "GenFreq=25\r", 25},
        {"GenFreq", 0, 0, MessageKind::Write, "GenFreq=0\r", 0},
        {"Offset", 0, -7, MessageKind::Write, "Offset=-7\r", -7},
        {"Big", 0, 2147483520.0f, MessageKind::Write, "Big=2147483520\r", 2147483520},
        {"Coarse", 2, 1234, MessageKind::Write, "Coarse=12\r", 12},
    };
    for (const BuildCase& c : cases) {
        CQuorinMetDataItem item = variable(c.name, c.decWeight, c.value);
        item.ValueRaw = kPreviousRaw;
        const int32_t changes = item.ChangeCount;
        EXPECT_EQ(buildMessage(item, c.kind), c.message) << c.name;
        EXPECT_EQ(item.ValueRaw, c.raw) << c.name;
        EXPECT_EQ(item.ChangeCount, changes) << c.name;
    }
}

}  // namespace
