// Number texts: locale-free conversions and the safe value formatter.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>

#include "model/ValueFormat.h"
#include "platform/CNumeric.h"

namespace {

// Checks the conversions between numbers and text. The parse functions read integers and decimals,
// from a leading part or from the whole text, and report range problems separately. The formatters
// take a printf format that may come from outside, accept it only if it consumes exactly one
// double or none, and otherwise use "%g". formatValue cuts its result to 79 characters, while
// formatWholeValue keeps the full text and limits only width and precision. The last tests repeat
// key cases under a locale with a decimal comma.
struct IntegerCase {
    const char* text;
    int32_t value;
};

// Digits accumulate modulo 2^32 and the result is read as signed: 2147483648 becomes INT32_MIN and
// 4294967296, which is 2^32, becomes 0. A blank between sign and digits ends the number before it
// starts, so "- 5" gives 0.
TEST(NumberText, IntegerOfLeadingDigitsWrapsIn32Bits) {
    const IntegerCase cases[] = {
        {"25", 25},
        {"  -3", -3},
        {"+7x", 7},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"12.9", 12},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MIN},
        {"4294967296", 0},
        {"-2147483648", INT32_MIN},
        {"99999999999999999999", 1661992959},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(platform::parseInteger(c.text), c.value) << c.text;
    }
}

// The wrapped result alone cannot show a misfit: 4294967301 is 2^32 + 5 and wraps to a
// harmless-looking 5. Leading zeros do not count towards the size, and text without digits fits as
// 0.
TEST(NumberText, IntegerTellsWhetherItFits) {
    const struct {
        const char* text;
        bool fits;
    } cases[] = {
        {"2147483647", true},   {"2147483648", false},
        {"-2147483648", true},  {"-2147483649", false},
        {"99999999999", false}, {"4294967301", false},
        {"abc", true},          {"00000000000000000000007", true},
    };
    for (const auto& c : cases) {
        // Starting from the opposite answer proves that the function writes the flag in both
        // cases.
        bool fits = !c.fits;
        platform::parseInteger(c.text, nullptr, &fits);
        EXPECT_EQ(fits, c.fits) << c.text;
    }
}

