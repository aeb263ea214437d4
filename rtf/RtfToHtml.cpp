// RTF reader that writes the text of a document with its character formatting as HTML.
#include "rtf/RtfToHtml.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/CNumeric.h"

namespace {

// Groups nested deeper than this share the state of the deepest kept group, so hostile nesting
// costs neither memory nor stack.
constexpr size_t kMaxDepth = 256;
// Word's largest font size, 1638 pt, in half points; beyond it the view would only lay out
// absurdly large glyphs.
constexpr int32_t kMaxHalfPoints = 3276;
constexpr int32_t kMaxColorComponent = 255;
// Replacement characters that follow a \u escape when no \uc says otherwise.
constexpr int32_t kDefaultUnicodeSkip = 1;
// One beyond the largest parameter magnitude, so that -2147483648 is still in range.
constexpr int64_t kParamLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
// \u takes a signed 16-bit number; negative ones stand for the upper half of the range.
constexpr int64_t kUnicodeWrap = 0x10000;

// RTF paragraphs have no spacing of their own, and every space and tab in them counts. Line ends
// go only before paragraphs: Qt adds any white space after the last one, even after </html>, to
// its text.
constexpr std::string_view kParagraphStart =
    "\n<p style=\"margin-top:0; margin-bottom:0; white-space:pre-wrap;\">";
// Qt drops an empty <p>, and a lone <br> in one gives it two lines; this is how Qt itself
// writes an empty paragraph.
constexpr std::string_view kEmptyParagraph =
    "\n<p style=\"-qt-paragraph-type:empty; margin-top:0; margin-bottom:0;\"><br></p>";

constexpr char32_t kTab = 0x09;
constexpr char32_t kNoBreakSpace = 0xA0;
constexpr char32_t kSoftHyphen = 0xAD;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateEnd = 0xE000;
constexpr char32_t kFirstSupplementary = 0x10000;

// Windows-1252 at 0x80 to 0x9F; its five unassigned codes read as the replacement character.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC,       kReplacement, 0x201A, 0x0192, 0x201E, 0x2026,       0x2020, 0x2021,
    0x02C6,       0x2030,       0x0160, 0x2039, 0x0152, kReplacement, 0x017D, kReplacement,
    kReplacement, 0x2018,       0x2019, 0x201C, 0x201D, 0x2022,       0x2013, 0x2014,
    0x02DC,       0x2122,       0x0161, 0x203A, 0x0153, kReplacement, 0x017E, 0x0178};

char32_t decodeCp1252(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return byte;
}

// Control characters (C0, DEL, C1) carry no text; the tab is the one kept.
bool isText(char32_t c) {
    return c == kTab || (c >= 0x20 && (c < 0x7F || c >= 0xA0));
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

enum class TokenKind { GroupStart, GroupEnd, Text, Word, Symbol };

struct Token {
    TokenKind kind;
    // Text: the byte, also of a \'hh escape. Symbol: the character after the backslash.
    uint8_t byte = 0;
    std::string_view word{};
    int32_t param = 0;
    bool hasParam = false;
};

// Splits RTF into group marks, control words, control symbols and text bytes.
class Lexer {
public:
    explicit Lexer(std::string_view rtf) : rtf_(rtf) {}

    // The next token, or none at the end of the input.
    std::optional<Token> next() {
        while (pos_ < rtf_.size()) {
            const auto c = static_cast<uint8_t>(rtf_[pos_++]);
            if (c == '{')
                return Token{TokenKind::GroupStart};
            if (c == '}')
                return Token{TokenKind::GroupEnd};
            if (c == '\\') {
                if (auto token = escape())
                    return token;
            } else if (c >= 0x20) {
                return Token{TokenKind::Text, c};
            }
            // Line ends only wrap the source; other raw control bytes (NUL, tab) are no text.
        }
        return std::nullopt;
    }

private:
    std::optional<Token> escape() {
        if (pos_ == rtf_.size())
            return std::nullopt;
        const char c = rtf_[pos_];
        if (isLetter(c))
            return controlWord();
        ++pos_;
        if (c == '\'')
            return hexByte();
        // A backslash before a line end is a paragraph mark.
        if (c == '\r' || c == '\n')
            return Token{TokenKind::Word, 0, "par"};
        return Token{TokenKind::Symbol, static_cast<uint8_t>(c)};
    }

    // A \'hh escape; one cut short or with a wrong digit is dropped.
    std::optional<Token> hexByte() {
        int value = 0;
        for (int digits = 0; digits < 2; ++digits) {
            const int digit = pos_ < rtf_.size() ? platform::hexDigitValue(rtf_[pos_]) : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
            ++pos_;
        }
        return Token{TokenKind::Text, static_cast<uint8_t>(value)};
    }

    Token controlWord() {
        Token token{TokenKind::Word};
        const size_t start = pos_;
        while (pos_ < rtf_.size() && isLetter(rtf_[pos_]))
            ++pos_;
        token.word = rtf_.substr(start, pos_ - start);
        const bool negative =
            pos_ + 1 < rtf_.size() && rtf_[pos_] == '-' && isDigit(rtf_[pos_ + 1]);
        if (negative)
            ++pos_;
        if (pos_ < rtf_.size() && isDigit(rtf_[pos_])) {
            int64_t magnitude = 0;
            while (pos_ < rtf_.size() && isDigit(rtf_[pos_])) {
                magnitude = std::min(magnitude * 10 + (rtf_[pos_] - '0'), kParamLimit);
                ++pos_;
            }
            token.hasParam = true;
            token.param =
                static_cast<int32_t>(negative ? -magnitude : std::min(magnitude, kParamLimit - 1));
        }
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ')
            ++pos_;
        // Binary data may hold any byte, braces and backslashes too.
        if (token.word == "bin" && token.param > 0)
            pos_ += std::min(static_cast<size_t>(token.param), rtf_.size() - pos_);
        return token;
    }

    std::string_view rtf_;
    size_t pos_ = 0;
};

// Character formatting as it goes out, the colour taken from the colour table.
struct SpanStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t halfPoints = 0;  // 0: the view's own size
    std::optional<uint32_t> rgb{};

    bool operator==(const SpanStyle&) const = default;
};

