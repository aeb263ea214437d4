// Formatting one value with a printf-style format text that comes from outside input.
#pragma once

#include <string>

// Longest text a formatted value may have (the original conversion buffer held 80 bytes).
constexpr size_t kMaxValueTextLength = 79;

// Largest width and precision of a conversion in the column texts, and in record and transient
// files, where the whole value is written: 255 keeps one value under a kilobyte or so.
constexpr int kMaxColumnField = 99;
constexpr int kMaxFileField = 255;

// True when the format is literal text (with "%%") and at most one floating conversion:
// "%" flags [width] [.precision] [l] one of f F e E g G a A, width and precision at most
// maxField (and no more digits than maxField has).
bool isSafeValueFormat(const std::string& format, int maxField = kMaxColumnField);

// The value formatted with the format in the C locale, cut to 79 characters. An empty format
// gives the empty text. A format that isSafeValueFormat rejects is never handed to printf:
// the value is then written with "%g" instead.
std::string formatValue(const std::string& format, double value);

// The same for record and transient files: the whole formatted value, never cut, with width
// and precision up to kMaxFileField; a larger width or precision is cut to kMaxFileField
// ("%999999999.3f" writes as "%255.3f"), so the value keeps its decimals.
std::string formatWholeValue(const std::string& format, double value);
