// Which columns a run's plot shows: the quantities a C-V plot offers (the first of each is the
// one shown unless chosen otherwise) and the strips of a transient over time.
#pragma once

#include <array>
#include <string>
#include <vector>

inline constexpr std::array<const char*, 3> kCurrentVoltageX = {"ISet", "ISense", "PLoad"};
inline constexpr std::array<const char*, 6> kCurrentVoltageY = {"VSense", "ISense", "RDc",
                                                                "RAc",    "PLoad",  "TempEst"};
inline const std::vector<std::string> kTransientStrips = {"ISense", "VSense", "RDc"};
inline constexpr const char* kTimeName = "Time";