// Collects paragraphs of styled text as HTML.
class HtmlWriter {
public:
    void character(char32_t c, const SpanStyle& style) {
        openParagraph();
        if (style != shown_) {
            closeSpan();
            openSpan(style);
        }
        appendEscaped(c);
    }

    void lineBreak() {
        openParagraph();
        html_ += "<br>";
    }

    void endParagraph() {
        if (!inParagraph_) {
            html_ += kEmptyParagraph;
            return;
        }
        closeSpan();
        html_ += "</p>";
        inParagraph_ = false;
    }

    std::string finish() {
        if (inParagraph_)
            endParagraph();
        html_ += "</body></html>";
        return std::move(html_);
    }

private:
    void openParagraph() {
        if (inParagraph_)
            return;
        html_ += kParagraphStart;
        inParagraph_ = true;
    }

    void openSpan(const SpanStyle& style) {
        shown_ = style;
        if (style == SpanStyle{})
            return;
        html_ += "<span style=\"";
        if (style.bold)
            html_ += "font-weight:bold; ";
        if (style.italic)
            html_ += "font-style:italic; ";
        if (style.underline)
            html_ += "text-decoration:underline; ";
        if (style.halfPoints > 0) {
            html_ += "font-size:" + std::to_string(style.halfPoints / 2);
            html_ += style.halfPoints % 2 != 0 ? ".5pt; " : "pt; ";
        }
        if (style.rgb) {
            constexpr std::string_view kHexDigits = "0123456789abcdef";
            html_ += "color:#";
            for (int shift = 20; shift >= 0; shift -= 4)
                html_ += kHexDigits[(*style.rgb >> shift) & 0xF];
            html_ += "; ";
        }
        html_.pop_back();
        html_ += "\">";
    }

    void closeSpan() {
        if (shown_ != SpanStyle{})
            html_ += "</span>";
        shown_ = SpanStyle{};
    }

    void appendEscaped(char32_t c) {
        switch (c) {
            case '&':
                html_ += "&amp;";
                return;
            case '<':
                html_ += "&lt;";
                return;
            case '>':
                html_ += "&gt;";
                return;
            case '"':
                html_ += "&quot;";
                return;
            case '\'':
                html_ += "&#39;";
                return;
            default:
                appendUtf8(c);
        }
    }

