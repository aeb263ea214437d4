// Safe formatting of values with format texts from data set files and the grid.
#include "model/ValueFormat.h"

#include <cstring>

#include "platform/CNumeric.h"

namespace {

int digitCount(int number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

// Skips a field's digits; false when they are more than maxField has or name a larger number.
bool skipFieldDigits(const char*& p, int maxField) {
    const int maxDigits = digitCount(maxField);
    int digits = 0;
    int number = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > maxDigits)
            return false;
        number = number * 10 + (*p - '0');
        ++p;
    }
    return number <= maxField;
}

// Formats with a checked format (at most one floating conversion, which takes value).
int formatChecked(char* buffer, size_t size, const std::string& format, double value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return platform::formatC(buffer, size, format.c_str(), value);
#pragma GCC diagnostic pop
}

}  // namespace

bool isSafeValueFormat(const std::string& format, int maxField) {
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
        if (!skipFieldDigits(p, maxField))
            return false;
        if (*p == '.') {
            ++p;
            if (!skipFieldDigits(p, maxField))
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
        formatChecked(buffer, sizeof buffer, format, value);
    } else {
        platform::formatC(buffer, sizeof buffer, "%g", value);
    }
    return buffer;
}

std::string formatWholeValue(const std::string& format, double value) {
    if (format.empty())
        return {};
    if (!isSafeValueFormat(format, kMaxFileField))
        return formatValue("%g", value);
    const int length = formatChecked(nullptr, 0, format, value);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    formatChecked(text.data(), text.size() + 1, format, value);
    return text;
}
