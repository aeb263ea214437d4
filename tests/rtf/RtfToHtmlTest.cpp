// Tests of the RTF to HTML conversion behind the About page.
#include "rtf/RtfToHtml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Feeds RTF strings to the converter and compares the HTML byte for byte. Table cases go through
// body, which strips the fixed frame, and build the expected text with para and span, so the exact
// markup is written down once. Large, broken or random input is judged by expectSaneOutput:
// bounded size, valid UTF-8 and balanced tags. The last test converts the real About text and
// looks for leftovers and known phrases.
const std::string kHead = "<html><body>";
const std::string kTail = "</body></html>";
const std::string kP = "\n<p style=\"margin-top:0; margin-bottom:0; white-space:pre-wrap;\">";
const std::string kEmptyP =
    "\n<p style=\"-qt-paragraph-type:empty; margin-top:0; margin-bottom:0;\"><br></p>";
const std::string kEndP = "</p>";

// A converted document without its fixed head and tail.
std::string body(std::string_view rtf) {
    const std::string html = rtfToHtml(rtf);
    // The size test comes before the tail comparison, since an html shorter than the tail would
    // make the start position wrap around. A broken frame is returned as text, so the caller's
    // comparison fails and prints it.
    if (html.rfind(kHead, 0) != 0 || html.size() < kHead.size() + kTail.size() ||
        html.compare(html.size() - kTail.size(), kTail.size(), kTail) != 0)
        return "malformed document: " + html;
    return html.substr(kHead.size(), html.size() - kHead.size() - kTail.size());
}

std::string para(const std::string& content) {
    return kP + content + kEndP;
}

// Styles are compared as text, so callers have to list them in the converter's order: weight,
// slant, underline, size, colour.
std::string span(const std::string& style, const std::string& text) {
    return "<span style=\"" + style + "\">" + text + "</span>";
}

size_t count(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool isValidUtf8(std::string_view text) {
    // Decodes one character per pass and moves on by its length. For E2 82 AC the lead gives 2,
    // the next bytes 0x82 and then 0x20AC, the euro sign.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        // Tested before the loop below reads on, so a sequence cut off at the end is not read
        // past.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // The smallest value that needs each length, indexed by that length. C0 80 decodes to 0,
        // below the 0x80 of two-byte sequences, and is refused as overlong; ED A0 80 gives 0xD800,
        // a surrogate half, which UTF-8 excludes.
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < shortest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return false;
        i += length;
    }
    return true;
}

struct Case {
    const char* name;
    std::string rtf;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Test names may hold only letters, digits and underscores and must differ within a suite, so two
// case names that differ only in punctuation would clash. Taking unsigned char keeps isalnum in
// its defined range.
std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name;
}

class ConversionTest : public testing::TestWithParam<Case> {};

TEST_P(ConversionTest, GivesTheExpectedHtml) {
    EXPECT_EQ(body(GetParam().rtf), GetParam().expected) << "RTF: " << GetParam().rtf;
}

const std::string kBold = "font-weight:bold;";
const std::string kItalic = "font-style:italic;";
const std::string kUnderline = "text-decoration:underline;";

// A paragraph mark ends a paragraph rather than starting one: \par x\par\par gives empty, x,
// empty, and nothing after the last mark. Escaped control codes vanish except \'09, which stays a
// tab, while a raw tab byte in the source is dropped. The explicit length 8 carries the NUL into
// the string, which would otherwise end there.
INSTANTIATE_TEST_SUITE_P(
    Text, ConversionTest,
    testing::Values(
        Case{"plain", R"({\rtf1\ansi Hello world})", para("Hello world")},
        Case{"spaces are kept", R"({\rtf1 a  b })", para("a  b ")},
        Case{"line ends in the source are ignored", "{\\rtf1 Hel\r\nlo\n}", para("Hello")},
        Case{"empty document", R"({\rtf1})", ""},
        Case{"par", R"({\rtf1 one\par two})", para("one") + para("two")},
        Case{"final par adds no paragraph", R"({\rtf1 one\par})", para("one")},
        Case{"empty paragraph keeps its line", R"({\rtf1 one\par\par two})",
             para("one") + kEmptyP + para("two")},
        Case{"paragraph mark on an empty line", R"({\rtf1\par x\par\par})",
             kEmptyP + para("x") + kEmptyP},
        Case{"backslash before a line end is par", "{\\rtf1 one\\\r\ntwo}",
             para("one") + para("two")},
        Case{"line", R"({\rtf1 one\line two})", para("one<br>two")},
        Case{"tab", R"({\rtf1 a\tab b})", para("a\tb")},
        Case{"delimiter space belongs to the word", R"({\rtf1\pard\sl240  x})", para(" x")},
        Case{"unknown words are ignored", R"({\rtf1\ansi\deff0\viewkind4\uc1\pard\f0 text})",
             para("text")},
        Case{"control characters from escapes are dropped", R"({\rtf1 a\'00\'1b\u7?\u150?b\'09c})",
             para("ab\tc")},
        Case{"NUL and other control bytes are dropped", std::string("{a\0b\x01\tc}", 8),
             para("abc")}),
    caseName);

