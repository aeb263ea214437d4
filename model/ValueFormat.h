// Formatting one value with a printf-style format text that comes from outside input.
#pragma once

#include <string>

// Longest text a formatted value may have (the original conversion buffer held 80 bytes).
constexpr size_t kMaxValueTextLength = 79;

// True when the format is literal text (with "%%") and at most one floating conversion:
// "%" flags [width] [.precision] [l] one of f F e E g G a A, width and precision at most 99.
bool isSafeValueFormat(const std::string& format);

// The value formatted with the format in the C locale, cut to 79 characters. An empty format
// gives the empty text. A format that isSafeValueFormat rejects is never handed to printf:
// the value is then written with "%g" instead.
std::string formatValue(const std::string& format, double value);
