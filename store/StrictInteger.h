// The strict integer conversion the settings file uses: the whole text or nothing.
#pragma once

#include <cstdint>
#include <string>

// Parses an optionally signed decimal integer, or "0x"/"0X" and hexadecimal digits (no sign) when
// the text is longer than two characters. The whole text must fit: no blanks, no trailing
// characters, decimal within 32 bits, hexadecimal up to 0xFFFFFFFF (wrapping to negative). Returns
// false and leaves value alone otherwise, also for the empty text.
bool parseStrictInteger(const std::string& text, int32_t& value);