// A span follows the effective format, not the groups: it is closed and reopened only when the
// next character's format differs, so {\b a}{\b b} shares one. Closing a group brings back the
// format it began with, as d shows after c.
INSTANTIATE_TEST_SUITE_P(
    Formatting, ConversionTest,
    testing::Values(
        Case{"bold ends with its group", R"({\rtf1 {\b bold} plain})",
             para(span(kBold, "bold") + " plain")},
        Case{"b0 ends bold", R"({\rtf1 \b on\b0 off})", para(span(kBold, "on") + "off")},
        Case{"b1 is bold", R"({\rtf1 \b1 on})", para(span(kBold, "on"))},
        Case{"italic", R"({\rtf1 \i on\i0 off})", para(span(kItalic, "on") + "off")},
        Case{"ulnone", R"({\rtf1 \ul on\ulnone off})", para(span(kUnderline, "on") + "off")},
        Case{"ul0", R"({\rtf1 \ul on\ul0 off})", para(span(kUnderline, "on") + "off")},
        Case{"nested groups restore in turn", R"({\rtf1 \b a{\i b{\ul c}d}e})",
             para(span(kBold, "a") + span("font-weight:bold; font-style:italic;", "b") +
                  span("font-weight:bold; font-style:italic; text-decoration:underline;", "c") +
                  span("font-weight:bold; font-style:italic;", "d") + span(kBold, "e"))},
        Case{"fs is in half points", R"({\rtf1 \fs24 a\fs25 b})",
             para(span("font-size:12pt;", "a") + span("font-size:12.5pt;", "b"))},
        Case{"plain resets the characters", R"({\rtf1 \b\i\fs30 a\plain b})",
             para(span("font-weight:bold; font-style:italic; font-size:15pt;", "a") + "b")},
        Case{"paragraph end closes the span", R"({\rtf1 \b a\par b})",
             para(span(kBold, "a")) + para(span(kBold, "b"))},
        Case{"same format shares one span", R"({\rtf1 {\b a}{\b b}})", para(span(kBold, "ab"))}),
    caseName);

// The leading semicolon makes entry 0 empty, the automatic colour, so \cf1 is ff0000 and \cf2 is
// 0080ff (128 is 80 in hex).
const std::string kColorTable = R"({\colortbl;\red255\green0\blue0;\red0\green128\blue255;})";

