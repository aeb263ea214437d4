// Windows-1252 differs from Latin-1 only in the bytes 0x80 to 0x9F.
#include "ui/Text1252.h"

#include <array>

namespace {

constexpr unsigned char kTableStart = 0x80;
constexpr char16_t kLatin1End = 0xFF;
constexpr char kMissing = '?';

// Unicode of the bytes 0x80 to 0x9F; the five unassigned bytes map to the control characters of
// the same number, as Windows does.
constexpr std::array<char16_t, 32> kHighBytes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool inTable(char16_t byte) {
    return byte >= kTableStart && byte < kTableStart + kHighBytes.size();
}

}  // namespace

QString fromWin1252(std::string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        result.append(QChar(inTable(byte) ? kHighBytes[byte - kTableStart] : char16_t{byte}));
    }
    return result;
}

std::string toWin1252(const QString& text) {
    std::string result;
    result.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code <= kLatin1End && !inTable(code)) {
            result.push_back(static_cast<char>(code));
            continue;
        }
        char byte = kMissing;
        for (size_t i = 0; i < kHighBytes.size(); ++i)
            if (kHighBytes[i] == code)
                byte = static_cast<char>(kTableStart + i);
        result.push_back(byte);
    }
    return result;
}
