// A field of a comma-separated file: quoted, with its quotes doubled, where it holds a comma, a
// quote or a line break.
#pragma once

#include <string>

inline std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