// An index without an entry gives no colour at all. Components are limited one by one: 300 becomes
// ff, -5 becomes 00 and 17 is 11, hence #ff0011.
INSTANTIATE_TEST_SUITE_P(
    Colors, ConversionTest,
    testing::Values(
        Case{"cf picks the table entry", "{\\rtf1" + kColorTable + R"(\cf1 red\cf2 blue\cf0 auto})",
             para(span("color:#ff0000;", "red") + span("color:#0080ff;", "blue") + "auto")},
        Case{"cf beyond the table is auto", "{\\rtf1" + kColorTable + R"(\cf3 x})", para("x")},
        Case{"colour ends with its group", "{\\rtf1" + kColorTable + R"({\cf1 a}b})",
             para(span("color:#ff0000;", "a") + "b")},
        Case{"colour and size together", "{\\rtf1" + kColorTable + R"(\b\fs32\cf2 x})",
             para(span("font-weight:bold; font-size:16pt; color:#0080ff;", "x"))},
        Case{"components beyond 255 are clamped",
             R"({\rtf1{\colortbl;\red300\green-5\blue17;}\cf1 x})",
             para(span("color:#ff0011;", "x"))}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Characters, ConversionTest,
    testing::Values(Case{"hex escape is Windows-1252", R"({\rtf1 caf\'e9 \'80\'93x\'94})",
                         para("caf\u00e9 \u20ac\u201cx\u201d")},
                    Case{"unassigned Windows-1252 code", R"({\rtf1 \'81})", para("\ufffd")},
                    Case{"u skips one replacement", R"({\rtf1 \u937?x})", para("\u03a9x")},
                    Case{"negative u is the upper half", R"({\rtf1 \u-255?})", para("\uff01")},
                    Case{"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", para("\U0001F600")},
                    Case{"lone high surrogate", R"({\rtf1 \u-10179?x})", para("\ufffdx")},
                    Case{"lone low surrogate", R"({\rtf1 \u-8704?x})", para("\ufffdx")},
                    Case{"uc0 skips nothing", R"({\rtf1 \uc0\u937 x})", para("\u03a9x")},
                    Case{"uc2 skips two", R"({\rtf1 \uc2\u937??x})", para("\u03a9x")},
                    Case{"a hex escape is one skipped character", R"({\rtf1 \u937\'3fx})",
                         para("\u03a9x")},
                    Case{"a group end ends the skip", R"({\rtf1 \uc3{\u937?}x})", para("\u03a9x")},
                    Case{"uc ends with its group", R"({\rtf1 {\uc3 a}\u937?x})", para("a\u03a9x")},
                    Case{"escaped braces and backslash", R"({\rtf1 \{a\}\\})", para("{a}\\")},
                    Case{"non-breaking space and optional hyphen", R"({\rtf1 a\~b\-c})",
                         para("a\u00a0b\u00adc")},
                    Case{"typographic words",
                         R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
                         para("\u2014\u2013\u2022\u2018\u2019\u201c\u201d")},
                    Case{"HTML specials are escaped", R"({\rtf1 <a href="x">&'</a>})",
                         para("&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;")}),
    caseName);

// A skipped destination hides text up to the end of its own group, nested groups included. \bin1
// takes the next byte as data: the { opens nothing, so the following } closes the picture and the
// text after it is shown.
INSTANTIATE_TEST_SUITE_P(
    Destinations, ConversionTest,
    testing::Values(
        Case{"fonttbl", R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}shown})", para("shown")},
        Case{"stylesheet", R"({\rtf1{\stylesheet{\s0 Normal;}}shown})", para("shown")},
        Case{"info", R"({\rtf1{\info{\title T}{\author A}}shown})", para("shown")},
        Case{"pict", R"({\rtf1{\pict\pngblip 89504e47}shown})", para("shown")},
        Case{"header and footer", R"({\rtf1{\header H}{\footerr F}shown})", para("shown")},
        Case{"starred destination", R"({\rtf1{\*\generator Writer;}shown})", para("shown")},
        Case{"starred unknown in the body", R"({\rtf1 a{\*\fldinst HYPERLINK "x"}b})", para("ab")},
        Case{"binary data may hold braces", R"({\rtf1 {\pict\bin1 {}visible})", para("visible")},
        Case{"skip ends with its group", R"({\rtf1{\fonttbl{\f0 A;}{\f1 B;}}{\b x}})",
             para(span(kBold, "x"))}),
    caseName);

