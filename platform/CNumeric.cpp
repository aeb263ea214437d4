// Number conversions in the C locale.
#include "platform/CNumeric.h"

#include <locale.h>

#include <cstdarg>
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

int32_t parseInteger(const char* text, const char** end) {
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
    while (*p >= '0' && *p <= '9') {
        accumulated = accumulated * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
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
