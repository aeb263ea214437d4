// The items of the two process boxes.
#include "process/ProcessStateNames.h"

#include <cstddef>

// Turns a state code into the text of its process box by dropping the step bits and looking up the
// rest in LowCodes or HighCodes, so each name must stand at the index of its code. State 99, for
// example, masks to 96, which is item 3, "CV PROCESS".
const std::array<const char*, 5> LowStateNames = {"", "STOP", "AMBIENT SETTLING",
                                                  "CURRENT SETTLING", "MEAS DATA"};
const std::array<const char*, 5> HighStateNames = {"", "STOP", "AMBIENT RES", "CV PROCESS",
                                                   "TRANSIENT"};

namespace {

constexpr int kStopItem = 1;

int itemOf(const std::array<int32_t, 5>& codes, int32_t state) {
    for (int i = 0; i < static_cast<int>(codes.size()); ++i)
        if (codes[i] == (state & kStateGroupMask))
            return i;
    return kNoStateItem;
}

const char* nameOf(const std::array<const char*, 5>& names, int item) {
    return item == kNoStateItem ? "" : names[item];
}

}  // namespace

int lowStateItem(int32_t lowState) {
    return itemOf(LowCodes, lowState);
}

int highStateItem(int32_t highState) {
    return itemOf(HighCodes, highState);
}

const char* lowStateName(int32_t lowState) {
    return nameOf(LowStateNames, lowStateItem(lowState));
}

const char* highStateName(int32_t highState) {
    return nameOf(HighStateNames, highStateItem(highState));
}

// The value of run is an offset into the names, so RunKind must keep their order: 0 gives item 2,
// "AMBIENT RES".
const char* runStateName(RunKind run) {
    // The items of the three runs follow STOP.
    return HighStateNames[kStopItem + 1 + static_cast<std::size_t>(run)];
}
