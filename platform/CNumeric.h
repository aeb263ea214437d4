// Number conversions in the C locale, whatever locale the process runs under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The C library's decimal conversion with "." as decimal point: white space, sign, digits,
// fraction, exponent; stops at the first character that does not fit; 0 when there is no number.
// When end is given it receives the first character not used (text itself when none was).
double parseDecimal(const char* text, const char** end = nullptr);

// The whole text as one decimal number, the rule for every number a person or another program
// hands in: an optional sign, then digits or "." with the fraction and exponent parseDecimal
// reads, and nothing before or after. No white space, no hexadecimal, no "inf" or "nan". A number
// beyond the double range is still read (as an infinity); the caller judges the size.
bool parseWholeDecimal(const std::string& text, double& value);

// Integer of the leading digits: white space, one optional sign, decimal digits up to the first
// other character; 0 without digits; the accumulation wraps in 32 bits. When fits is given it
// receives false when the digits name a number outside the signed 32-bit range.
int32_t parseInteger(const char* text, const char** end = nullptr, bool* fits = nullptr);

// True when a decimal number text (as read by parseDecimal) overflows a float to infinity:
// "1e999" or "1e39", but not an explicit "inf".
bool overflowsFloat(const char* text);

// Value of a hexadecimal digit of either case, or -1 for any other character.
int hexDigitValue(char c);

// snprintf in the C locale. The format must come from this program, never from outside input.
int formatC(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Signed decimal text of an integer ("-3", "0", "25").
std::string integerText(int64_t value);

}  // namespace platform
