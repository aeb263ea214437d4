// JSON texts for the command line's summaries.
#pragma once

#include <string>

// The text as a JSON string, quotes included; control characters, quotes and backslashes are
// escaped, other bytes pass as they are.
std::string jsonString(const std::string& text);

// The number in the C locale with up to 9 significant digits; null when it is not finite.
std::string jsonNumber(double value);
