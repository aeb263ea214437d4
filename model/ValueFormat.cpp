// Safe formatting of values with format texts from data set files and the grid.
#include "model/ValueFormat.h"

#include <cstring>

#include "platform/CNumeric.h"

namespace {

constexpr int kMaxFieldDigits = 2;  // width and precision up to 99

// Skips up to kMaxFieldDigits digits; false when there are more.
bool skipFieldDigits(const char*& p) {
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > kMaxFieldDigits)
            return false;
        ++p;
    }
    return true;
}

}  // namespace

bool isSafeValueFormat(const std::string& format) {
    int conversions = 0;
    const char* p = format.c_str();
    while (*p != '\0') {
        if (*p++ != '%')
            continue;
        if (*p == '%') {
            ++p;
            continue;
        }
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        if (!skipFieldDigits(p))
            return false;
        if (*p == '.') {
            ++p;
            if (!skipFieldDigits(p))
                return false;
        }
        if (*p == 'l')
            ++p;
        if (*p == '\0' || std::strchr("fFeEgGaA", *p) == nullptr)
            return false;
        ++p;
        if (++conversions > 1)
            return false;
    }
    return true;
}

std::string formatValue(const std::string& format, double value) {
    if (format.empty())
        return {};
    char buffer[kMaxValueTextLength + 1];
    if (isSafeValueFormat(format)) {
        // The format has been checked: at most one floating conversion, which takes value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        platform::formatC(buffer, sizeof buffer, format.c_str(), value);
#pragma GCC diagnostic pop
    } else {
        platform::formatC(buffer, sizeof buffer, "%g", value);
    }
    return buffer;
}