    void appendUtf8(char32_t c) {
        if (c < 0x80) {
            html_ += static_cast<char>(c);
        } else if (c < 0x800) {
            html_ += static_cast<char>(0xC0 | (c >> 6));
            html_ += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            html_ += static_cast<char>(0xE0 | (c >> 12));
            html_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            html_ += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            html_ += static_cast<char>(0xF0 | (c >> 18));
            html_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            html_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            html_ += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    std::string html_ = "<html><body>";
    bool inParagraph_ = false;
    SpanStyle shown_;
};

struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t halfPoints = 0;
    int32_t colorIndex = 0;
};

enum class Destination { Text, ColorTable, Skipped };

struct GroupState {
    CharFormat format;
    int32_t unicodeSkip = kDefaultUnicodeSkip;
    Destination destination = Destination::Text;
};

enum class Action {
    Paragraph,
    LineBreak,
    Character,
    Bold,
    Italic,
    Underline,
    UnderlineOff,
    FontSize,
    Color,
    Plain,
    Unicode,
    UnicodeSkip,
    ColorTable,
    Skip,
};

struct WordAction {
    std::string_view word;
    Action action;
    char32_t character = 0;
};

constexpr std::array kWordActions = {
    WordAction{"par", Action::Paragraph},
    WordAction{"line", Action::LineBreak},
    WordAction{"tab", Action::Character, kTab},
    WordAction{"emdash", Action::Character, 0x2014},
    WordAction{"endash", Action::Character, 0x2013},
    WordAction{"bullet", Action::Character, 0x2022},
    WordAction{"lquote", Action::Character, 0x2018},
    WordAction{"rquote", Action::Character, 0x2019},
    WordAction{"ldblquote", Action::Character, 0x201C},
    WordAction{"rdblquote", Action::Character, 0x201D},
    WordAction{"b", Action::Bold},
    WordAction{"i", Action::Italic},
    WordAction{"ul", Action::Underline},
    WordAction{"ulnone", Action::UnderlineOff},
    WordAction{"fs", Action::FontSize},
    WordAction{"cf", Action::Color},
    WordAction{"plain", Action::Plain},
    WordAction{"u", Action::Unicode},
    WordAction{"uc", Action::UnicodeSkip},
    WordAction{"colortbl", Action::ColorTable},
    // Destinations whose text is not part of the shown document.
    WordAction{"fonttbl", Action::Skip},
    WordAction{"stylesheet", Action::Skip},
    WordAction{"info", Action::Skip},
    WordAction{"pict", Action::Skip},
    WordAction{"header", Action::Skip},
    WordAction{"headerl", Action::Skip},
    WordAction{"headerr", Action::Skip},
    WordAction{"headerf", Action::Skip},
    WordAction{"footer", Action::Skip},
    WordAction{"footerl", Action::Skip},
    WordAction{"footerr", Action::Skip},
    WordAction{"footerf", Action::Skip},
};

struct SymbolCharacter {
    char symbol;
    char32_t character;
};

constexpr std::array kSymbolCharacters = {
    SymbolCharacter{'{', '{'},         SymbolCharacter{'}', '}'},
    SymbolCharacter{'\\', '\\'},       SymbolCharacter{'~', kNoBreakSpace},
    SymbolCharacter{'-', kSoftHyphen},
};

struct ColorComponent {
    std::string_view word;
    int shift;
};

constexpr std::array kColorComponents = {
    ColorComponent{"red", 16},
    ColorComponent{"green", 8},
    ColorComponent{"blue", 0},
};

// Walks the tokens with a stack of group states and hands the text to the writer.
class Converter {
public:
    explicit Converter(std::string_view rtf) : lexer_(rtf) {
        groups_.reserve(kMaxDepth + 1);
        groups_.emplace_back();
    }

    std::string run() {
        while (const auto token = lexer_.next())
            take(*token);
        flushSurrogate();
        return writer_.finish();
    }

private:
    void take(const Token& token) {
        if (token.kind == TokenKind::GroupStart || token.kind == TokenKind::GroupEnd) {
            unicodeSkipLeft_ = 0;
            if (token.kind == TokenKind::GroupStart)
                openGroup();
            else
                closeGroup();
            return;
        }
        if (unicodeSkipLeft_ > 0) {
            --unicodeSkipLeft_;
            return;
        }
        GroupState& group = groups_.back();
        if (group.destination == Destination::Skipped)
            return;
        if (token.kind == TokenKind::Symbol && token.byte == '*') {
            group.destination = Destination::Skipped;
            return;
        }
        if (group.destination == Destination::ColorTable) {
            takeColorTable(token);
            return;
        }
        if (token.kind == TokenKind::Text)
            character(decodeCp1252(token.byte));
        else if (token.kind == TokenKind::Symbol)
            symbol(token.byte);
        else
            word(token);
    }

    void openGroup() {
        if (groups_.size() > kMaxDepth) {
            ++uncountedDepth_;
            return;
        }
        groups_.push_back(groups_.back());
    }

    void closeGroup() {
        if (uncountedDepth_ > 0)
            --uncountedDepth_;
        else if (groups_.size() > 1)
            groups_.pop_back();
    }

    void symbol(uint8_t symbol) {
        const auto* found = std::find_if(kSymbolCharacters.begin(), kSymbolCharacters.end(),
                                         [&](const auto& s) { return s.symbol == symbol; });
        if (found != kSymbolCharacters.end())
            character(found->character);
    }

