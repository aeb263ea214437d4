// The questions every part asks of a variable: its display groups, whether it is polled, and
// which listed variable has a name.
#include <gtest/gtest.h>

#include <cstdint>

#include "model/QuorinMetDataItem.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"

namespace {

CQuorinMetDataItem withTabMask(uint32_t tabMask) {
    CQuorinMetDataItem item;
    item.TabMask = static_cast<int32_t>(tabMask);
    return item;
}

TEST(DisplayGroup, GroupNumberSelectsItsTabMaskBitModulo32) {
    struct Case {
        uint32_t TabMask;
        int32_t Group;
        bool Member;
    };
    const Case cases[] = {
        {0x0001, 0, true},        {0x0002, 0, false},
        {0x0040, 6, true},  // Transients, the last named group
        {0x0080, 7, true},  // beyond the named groups: bit 7, not bit 0
        {0x0001, 7, false},       {0x0100, 8, true},
        {0x0002, 8, false},       {0x80000000u, 31, true},
        {0x80000000u, -1, true},                       // a cleared group selection asks for bit 31
        {0x7FFFFFFFu, -1, false}, {0x0001, 32, true},  // 32 wraps to group 0
        {0x0080, 39, true},       {0x0001, INT32_MIN, true},  // 2^31 modulo 32 is 0
        {0x0000, 0, false},       {0xFFFFFFFFu, 17, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inDisplayGroup(withTabMask(c.TabMask), c.Group), c.Member)
            << "TabMask 0x" << std::hex << c.TabMask << std::dec << ", group " << c.Group;
}

TEST(Polled, OnlyTheHiAndLoPrioritiesArePolled) {
    struct Case {
        int32_t DwnlPriority;
        bool Polled;
    };
    const Case cases[] = {
        {0, false},
        {kPriorityHi, true},
        {kPriorityLo, true},
        {kPriorityHi | kPriorityLo, true},
        {kPriorityInit, false},  // carried and shown, acted on by nobody
        {kPriorityInit | kPriorityLo, true},
        {8, false},
        {-1, true},
    };
    for (const Case& c : cases) {
        CQuorinMetDataItem item;
        item.DwnlPriority = c.DwnlPriority;
        EXPECT_EQ(isPolled(item), c.Polled) << "DwnlPriority " << c.DwnlPriority;
    }
}

TEST(FindVariable, ExactNameOfAListedVariable) {
    CQuorinMetDataItem first, lower, twin, unlisted;
    first.VarName = "ISet";
    lower.VarName = "iset";
    twin.VarName = "ISet";
    unlisted.VarName = "Gone";
    CQuorinMetDevice device;
    device.AddItem(first);
    device.AddItem(lower);
    device.AddItem(twin);
    device.AddItem(unlisted);
    device.Count = 3;  // the list shrank: the fourth entry is no longer listed

    struct Case {
        const char* Name;
        CQuorinMetDataItem* Found;
    };
    const Case cases[] = {
        {"ISet", &first},  // the first of two alike
        {"iset", &lower},  // case sensitive, as the instrument spells it
        {"ISET", nullptr}, {"ISe", nullptr}, {"ISet ", nullptr}, {"", nullptr}, {"Gone", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindVariable(c.Name, device), c.Found) << "\"" << c.Name << "\"";
}

TEST(FindVariable, SearchesTheProgramWideListByDefault) {
    EXPECT_EQ(FindVariable("ISet"), nullptr) << "the list starts empty";
    BuildDefaultTable(QuorinMetDevice);
    EXPECT_EQ(FindVariable("ISet"), &Variables.ISet);
    EXPECT_EQ(FindVariable("LoopQueryTime"), &Variables.LoopQueryTime);
}

}  // namespace
