// The process states as the two process boxes show them: items, codes and names.
#include <gtest/gtest.h>

#include <string>

#include "process/ProcessStateNames.h"
#include "process/ProcessStates.h"

namespace {

// Checks how process state codes map to an item index and a name, for the low-level and the
// high-level machine. The item follows from the four bits above the lowest four, so the steps
// within a state share one entry. Idle and codes without an item both have an empty name, and only
// the index tells them apart: 0 against kNoStateItem. The last two tests tie run kinds and the
// code and name arrays to the same mapping.
TEST(ProcessStateNames, LowStatesByTheirUpperFourBits) {
    struct Case {
        int32_t State;
        int Item;
        const char* Name;
    };
    const Case cases[] = {
        {kLowIdle, 0, ""},
        {kLowStop, 1, "STOP"},
        {kLowAmbientSettling, 2, "AMBIENT SETTLING"},
        {kLowAmbientSettled, 2, "AMBIENT SETTLING"},  // a step within the state
        {kLowCurrentSettling, 3, "CURRENT SETTLING"},
        {kLowCurrentSettled, 3, "CURRENT SETTLING"},
        {kLowMeasData, 4, "MEAS DATA"},
        {kLowMeasDataWait, 4, "MEAS DATA"},
        {79, 4, "MEAS DATA"},
        {5, 0, ""},
        {80, kNoStateItem, ""},  // named by no item
        {96, kNoStateItem, ""},
        {256 + 16, 1, "STOP"},  // only the four bits above the steps count
        {-1, kNoStateItem, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lowStateItem(c.State), c.Item) << c.State;
        EXPECT_EQ(std::string(lowStateName(c.State)), c.Name) << c.State;
    }
}

// Here the item is not the value of the four bits itself: 32 has 2 in them but belongs to no item,
// while item 2 is AMBIENT RES.
TEST(ProcessStateNames, HighStatesByTheirUpperFourBits) {
    struct Case {
        int32_t State;
        int Item;
        const char* Name;
    };
    const Case cases[] = {
        {kHighIdle, 0, ""},
        {kHighStop, 1, "STOP"},  // a stop ends a run rather than being one
        {kHighStopDone, 1, "STOP"},
        {kHighAmbientRes, 2, "AMBIENT RES"},
        {kHighAmbientResTake, 2, "AMBIENT RES"},
        {kHighCvStart, 3, "CV PROCESS"},
        {kHighCvWrite, 3, "CV PROCESS"},
        {kHighTransient, 4, "TRANSIENT"},
        {kHighTransientEnd, 4, "TRANSIENT"},
        {32, kNoStateItem, ""},
        {48, kNoStateItem, ""},
        {64, kNoStateItem, ""},
        {128, kNoStateItem, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(highStateItem(c.State), c.Item) << c.State;
        // Both names are C strings, so the std::string makes this compare text rather than
        // pointers.
        EXPECT_EQ(std::string(highStateName(c.State)), c.Name) << c.State;
    }
}

TEST(ProcessStateNames, EachRunIsNamedAsItsStateWhileItGoes) {
    EXPECT_STREQ(runStateName(RunKind::AmbientRes), highStateName(kHighAmbientRes));
    EXPECT_STREQ(runStateName(RunKind::CurrentVoltage), highStateName(kHighCvStart));
    EXPECT_STREQ(runStateName(RunKind::Transient), highStateName(kHighTransient));
}

// The code and name arrays are indexed by item, so they must keep the same order; inserting or
// moving an entry in just one of them fails here.
TEST(ProcessStateNames, EachItemsCodeLeadsBackToIt) {
    for (int item = 0; item < static_cast<int>(LowCodes.size()); ++item) {
        EXPECT_EQ(lowStateItem(LowCodes[item]), item);
        EXPECT_EQ(std::string(lowStateName(LowCodes[item])), LowStateNames[item]);
    }
    for (int item = 0; item < static_cast<int>(HighCodes.size()); ++item) {
        EXPECT_EQ(highStateItem(HighCodes[item]), item);
        EXPECT_EQ(std::string(highStateName(HighCodes[item])), HighStateNames[item]);
    }
}

}  // namespace
