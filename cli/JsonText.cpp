// Escaping texts and numbers for JSON.
#include "cli/JsonText.h"

#include <cmath>

#include "platform/CNumeric.h"

std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            platform::formatC(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    char text[32];
    platform::formatC(text, sizeof text, "%.9g", value);
    return text;
}
