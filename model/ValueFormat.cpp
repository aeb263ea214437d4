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

// Copies a field's digits to checked. Digits naming more than maxField (or more digits than
// maxField has) are refused, or with cut, written as maxField.
bool takeFieldDigits(const char*& p, int maxField, bool cut, std::string& checked) {
    const int maxDigits = digitCount(maxField);
    const char* first = p;
    int number = 0;
    while (*p >= '0' && *p <= '9') {
        // Past the bound the number only has to stay past it, not grow without limit.
        if (number <= maxField)
            number = number * 10 + (*p - '0');
        ++p;
    }
    if (number <= maxField && p - first <= maxDigits) {
        checked.append(first, p);
        return true;
    }
    if (!cut)
        return false;
    // Leading zeros are no larger number: "%.0003f" is "%.3f".
    checked += platform::integerText(number <= maxField ? number : maxField);
    return true;
}

// Checks the format: literal text (with "%%") and at most one floating conversion, copied to
// checked. A width or precision beyond maxField is refused, or with cut, cut to maxField.
bool checkFormat(const std::string& format, int maxField, bool cut, std::string& checked) {
    checked.clear();
    int conversions = 0;
    const char* p = format.c_str();
    while (*p != '\0') {
        checked += *p;
        if (*p++ != '%')
            continue;
        if (*p == '%') {
            checked += *p++;
            continue;
        }
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            checked += *p++;
        if (!takeFieldDigits(p, maxField, cut, checked))
            return false;
        if (*p == '.') {
            checked += *p++;
            if (!takeFieldDigits(p, maxField, cut, checked))
                return false;
        }
        if (*p == 'l')
            checked += *p++;
        if (*p == '\0' || std::strchr("fFeEgGaA", *p) == nullptr)
            return false;
        checked += *p++;
        if (++conversions > 1)
            return false;
    }
    return true;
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
    std::string checked;
    return checkFormat(format, maxField, false, checked);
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
    std::string bounded;
    if (!checkFormat(format, kMaxFileField, true, bounded))
        return formatValue("%g", value);
    const int length = formatChecked(nullptr, 0, bounded, value);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    formatChecked(text.data(), text.size() + 1, bounded, value);
    return text;
}