// Numbers have to be limited before they are narrowed. 4294967320 is 2^32 + 24, so cutting it to
// 32 bits would give 12pt; the expected 1638pt is the upper limit, 3276 half points. A broken hex
// escape is dropped but the character that spoiled it stays, as g does in \'4g. Surplus closing
// braces are ignored, and open groups end with the input.
INSTANTIATE_TEST_SUITE_P(
    HostileButDefined, ConversionTest,
    testing::Values(
        Case{"huge font size is clamped", R"({\rtf1 \fs99999999999999999999 a})",
             para(span("font-size:1638pt;", "a"))},
        Case{"font size beyond 32 bits is clamped, not cut", R"({\rtf1 \fs4294967320 a})",
             para(span("font-size:1638pt;", "a"))},
        Case{"negative font size is the default", R"({\rtf1 \fs-99999999999999 a})", para("a")},
        Case{"huge u is replaced", R"({\rtf1 \u-99999999999 ?a})", para("\ufffda")},
        Case{"u beyond 16 bits is replaced", R"({\rtf1 \u65536?a})", para("\ufffda")},
        Case{"cf of 2^32 is auto", "{\\rtf1" + kColorTable + R"(\cf4294967296 a})", para("a")},
        Case{"huge uc ends at the group end", R"({\rtf1 {\uc99999999999\u937 abc}d})",
             para("\u03a9d")},
        Case{"cut hex escape at the end", R"({\rtf1 a\'4)", para("a")},
        Case{"hex escape with a bad digit", R"({\rtf1 a\'4g})", para("ag")},
        Case{"backslash at the end", "{\\rtf1 a\\", para("a")},
        Case{"u without number", R"({\rtf1 a\u})", para("a")},
        Case{"unterminated groups", R"({\rtf1 {\b bold)", para(span(kBold, "bold"))},
        Case{"stray group ends", R"(}}{\rtf1 x}}}y)", para("xy")}),
    caseName);

// Hostile input must finish, and the HTML may not grow faster than the header states.
void expectSaneOutput(std::string_view rtf, const std::string& html) {
    EXPECT_LE(html.size(), kMaxHtmlGrowth * rtf.size() + kHtmlOverhead);
    EXPECT_TRUE(isValidUtf8(html));
    EXPECT_EQ(count(html, "<p "), count(html, "</p>"));
    EXPECT_EQ(count(html, "<span"), count(html, "</span>"));
}

TEST(RtfToHtmlHostile, DeepNestingIsCappedAndUnwindsCleanly) {
    constexpr size_t kDepth = 100000;
    const std::string rtf = std::string(kDepth, '{') + R"(\b x)" + std::string(kDepth, '}') + "y";
    const std::string html = rtfToHtml(rtf);
    expectSaneOutput(rtf, html);
    // Bold was set deep inside; once every group has closed it must be gone again.
    EXPECT_NE(html.find(span(kBold, "x") + "y"), std::string::npos) << html;
}

TEST(RtfToHtmlHostile, UnterminatedDeepNesting) {
    const std::string rtf = std::string(100000, '{') + "x";
    const std::string html = rtfToHtml(rtf);
    expectSaneOutput(rtf, html);
    // With no closing brace, the end of the input has to finish the paragraph.
    EXPECT_EQ(body(rtf), para("x"));
}

// The depth cap is what bounds the memory of hostile nesting; it shows as groups beyond it
// sharing one state, so their formatting outlives them. Below the cap groups behave normally.
TEST(RtfToHtmlHostile, GroupsBeyondTheDepthCapShareOneState) {
    const auto nested = [](size_t depth) {
        return std::string(depth, '{') + R"({\b x}y)" + std::string(depth, '}');
    };
    // At 200 the inner group still has its own state and y is plain; at 1000 it shares one, so \b
    // carries over to y and both fall in one span. The cap has to lie between the two, and moving
    // it out of this range needs new depths here.
    EXPECT_EQ(body(nested(200)), para(span(kBold, "x") + "y"));
    EXPECT_EQ(body(nested(1000)), para(span(kBold, "xy")));
}

TEST(RtfToHtmlHostile, ParagraphMarksOnly) {
    std::string rtf;
    // Two bytes of RTF make an empty paragraph of 77 bytes, 38.5 to one.
    for (int i = 0; i < 10000; ++i)
        rtf += "\\\n";
    const std::string html = rtfToHtml(rtf);
    expectSaneOutput(rtf, html);
    EXPECT_EQ(count(html, "<br></p>"), 10000u);
}

