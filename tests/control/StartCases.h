// The Process page's Start: which codes the chosen items of the two machines set, for the
// command and for the window's button that calls it.
#pragma once

#include <cstdint>
#include <ostream>

struct StartCase {
    int LowItem;  // -1: none chosen
    int HighItem;
    int32_t LowState;  // 99: the state kept
    int32_t HighState;
};

inline std::ostream& operator<<(std::ostream& out, const StartCase& c) {
    return out << "items " << c.LowItem << ", " << c.HighItem;
}

inline const StartCase kStartCases[] = {
    {0, 0, 0, 0},    {1, 1, 16, 16}, {2, 3, 32, 96},  {4, 4, 64, 112},
    {-1, 2, 99, 80}, {3, 5, 48, 99}, {5, -1, 99, 99}, {3, 2, 48, 80},
};