    void word(const Token& token) {
        const auto* found = std::find_if(kWordActions.begin(), kWordActions.end(),
                                         [&](const auto& a) { return a.word == token.word; });
        if (found == kWordActions.end())
            return;
        GroupState& group = groups_.back();
        CharFormat& format = group.format;
        const bool on = !token.hasParam || token.param != 0;
        switch (found->action) {
            case Action::Paragraph:
                flushSurrogate();
                writer_.endParagraph();
                break;
            case Action::LineBreak:
                flushSurrogate();
                writer_.lineBreak();
                break;
            case Action::Character:
                character(found->character);
                break;
            case Action::Bold:
                format.bold = on;
                break;
            case Action::Italic:
                format.italic = on;
                break;
            case Action::Underline:
                format.underline = on;
                break;
            case Action::UnderlineOff:
                format.underline = false;
                break;
            case Action::FontSize:
                format.halfPoints = std::clamp(token.param, 0, kMaxHalfPoints);
                break;
            case Action::Color:
                format.colorIndex = std::max(token.param, 0);
                break;
            case Action::Plain:
                format = CharFormat{};
                break;
            case Action::Unicode:
                if (token.hasParam) {
                    unicode(token.param);
                    unicodeSkipLeft_ = group.unicodeSkip;
                }
                break;
            case Action::UnicodeSkip:
                group.unicodeSkip = std::max(token.param, 0);
                break;
            case Action::ColorTable:
                group.destination = Destination::ColorTable;
                colors_.clear();
                colorEntry_.reset();
                break;
            case Action::Skip:
                group.destination = Destination::Skipped;
                break;
        }
    }

    // Entries end with ";"; one without any component is the "auto" colour.
    void takeColorTable(const Token& token) {
        if (token.kind == TokenKind::Text && token.byte == ';') {
            colors_.push_back(colorEntry_);
            colorEntry_.reset();
            return;
        }
        if (token.kind != TokenKind::Word)
            return;
        const auto* found = std::find_if(kColorComponents.begin(), kColorComponents.end(),
                                         [&](const auto& c) { return c.word == token.word; });
        if (found == kColorComponents.end())
            return;
        const auto value = static_cast<uint32_t>(std::clamp(token.param, 0, kMaxColorComponent));
        const uint32_t mask = uint32_t{0xFF} << found->shift;
        colorEntry_ = (colorEntry_.value_or(0) & ~mask) | (value << found->shift);
    }

    void unicode(int32_t param) {
        const int64_t unit = param < 0 ? param + kUnicodeWrap : param;
        if (unit < 0 || unit >= kUnicodeWrap) {
            character(kReplacement);
            return;
        }
        const auto c = static_cast<char32_t>(unit);
        // Characters beyond 0xFFFF come as two escapes, a UTF-16 surrogate pair.
        if (c >= kHighSurrogateFirst && c < kLowSurrogateFirst) {
            flushSurrogate();
            pendingHighSurrogate_ = c;
        } else if (c >= kLowSurrogateFirst && c < kSurrogateEnd) {
            if (pendingHighSurrogate_ == 0) {
                character(kReplacement);
                return;
            }
            const char32_t high = pendingHighSurrogate_ - kHighSurrogateFirst;
            pendingHighSurrogate_ = 0;
            character(kFirstSupplementary + (high << 10) + (c - kLowSurrogateFirst));
        } else {
            character(c);
        }
    }

    // A high surrogate whose partner did not follow goes out as the replacement character.
    void flushSurrogate() {
        if (pendingHighSurrogate_ == 0)
            return;
        pendingHighSurrogate_ = 0;
        writer_.character(kReplacement, style());
    }

    void character(char32_t c) {
        flushSurrogate();
        if (isText(c))
            writer_.character(c, style());
    }

    SpanStyle style() const {
        const CharFormat& format = groups_.back().format;
        SpanStyle style{format.bold, format.italic, format.underline, format.halfPoints};
        const auto index = static_cast<size_t>(format.colorIndex);
        if (index < colors_.size())
            style.rgb = colors_[index];
        return style;
    }

    Lexer lexer_;
    HtmlWriter writer_;
    // Never empty: the first entry is the state outside every group.
    std::vector<GroupState> groups_;
    // Groups opened beyond kMaxDepth and not yet closed.
    size_t uncountedDepth_ = 0;
    // Replacement characters of the last \u still to be dropped.
    int32_t unicodeSkipLeft_ = 0;
    std::vector<std::optional<uint32_t>> colors_;
    std::optional<uint32_t> colorEntry_;
    char32_t pendingHighSurrogate_ = 0;
};

}  // namespace

std::string rtfToHtml(std::string_view rtf) {
    return Converter(rtf).run();
}
