// Numbers in a plan's messages and result files as JSON writes them.
#pragma once

#include <string>

// The shortest text that reads back as the same double, with "." whatever the locale.
std::string jsonNumberText(double value);
