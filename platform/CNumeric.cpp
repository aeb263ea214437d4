// Number conversions in the C locale.
#include "platform/CNumeric.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

double parseDecimal(const char* text, const char** end) {
    char* stop = nullptr;
    const double value = strtod_l(text, &stop, cLocale());
    if (end != nullptr)
        *end = stop;
    return value;
}

bool parseWholeDecimal(const std::string& text, double& value) {
    const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (digits >= text.size() ||
        !((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.'))
        return false;
    // strtod reads "0x1p4" as a hexadecimal number; the files and the wire never hold one.
    if (text.find_first_of("xX") != std::string::npos)
        return false;
    const char* end = nullptr;
    const double number = parseDecimal(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return false;
    value = number;
    return true;
}

int32_t parseInteger(const char* text, const char** end, bool* fits) {
    const char* p = text;
    while (isCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    uint32_t accumulated = 0;
    // The magnitude stops growing once it has left the range; only the wrapped value goes on.
    const uint64_t limit = negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX};
    uint64_t magnitude = 0;
    while (*p >= '0' && *p <= '9') {
        accumulated = accumulated * 10u + static_cast<uint32_t>(*p - '0');
        if (magnitude <= limit)
            magnitude = magnitude * 10u + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    if (fits != nullptr)
        *fits = magnitude <= limit;
    if (p == digits) {
        if (end != nullptr)
            *end = text;
        return 0;
    }
    if (end != nullptr)
        *end = p;
    if (negative)
        accumulated = 0u - accumulated;
    return static_cast<int32_t>(accumulated);
}

bool overflowsFloat(const char* text) {
    const char* end = nullptr;
    const double value = parseDecimal(text, &end);
    if (!std::isinf(static_cast<float>(value)))
        return false;
    // An explicit infinity is written with letters; an overflowing number starts with a digit
    // or a decimal point after its white space and sign.
    const char* p = text;
    while (isCSpace(*p) || *p == '+' || *p == '-')
        ++p;
    return (*p >= '0' && *p <= '9') || *p == '.';
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int formatC(char* buffer, size_t size, const char* format, ...) {
    const locale_t previous = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    uselocale(previous);
    return length;
}

std::string integerText(int64_t value) {
    char buffer[24];
    formatC(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return buffer;
}

}  // namespace platform