// Each paragraph closes the span and the next opens it again with every style: 65 bytes of HTML
// per byte of RTF, well beyond the 40 once assumed for runs of empty paragraphs. The stated
// bound is reached here, so it is neither broken nor loose.
TEST(RtfToHtmlHostile, OneCharacterParagraphsInTheWidestSpan) {
    // 3275 half points print as 1637.5pt, two characters longer than 1638pt, and the quote grows
    // to a six-byte entity. Each round adds 3 bytes of RTF and 195 of HTML: 65 to open the
    // paragraph, 113 to open the span, 6 for the quote and 11 for the closing tags.
    std::string rtf = "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\b\\i\\ul\\fs3275\\cf1 ";
    for (int i = 0; i < 10000; ++i)
        rtf += "\\\n\"";
    const std::string html = rtfToHtml(rtf);
    expectSaneOutput(rtf, html);
    EXPECT_EQ(count(html, "&quot;</span></p>"), 10000u);
    // Guards the other side: a growth limit set higher than this input needs fails here.
    EXPECT_GT(html.size(), (kMaxHtmlGrowth - 1) * rtf.size());
}

TEST(RtfToHtmlHostile, EveryByteValue) {
    std::string rtf;
    for (int byte = 0; byte < 256; ++byte)
        rtf += static_cast<char>(byte);
    rtf += rtf;
    expectSaneOutput(rtf, rtfToHtml(rtf));
}

TEST(RtfToHtmlHostile, FormatChangesBetweenEveryCharacter) {
    std::string rtf = "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\fs3276\\ul\\i\\cf1";
    for (int i = 0; i < 1000; ++i)
        rtf += "\\b1a\\b0a";
    const std::string html = rtfToHtml(rtf);
    expectSaneOutput(rtf, html);
    // Each round switches bold on and off, so 1000 of the 2000 spans carry the weight; the others
    // still have slant, underline, size and colour.
    EXPECT_EQ(count(html, "font-weight:bold;"), 1000u);
}

TEST(RtfToHtmlHostile, RandomTokenSoup) {
    // Neighbouring pieces join into longer words: \fs, 99 and 99 make a size beyond the limit, \'
    // and e9 an escape. The NUL needs its length spelled out, as the literal alone would give an
    // empty view.
    const std::string_view pieces[] = {
        "{",          "}",   "\\",       "\\par ", "\\line", "\\b",
        "\\b0",       "\\i", "\\ul0",    "\\fs",   "99",     "-",
        "\\cf2",      "\\u", "\\uc",     "\\'",    "e9",     "\\*",
        "\\bin",      "3 ",  "\\pict",   ";",      "\\red",  "\\colortbl",
        "x",          " ",   "\r\n",     "<&>",    "\xe9",   std::string_view("\0", 1),
        "\\u-10179?", "\\~", "\\emdash",
    };
    // The fixed seed repeats the same rounds on each run, though another standard library may pick
    // differently from it.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 2000; ++round) {
        std::string rtf;
        for (int k = 0; k < 60; ++k)
            rtf += pieces[pick(random)];
        SCOPED_TRACE(rtf);
        expectSaneOutput(rtf, rtfToHtml(rtf));
    }
}

// The About text shipped beside the program must come through whole: a control word that
// leaked into the text would show as a backslash, a lost group as a brace.
TEST(ShippedAboutText, ConvertsWithoutLeftovers) {
    std::ifstream file(QUORINMET_SOURCE_DIR "/quorin_web.rtf", std::ios::binary);
    ASSERT_TRUE(file.is_open());
    std::stringstream content;
    content << file.rdbuf();
    const std::string rtf = content.str();
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the RTF file must be plain ASCII";

    const std::string html = rtfToHtml(rtf);
    expectSaneOutput(rtf, html);
    // Holds only as long as the About text itself shows no backslash or brace.
    EXPECT_EQ(html.find('\\'), std::string::npos);
    EXPECT_EQ(html.find('{'), std::string::npos);
    EXPECT_EQ(html.find('}'), std::string::npos);
    EXPECT_NE(html.find("\u03a9"), std::string::npos);
    EXPECT_NE(html.find("font-weight:bold;"), std::string::npos);
    EXPECT_NE(html.find("color:#"), std::string::npos);
    // A phrase is found only when no tag splits it, so each must stay within one format in the
    // RTF.
    for (const char* phrase : {"QuorinMet", "Ambient Resistance", "Current-Voltage Char",
                               "Transient Response", "quorinmet-sim", "ISetMax", "PLoadMax"})
        EXPECT_NE(html.find(phrase), std::string::npos) << phrase;
}

}  // namespace
