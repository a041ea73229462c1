/*
 * Checks the conversions between numbers and text that must not depend on the process locale.
 * Formatting is tested in shortest, fixed and printf styles, and parsing in three degrees: whole
 * text only, longest leading number, and a decimal typed with a comma or a point. Two tests feed
 * formatted doubles back to the parser, and two compare the fast %g formatter with the printf one
 * over fixed and generated values. The last test repeats the main calls under a locale with a
 * decimal comma.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/CommaLocale.h"

namespace number_text_test {

using namespace numbertext;

namespace {

using Limits = std::numeric_limits<double>;

TEST(NumberTextTest, FormatsShortestAndFixed)
{
    EXPECT_EQ(formatDouble(0.1), "0.1");
    EXPECT_EQ(formatDouble(-2.5), "-2.5");
    EXPECT_EQ(formatDouble(0.0), "0");
    EXPECT_EQ(formatDouble(1e300), "1e+300");
    EXPECT_EQ(formatDouble(Limits::quiet_NaN()), "nan");
    EXPECT_EQ(formatDouble(Limits::infinity()), "inf");
    EXPECT_EQ(formatDouble(-Limits::infinity()), "-inf");

    EXPECT_EQ(formatFixed(3.5, 2), "3.50");
    EXPECT_EQ(formatFixed(2.675, 2), "2.67");  // 2.675 is just below in binary
    // The tie goes to the even digit, zero, and the minus sign is kept.
    EXPECT_EQ(formatFixed(-0.5, 0), "-0");
    EXPECT_EQ(formatFixed(1234567.891, 1), "1234567.9");
    // The length follows from the digits: 1e300 has 301 before the point, and the point and two
    // decimals make 304. The largest double has 309, which with the point and three decimals gives
    // 313.
    EXPECT_EQ(formatFixed(1e300, 2).size(), 304u);
    EXPECT_EQ(formatFixed(Limits::max(), 3).size(), 313u);

    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-42), "-42");
    EXPECT_EQ(formatInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(formatInt(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

TEST(NumberTextTest, DoublesRoundTripExactly)
{
    const double values[] = {0.1,
                             0.1 + 0.2,
                             1.0 / 3.0,
                             -1e-300,
                             Limits::max(),
                             Limits::min(),
                             Limits::denorm_min(),
                             Limits::lowest(),
                             std::numbers::pi,
                             123456789.125,
                             -0.0,
                             Limits::infinity(),
                             -Limits::infinity(),
                             5e-324,
                             1e23};
    for (const double v : values) {
        const auto back = parseDouble(formatDouble(v));
        ASSERT_TRUE(back) << formatDouble(v);
        // The bytes are compared because -0.0 == 0.0 is true, so a plain comparison would miss a
        // lost sign.
        EXPECT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << formatDouble(v);
    }
    // A spread of bit patterns, not only round numbers.
    std::uint64_t bits = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 2000; ++i) {
        // A linear congruential step. Unsigned overflow wraps by definition, so each run goes
        // through the same 2000 patterns.
        bits = bits * 6364136223846793005u + 1442695040888963407u;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // NaN is unequal even to itself, so the comparison below would fail on it. It gets its own
        // check after the loop, where the fallback of 0 makes a failed parse fail the test as
        // well.
        if (std::isnan(v)) continue;
        const auto back = parseDouble(formatDouble(v));
        ASSERT_TRUE(back) << formatDouble(v);
        EXPECT_EQ(*back, v) << formatDouble(v);
    }
    EXPECT_TRUE(std::isnan(parseDouble(formatDouble(Limits::quiet_NaN())).value_or(0)));
}

TEST(NumberTextTest, ParsesOnlyWholeNumbers)
{
    struct Good {
        const char* text;
        double value;
    };
    // Blanks around the number, line breaks included, are dropped, and a leading plus sign is
    // accepted.
    const Good good[] = {{"2.5", 2.5}, {"  2.5  ", 2.5}, {"\t7\r\n", 7},
                         {"+3", 3},    {"-1e-5", -1e-5}, {"1E5", 1e5},
                         {".5", 0.5},  {"-0", -0.0},     {"inf", Limits::infinity()}};
    for (const Good& g : good)
        EXPECT_EQ(parseDouble(g.text), g.value) << g.text;

    const char* bad[] = {"",    "   ", "1,5", "1.5x", "x1", "1 2", "+-1",   "++1",
                         "-+1", "--1", "+",   "0x10", "1e", ".",   "2.5.1", "nanx"};
    for (const char* text : bad)
        EXPECT_FALSE(parseDouble(text)) << '"' << text << '"';
    // The length of 3 carries the zero byte into the view, and the parser must not stop there and
    // return 1. The literal is in two pieces because "\02" would be read as a single octal escape.
    EXPECT_FALSE(
        parseDouble(std::string_view("1\0"
                                     "2",
                                     3)));

    struct GoodInt {
        const char* text;
        std::int64_t value;
    };
    const GoodInt goodInts[] = {{"42", 42},
                                {" -7 ", -7},
                                {"+8", 8},
                                {"007", 7},
                                {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                                {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}};
    for (const GoodInt& g : goodInts)
        EXPECT_EQ(parseInt(g.text), g.value) << g.text;

    // The last two numbers before the hexadecimal one lie just one step outside the 64-bit range,
    // so they must be refused and not wrapped or clamped.
    const char* badInts[] = {
        "",     "1.0",  "1e3", "12a", "a12", "+-3", "++3", "- 3", "9223372036854775808", "-9223372036854775809",
        "0x1F", "1 000"};
    for (const char* text : badInts)
        EXPECT_FALSE(parseInt(text)) << '"' << text << '"';
}

TEST(NumberTextTest, FormatCIsPrintfInTheCLocale)
{
    EXPECT_EQ(formatC("%d;%s;%5.1f;%%;%x", -3, "texto", 2.25, 255u), "-3;texto;  2.2;%;ff");
    EXPECT_EQ(formatC("%.3e", 12345.678), "1.235e+04");
    EXPECT_EQ(formatC("%s", ""), "");
    // A result of 10002 characters shows that long output is neither cut short nor limited by a
    // small fixed buffer.
    const std::string longText(10000, 'L');
    EXPECT_EQ(formatC("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(NumberTextTest, FormatGIsPrintfG)
{
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            1234.5678,
                            0.0001,
                            0.00001234,
                            123456.0,
                            1234567.0,
                            1e+06,
                            1e-05,
                            -2.5,
                            180.0,
                            1.0 / 3.0,
                            99999.95,
                            999999.5,
                            1e300,
                            Limits::denorm_min(),
                            Limits::max(),
                            Limits::infinity(),
                            -Limits::infinity()};
    for (double value : cases)
        EXPECT_EQ(formatG(value), formatC("%g", value)) << value;
    // Fixed texts back up the comparison above, which alone would pass if both formatters were
    // wrong in the same way.
    EXPECT_EQ(formatG(1234.5678), "1234.57");
    EXPECT_EQ(formatG(1e6), "1e+06");
}

// Study values are formatted by a fast path that must round exactly as printf
// does: values of every magnitude around the fixed-notation range, decimals
// of seven digits (the half-way points of six) and their neighbours, and
// the exact binary half-way points.
TEST(NumberTextTest, FormatGIsPrintfGOverManyValues)
{
    std::mt19937_64 generator(20241112);
    std::uniform_real_distribution<double> logMagnitude(-6.0, 8.0);
    std::uniform_int_distribution<std::int64_t> sevenDigits(1000000, 9999999);
    std::uniform_int_distribution<int> exponent(-11, 0);
    std::vector<double> values;
    for (int i = 0; i < 100000; ++i) {
        values.push_back(std::pow(10.0, logMagnitude(generator)));
        // Seven digits scaled by a power from -11 to 0 run from 0.00001 to 9999999, on both sides
        // of where %g changes notation. The seventh digit decides the rounding to six, and the two
        // neighbouring doubles pushed below fall just to either side of it.
        const double decimal = static_cast<double>(sevenDigits(generator)) * std::pow(10.0, exponent(generator));
        values.push_back(decimal);
        values.push_back(std::nextafter(decimal, 0.0));
        values.push_back(std::nextafter(decimal, 1e9));
        // Setting the lowest bit makes the number odd, so half of it ends in .5 and is exact in
        // binary. 1234567 gives 617283.5, a true tie at six digits. The exponent is zero or
        // negative, so the last division multiplies by up to 2048.
        values.push_back(static_cast<double>(sevenDigits(generator) | 1) / 2.0 / std::pow(2.0, exponent(generator)));
    }
    // The factors close to 10 sit where six digits round up to the next power of ten, which
    // changes the exponent and can change the notation.
    for (const double power : {1e-5, 1e-4, 1e-3, 0.01, 0.1, 1.0, 10.0, 1e5, 1e6})
        for (const double near : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e9), power * 9.999995,
                                  power * 9.9999949, power * 9.9999951})
            values.push_back(near);
    int differences = 0;
    for (const double value : values)
        for (const double signedValue : {value, -value})
            if (formatG(signedValue) != formatC("%g", signedValue) && ++differences <= 10)
                ADD_FAILURE() << formatC("%.17g", signedValue) << ": " << formatG(signedValue);
    EXPECT_EQ(differences, 0);
}

// What the C library's atof and atoi read, except that the integer saturates.
TEST(NumberTextTest, PrefixReadingsTakeTheLongestNumber)
{
    struct Case {
        const char* text;
        double decimal;
        int integer;
    };
    // Reading stops at the first character that cannot continue the number, and text with no
    // number at its start gives 0. "-3.25e2x" is -325 as a decimal but -3 as an integer, which
    // ends at the point. "1e" has an exponent without digits, so only the 1 counts. 4294967296
    // gives the largest int, where wrapping to 32 bits would give 0.
    const Case cases[] = {
        {"70", 70.0, 70},
        {"  70.5 kg", 70.5, 70},
        {"\t-3.25e2x", -325.0, -3},
        {"+12abc", 12.0, 12},
        {"", 0.0, 0},
        {"   ", 0.0, 0},
        {"kg 70", 0.0, 0},
        {"70,5", 70.0, 70},
        {".5", 0.5, 0},
        {"1e", 1.0, 1},
        {"4294967296", 4294967296.0, std::numeric_limits<int>::max()},
        {"-99999999999999999999", -1e20, std::numeric_limits<int>::min()},
        {"2147483647", 2147483647.0, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decimalValue(c.text), c.decimal) << '"' << c.text << '"';
        EXPECT_EQ(leadingInteger(c.text), c.integer) << '"' << c.text << '"';
    }
}

TEST(NumberTextTest, ReadsATypedDecimalWithEitherSeparator)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // One separator is allowed, comma or point, so "1.234,5" is refused and not taken as grouped
    // thousands. Unlike parseDouble, this reading refuses "inf", and it also refuses 1e400, which
    // is too large for a double.
    const Case cases[] = {
        {"80,5", 80.5},
        {"80.5", 80.5},
        {" 80,5 ", 80.5},
        {"-0,25", -0.25},
        {",5", 0.5},
        {"80", 80},
        {"1,5e2", 150},
        {"80 kg", std::nullopt},
        {"80,5,", std::nullopt},
        {"1.234,5", std::nullopt},
        {"1,234.5", std::nullopt},
        {"8,0,5", std::nullopt},
        {",", std::nullopt},
        {"", std::nullopt},
        {"ochenta", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"\t0\t", 0},
        {"3 5", std::nullopt},
        {"5x", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(CommaLocaleTest, NumbersStayInTheCLocale)
{
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Without a decimal comma in the active locale, the checks below would pass without proving
    // anything, so the test stops here.
    ASSERT_STREQ(probe, "1,5") << "the locale set does not use a decimal comma";

    EXPECT_EQ(formatC("%.2f|%g|%e", 3.5, 0.25, 1500.0), "3.50|0.25|1.500000e+03");
    EXPECT_EQ(formatDouble(2.5), "2.5");
    EXPECT_EQ(formatFixed(1234.5, 2), "1234.50");
    EXPECT_EQ(parseDouble("2.5"), 2.5);
    // The comma is refused here because parseDouble keeps to the C notation in this locale too;
    // only readDecimal, below, takes it as a separator.
    EXPECT_FALSE(parseDouble("2,5"));
    EXPECT_EQ(parseInt("1234"), 1234);
    EXPECT_EQ(formatG(1234.5678), "1234.57");
    EXPECT_EQ(decimalValue("70.5"), 70.5);
    EXPECT_EQ(readDecimal("70,5"), 70.5);

    // formatC must give the thread its own locale back.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
}

}  // namespace

}  // namespace number_text_test
