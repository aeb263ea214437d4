// Parsing of the instrument's command lines.
#include "sim/InstrumentCommand.h"

#include "platform/CNumeric.h"
#include "sim/InstrumentRegisters.h"

namespace {

constexpr const char* kMeasurementRequest = "MeasData?";

}  // namespace

bool parseWholeInteger(const std::string& text, int32_t& value) {
    const char* end = nullptr;
    value = platform::parseInteger(text.c_str(), &end);
    // An end still at the start means no number was found, and an end before the terminator means
    // other text follows, as in "12x".
    if (end == text.c_str() || *end != '\0')
        return false;
    // parseInteger wraps in 32 bits; the double reading shows when it did.
    return platform::parseDecimal(text.c_str()) == value;
}

InstrumentCommand parseCommand(const std::string& line) {
    InstrumentCommand command;
    if (line.empty())
        return command;
    // From here on each early return, and a failed lookup or value check, leaves the line Unknown.
    command.Kind = CommandKind::Unknown;
    // Tested before the query form: the request also ends in "?" and would otherwise be looked up
    // as a variable.
    if (line == kMeasurementRequest) {
        command.Kind = CommandKind::MeasurementRequest;
        return command;
    }
    if (line.back() == '?') {
        const int index = variableIndex(line.substr(0, line.size() - 1));
        if (index >= 0)
            command = {CommandKind::Query, index, 0};
        return command;
    }
    // The first "=" splits the line, so "ISet=5=6" gives the value text "5=6", which
    // parseWholeInteger rejects.
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return command;
    const int index = variableIndex(line.substr(0, equals));
    int32_t raw = 0;
    if (index >= 0 && parseWholeInteger(line.substr(equals + 1), raw)) {
        command = {CommandKind::Write, index, raw};
    }
    return command;
}
