// Building messages and matching reply lines.
#include "link/LineProtocol.h"

#include <cstring>

#include "platform/CNumeric.h"

std::string buildMessage(CQuorinMetDataItem& item, MessageKind kind) {
    item.ValueToRaw();
    if (kind == MessageKind::Query)
        return item.VarName + "?\r";
    return item.VarName + "=" + platform::integerText(item.ValueRaw) + "\r";
}

int matchReply(CQuorinMetDataItem& item, const char* line) {
    // Only the leftmost occurrence is examined, even when a later one would fit; an empty name
    // occurs at the start of every line.
    const char* occurrence = std::strstr(line, item.VarName.c_str());
    if (occurrence == nullptr)
        return 0;
    const char* separator = std::strpbrk(occurrence, " =");
    if (separator != occurrence + item.VarName.size())
        return 0;
    const char* equals = std::strchr(occurrence, '=');
    if (equals == nullptr)
        return 0;
    // A "%d" read; without a number ValueRaw keeps its content and the line still counts. A
    // number beyond the 32-bit range is no value either: wrapped, it would show a wrong one.
    const char* end = nullptr;
    bool fits = true;
    const int32_t raw = platform::parseInteger(equals + 1, &end, &fits);
    if (end != equals + 1 && fits)
        item.ValueRaw = raw;
    item.RawToValue();
    return 1;
}
