// The raw value a variable holds before a line is received, so a test sees whether the line set it.
#pragma once

#include <cstdint>

constexpr int32_t kPreviousRaw = 99;
