// The messages the instrument understands, parsed from one received line (no I/O).
#pragma once

#include <cstdint>
#include <string>

enum class CommandKind { Empty, Query, Write, MeasurementRequest, Unknown };

struct InstrumentCommand {
    CommandKind Kind = CommandKind::Empty;
    // Default-table index of the variable of a query or write.
    int Index = -1;
    // The value of a write.
    int32_t Raw = 0;
};

// The whole text as a 32-bit integer (leading white space and a sign allowed); false when
// anything else follows or the number lies outside the 32-bit range.
bool parseWholeInteger(const std::string& text, int32_t& value);

// "Name?" queries, "Name=<integer>" writes, "MeasData?" requests measurement data; an empty
// line is Empty; everything else (an unknown name, a value that is no 32-bit integer) is
// Unknown. The line comes without its CR.
InstrumentCommand parseCommand(const std::string& line);