// Only a finite number that grows too large for a float counts. A text that spells infinity is no
// overflow, and 1e-999 merely shrinks to 0.
TEST(NumberText, OverflowToInfinityIsTold) {
    const struct {
        const char* text;
        bool overflows;
    } cases[] = {
        {"1e999", true}, {"-1e999", true},     {"1e39", true},    {" .5e40", true}, {"3e38", false},
        {"inf", false},  {"-infinity", false}, {"1e-999", false}, {"", false},      {"abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::overflowsFloat(c.text), c.overflows) << c.text;
}

TEST(NumberText, DecimalStopsAtTheFirstMisfit) {
    EXPECT_EQ(platform::parseDecimal("12.5 mA"), 12.5);
    EXPECT_EQ(platform::parseDecimal(" -1e3"), -1000.0);
    EXPECT_EQ(platform::parseDecimal(""), 0.0);
    EXPECT_EQ(platform::parseDecimal("ON"), 0.0);
    const char* text = "x1";
    const char* end = nullptr;
    platform::parseDecimal(text, &end);
    // An end pointer equal to the start is how a caller tells "no number" from a real 0.
    EXPECT_EQ(end, text);
}

TEST(NumberText, WholeDecimalTakesOnlyTheNumberAndNothingElse) {
    const struct {
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"2.5", true, 2.5},    {"-5", true, -5.0},    {"+.5", true, 0.5}, {"5.", true, 5.0},
        {"1e3", true, 1000.0}, {"1e-999", true, 0.0}, {"", false, 0},     {" 1", false, 0},
        {"\t1", false, 0},     {"1 ", false, 0},      {"0x10", false, 0}, {"0X1p4", false, 0},
        {"inf", false, 0},     {"-nan", false, 0},    {"2,5", false, 0},  {".", false, 0},
        {"-", false, 0},       {"1e", false, 0},      {"+-1", false, 0},  {"12.5 mA", false, 0},
    };
    for (const auto& c : cases) {
        // The -1 shows that a refused text leaves the output untouched; no accepted case yields
        // -1.
        double value = -1;
        EXPECT_EQ(platform::parseWholeDecimal(c.text, value), c.number) << c.text;
        EXPECT_EQ(value, c.number ? c.value : -1) << c.text;
    }
    // Beyond the double range it is still a number, an infinite one the caller turns down.
    double huge = 0;
    EXPECT_TRUE(platform::parseWholeDecimal("1e999", huge));
    EXPECT_TRUE(std::isinf(huge));
}

struct FormatCase {
    const char* format;
    double value;
    const char* text;
};

// "%%" prints a percent sign and takes no argument, so it may stand beside the one conversion. A
// text with no conversion at all is also accepted and comes out as it is.
TEST(ValueFormat, FormatsLikePrintfWhenTheFormatIsSafe) {
    const FormatCase cases[] = {
        {"%0.1f", 2.5, "2.5"},
        {"%06.1f", 2.5, "0002.5"},
        {"%0.3f", 26.999, "26.999"},
        {"", 1.0, ""},
        {"V=%5.2e%%", 1234.5, "V=1.23e+03%"},
        {"no conversion", 1.0, "no conversion"},
        {"%lf", 1.5, "1.500000"},
        {"%+.0f", 3.0, "+3"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatValue(c.format, c.value), c.text) << c.format;
    }
}

TEST(ValueFormat, HostileFormatsFallBackToG) {
    // None of these may reach printf: they would read a second argument, write through %n or
    // read a string from the double's bits.
    const char* hostile[] = {"%n",        "%s",     "%d", "%*f", "%f %f", "%n%s%s", "%.*f",
                             "%1000000f", "%.100f", "%",  "%hf", "%Lf",   "%ls",    "%0.1f%"};
    // Each refused format yields the "%g" text "2.5". A precision of 100 is refused here, while 99
    // passes in the next test.
    for (const char* format : hostile) {
        EXPECT_FALSE(isSafeValueFormat(format)) << format;
        EXPECT_EQ(formatValue(format, 2.5), "2.5") << format;
    }
}

// The cut applies to padding, literal text and digits alike: the last case would otherwise need
// 301 + 1 + 99 = 401 characters.
TEST(ValueFormat, ResultNeverExceeds79Characters) {
    EXPECT_EQ(formatValue("%99.1f", 1.0).size(), kMaxValueTextLength);
    EXPECT_EQ(formatValue(std::string(200, 'x'), 1.0).size(), kMaxValueTextLength);
    EXPECT_EQ(formatValue("%.99f", 1e300).size(), kMaxValueTextLength);
}

TEST(ValueFormat, FileValuesAreWrittenWhole) {
    EXPECT_EQ(formatWholeValue("%85.2f", 1.0), std::string(81, ' ') + "1.00");
    // 1e300 has 301 digits before the point, followed by the point itself and 255 decimals.
    EXPECT_EQ(formatWholeValue("%.255f", 1e300).size(), 301u + 1u + 255u);
    EXPECT_TRUE(isSafeValueFormat("%255.255f", kMaxFileField));
    for (const char* format : {"%0255f %f", "%n", "%s", "%.*f"}) {
        EXPECT_FALSE(isSafeValueFormat(format, kMaxFileField)) << format;
        EXPECT_EQ(formatWholeValue(format, 2.5), "2.5") << format;
    }
    // An empty format is valid and gives empty text; it does not fall back to "%g".
    EXPECT_EQ(formatWholeValue("", 2.5), "");
}

// A width or precision past the bound is cut to it: the value keeps its decimals rather than
// falling back to "%g" (which wrote 123456.789 as "123457").
TEST(ValueFormat, FileFieldsBeyondTheBoundAreCutToIt) {
    // The number takes 10 characters, so a width cut to 255 leaves 245 blanks in front.
    const std::string padded = std::string(255 - 10, ' ') + "123456.789";
    const struct {
        const char* Format;
        std::string Text;
    } cases[] = {
        {"%999999999.3f", padded},
        {"%256.3f", padded},
        {"%99999999999999999999999999.3f", padded},
        {"%.999f", formatWholeValue("%.255f", 123456.789)},
        {"%-1000.1f|", "123456.8" + std::string(255 - 8, ' ') + "|"},
        {"%.0003f", "123456.789"},
        {"V=%0300.1e", "V=" + std::string(255 - 7, '0') + "1.2e+05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatWholeValue(c.Format, 123456.789), c.Text) << c.Format;
    EXPECT_EQ(formatWholeValue("%.999f", 1.0).size(), 2u + 255u);
    // The column texts keep their own rule: refused past their bound.
    EXPECT_EQ(formatValue("%999999999.3f", 123456.789), "123457");
}

// The window sets the user's locale; numbers must keep their "." whatever it is.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale returns a pointer to storage that a later call may overwrite, so the name is
        // copied before the locale changes.
        previous_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the test command generates de_DE.UTF-8 with localedef";
        // A locale that is installed but prints a point would let the test pass without proving
        // anything.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 2.5);
        ASSERT_STREQ(probe, "2,5") << "the locale really uses a decimal comma";
    }
    // The locale is process-wide, so it must be put back or later tests would run with the comma.
    // This also runs when SetUp fails, and previous_ is already set by then.
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

TEST_F(GermanLocale, NumberTextsStayInTheCLocale) {
    EXPECT_EQ(formatValue("%0.1f", 2.5), "2.5");
    EXPECT_EQ(platform::parseDecimal("2.5"), 2.5);
    // The comma is no decimal point here, so reading stops at it and returns 2.
    EXPECT_EQ(platform::parseDecimal("2,5"), 2.0);
    char buffer[16];
    platform::formatC(buffer, sizeof buffer, "%.3f", 26.999);
    EXPECT_STREQ(buffer, "26.999");
}

}  // namespace
