// The strict integer conversion of settings values.
#include "store/StrictInteger.h"

#include <limits>

#include "platform/CNumeric.h"

namespace {

constexpr int kDecimalBase = 10;
constexpr int kHexBase = 16;
constexpr size_t kHexPrefixLength = 2;

}  // namespace

bool parseStrictInteger(const std::string& text, int32_t& value) {
    size_t pos = 0;
    int base = kDecimalBase;
    // A sign belongs to decimal texts only: "-0x10" and "+0x0A" are not integers.
    if (text.size() > kHexPrefixLength && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = kHexBase;
        pos = kHexPrefixLength;
    }
    const bool negative = base == kDecimalBase && !text.empty() && text[0] == '-';
    if (base == kDecimalBase && !text.empty() && (text[0] == '-' || text[0] == '+'))
        ++pos;
    if (pos == text.size())
        return false;

    // Hexadecimal texts name a 32-bit pattern; decimal ones a signed number.
    const uint64_t limit = base == kHexBase ? std::numeric_limits<uint32_t>::max()
                           : negative       ? uint64_t{1} << 31
                                            : std::numeric_limits<int32_t>::max();
    uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = platform::hexDigitValue(text[pos]);
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (magnitude > limit)
            return false;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}
