/*
 * Checks the filter coefficient tables, fetched by label, against written figures: lengths, single
 * taps, sums and gains at chosen frequencies. A typical test treats the taps as a filter running
 * at a given sampling rate and measures its gain through the FrequencyResponse helpers. The
 * results go to expectFigure, where the digits of the written text set the tolerance, so adding or
 * dropping a digit in a case changes how strict it is. The case structs hold one row per table,
 * and the test bodies loop over the rows.
 */
#include "signal/filters/ECGFilterCoefficients.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "signal/filters/FrequencyResponse.h"

namespace ecg_filter_coefficients_test {

namespace {

using FrequencyResponse::amplitude;
using FrequencyResponse::crossing;
using FrequencyResponse::magnitude;
using FrequencyResponse::range;

// The gain at which half the power passes, about 0.7071. The low-pass tests scale it by the gain
// at 0 Hz; the B382, notch and baseline tests use it as it stands.
const double kHalfPower = 1 / std::sqrt(2.0);

// A figure as written ("0.702", "4.4e-5"): its value, and half a unit of its last digit as the
// tolerance. "about 1e-3" is anything from 0.5e-3 to 2e-3.
void expectFigure(double actual, std::string_view text, const std::string& what)
{
    // Must come before the parsing: from_chars cannot read a text that starts with a letter and
    // would leave value at 0.
    if (text == "about 1e-3") {
        EXPECT_GE(actual, 0.5e-3) << what;
        EXPECT_LE(actual, 2e-3) << what;
        return;
    }
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // The exponent is split off first so that its digits are not counted as decimals. Without one,
    // e is npos and substr keeps the whole text.
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a figure written with "e+3" would be read
    // with exponent 0.
    if (e != std::string_view::npos) std::from_chars(text.data() + e + 1, text.data() + text.size(), exponent);
    // "4.4e-5" has one decimal and exponent -5, which gives 0.5 * 10^-6 = 5e-7 either way; "21"
    // has neither, so anything within 0.5 passes.
    EXPECT_NEAR(actual, value, 0.5 * std::pow(10.0, exponent - decimals)) << what << " (stated " << text << ")";
}

// The ASSERT macros need a function returning void, so an empty table is only reported here and
// still returned. Callers that index into the table assert its length first.
std::span<const double> tableOf(const char* label)
{
    const auto table = ECGFilterCoefficients::table(label);
    EXPECT_FALSE(table.empty()) << label;
    return table;
}

// Compares pairs from the ends inwards with exact equality; the middle tap of an odd table has no
// partner and is not looked at. A failed ASSERT leaves this helper only, and the calling test goes
// on.
void expectSymmetric(std::span<const double> table, const std::string& label)
{
    for (std::size_t j = 0; j < table.size() / 2; ++j)
        ASSERT_EQ(table[j], table[table.size() - 1 - j]) << label << " tap " << j;
}

// The sum of the taps is also the filter's signed gain at 0 Hz, which is how the notch test uses
// it.
double sumOf(std::span<const double> table)
{
    return std::accumulate(table.begin(), table.end(), 0.0);
}

// The gain is kept as text because trailing zeros count: "0.980" demands 0.0005, while "0.98"
// would allow 0.005.
struct Gain {
    double frequencyHz;
    const char* figure;
};

// Labels must match exactly: lower case, a trailing blank or an extra letter finds nothing.
// "N50-1000" is not enough either, since that rate has both an L and an S table.
TEST(ECGFilterCoefficientsTest, UnknownLabelsGiveNoTable)
{
    for (const char* label : {"", "LP63", "lp62", "N50-1000", "N50-250 ", "B382x"})
        EXPECT_TRUE(ECGFilterCoefficients::table(label).empty()) << label;
}

// ---- low-pass tables

struct LowPassCase {
    const char* label;
    double rateHz;
    int length;
    double sum;
    // LP21's sum is written to six decimals, so it gets half a unit of the sixth; the other rows
    // allow 1e-9.
    double sumTolerance;
    std::vector<Gain> gains;
    const char* minus3dbHz;  // relative to the gain at 0 Hz; null when not stated
    // Leading taps compared with exact equality, so each literal must parse to the very double
    // stored in the table.
    std::vector<double> firstTaps;
};

TEST(ECGFilterCoefficientsTest, LowPassTablesHaveTheirLengthsSumsAndResponses)
{
    // clang-format off
    const LowPassCase cases[] = {
        {"LP62", 250, 62, 1, 1e-9,
         {{40, "0.788"}, {45, "0.212"}}, "40.8", {0.0001953022, 3.28318e-05}},
        {"LP19", 500, 19, 1, 1e-9,
         {{10, "0.949"}, {25, "0.702"}, {40, "0.349"}, {50, "0.148"}, {60, "0.028"}}, "24.8",
         {-0.006898437609736362}},
        {"LP12", 500, 12, 1, 1e-9,
         {{10, "0.980"}, {25, "0.877"}, {40, "0.701"}, {50, "0.558"}, {80, "0.151"}, {100, "0.014"}}, "39.6",
         {-0.00812031626499363}},
        {"LP21", 800, 21, 1.099999, 0.5e-6,
         {{10, "1.073"}, {20, "0.995"}, {40, "0.709"}, {50, "0.529"}, {80, "0.084"}, {100, "0.008"}}, nullptr,
         {-0.006916}},
        // The taps put its -3 dB point at 25.14 Hz (nominally 25.2).
        {"LP34", 1000, 34, 1.01, 1e-9,
         {{10, "0.959"}, {25, "0.717"}, {40, "0.382"}, {50, "0.186"}, {60, "0.055"}}, "25.14",
         {-0.005466125929848}},
        {"LP22", 1000, 22, 1, 1e-9,
         {{10, "0.982"}, {25, "0.888"}, {40, "0.726"}, {50, "0.593"}, {80, "0.195"}, {100, "0.036"}}, "41.5",
         {-0.006360405269238}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto table = tableOf(c.label);
        ASSERT_EQ(static_cast<int>(table.size()), c.length);
        expectSymmetric(table, c.label);
        for (std::size_t j = 0; j < c.firstTaps.size(); ++j)
            EXPECT_EQ(table[j], c.firstTaps[j]);
        EXPECT_NEAR(sumOf(table), c.sum, c.sumTolerance) << "sum";
        // amplitude is signed, so the absolute value is needed to compare it with gains stated as
        // positive figures.
        const auto gain = [&](double f) { return std::abs(amplitude(table, f, c.rateHz)); };
        for (const auto& g : c.gains)
            expectFigure(gain(g.frequencyHz), g.figure, std::to_string(g.frequencyHz) + " Hz");
        // The level follows the table's own gain at 0 Hz: LP34 sums to 1.01, so its crossing is
        // sought at about 0.7142 instead of 0.7071.
        if (c.minus3dbHz) expectFigure(crossing(gain, gain(0) * kHalfPower, 0, 0.05), c.minus3dbHz, "-3 dB point");
    }
}

TEST(ECGFilterCoefficientsTest, LowPassStopBandsAndFlatBand)
{
    const auto lp62 = tableOf("LP62");
    const auto gain62 = [&](double f) { return std::abs(amplitude(lp62, f, 250)); };
    // "Flat to 35 Hz": the taps give 0.99937 to 1.00125.
    const auto flat = range(gain62, 0, 35, 0.01);
    expectFigure(flat.min, "0.99937", "LP62 lowest gain to 35 Hz");
    expectFigure(flat.max, "1.00125", "LP62 highest gain to 35 Hz");
    EXPECT_LT(range(gain62, 50, 125, 0.01).max, 0.001) << "LP62 from 50 Hz on";

    // "At most 0.01 from 70 Hz on": the taps exceed it by a hair, peaking at 0.01000000064 near 98.45 Hz.
    const auto lp34 = tableOf("LP34");
    const auto gain34 = [&](double f) { return std::abs(amplitude(lp34, f, 1000)); };
    // Two passes: 0.01 Hz steps locate the highest point, then 1e-5 Hz steps search one coarse
    // step to either side. The excess over 0.01 is below 1e-9, so the coarse grid alone could miss
    // it.
    const auto from70 = range(gain34, 70, 500, 0.01);
    const double peak = range(gain34, from70.maxHz - 0.01, from70.maxHz + 0.01, 1e-5).max;
    EXPECT_GT(peak, 0.01);
    EXPECT_LT(peak, 0.01 + 1e-9);
}

TEST(ECGFilterCoefficientsTest, LP22AppliedAt500HzHalvesItsFrequencies)
{
    const auto table = tableOf("LP22");
    const auto gain = [&](double f) { return std::abs(amplitude(table, f, 500)); };
    // The same taps at half the rate move 41.5 Hz to 20.75 Hz, which "21" accepts with its
    // tolerance of 0.5.
    expectFigure(crossing(gain, gain(0) * kHalfPower, 0, 0.05), "21", "-3 dB point at 500 Hz");
}

// ---- B382: an impulse at 191 minus three cascaded 128-sample moving averages

TEST(ECGFilterCoefficientsTest, B382IsTheImpulseLessThreeMovingAveragesBitForBit)
{
    std::vector<double> kernel = {1.0};
    for (int stage = 0; stage < 3; ++stage) {
        // Convolving with 128 equal weights adds 127 taps per stage, so the length goes 1, 128,
        // 255, 382. Dividing by 128 is exact in binary and all values stay multiples of 1/2^21, so
        // nothing is rounded and the comparison below can demand equality.
        std::vector<double> next(kernel.size() + 127, 0.0);
        for (std::size_t i = 0; i < kernel.size(); ++i)
            for (int k = 0; k < 128; ++k)
                next[i + k] += kernel[i] / 128;
        kernel = next;
    }
    ASSERT_EQ(kernel.size(), 382u);
    const auto table = tableOf("B382");
    ASSERT_EQ(table.size(), 382u);
    for (std::size_t k = 0; k < table.size(); ++k)
        ASSERT_EQ(table[k], (k == 191 ? 1.0 : 0.0) - kernel[k]) << "tap " << k;

    // Scaling by 2^21 = 128^3 turns the kernel into whole counts: tap 3 is the number of ways to
    // split 3 over three stages, 10. 12288 / 2097152 is 0.005859375, the value that tap 190
    // negates and tap 191 takes from 1.
    EXPECT_EQ(kernel[190] * (1 << 21), 12288);
    EXPECT_EQ(kernel[3] * (1 << 21), 10);
    EXPECT_EQ(table[190], -0.005859375);
    EXPECT_EQ(table[191], 0.994140625);
    expectFigure(table[192], "-0.0058584213", "c[192]");
    // Both end taps are a single count, -1 / 2^21.
    expectFigure(table[0], "-4.768e-07", "c[0]");
    expectFigure(table[381], "-4.768e-07", "c[381]");
    // A constant is removed exactly away from the signal's ends.
    EXPECT_EQ(sumOf(table), 0.0);
}

TEST(ECGFilterCoefficientsTest, B382Response)
{
    const auto table = tableOf("B382");
    // This table is not symmetric: the kernel's centre lies between taps 190 and 191 while the
    // impulse sits on 191. Hence magnitude here, where the symmetric tables use amplitude.
    const auto gain = [&](double f) { return magnitude(table, f, 250); };
    expectFigure(gain(0.2), "0.051", "0.2 Hz");
    expectFigure(gain(0.5), "0.282", "0.5 Hz");
    expectFigure(gain(1), "0.760", "1 Hz");
    expectFigure(gain(2), "1.000", "2 Hz");
    // The taps put -3 dB at 0.934 Hz (nominally 0.94) and reach 1.0103 above 2 Hz (nominally 1.000).
    expectFigure(crossing(gain, kHalfPower, 0.1, 0.01), "0.934", "-3 dB point");
    const auto above2 = range(gain, 2, 125, 0.02);
    const double peak = range(gain, above2.maxHz - 0.02, above2.maxHz + 0.02, 1e-4).max;
    expectFigure(peak, "1.0103", "highest gain from 2 Hz on");
    EXPECT_GT(above2.min, 0.997);
}

// ---- notch tables

struct NotchCase {
    const char* label;
    double rateHz;
    int length;
    const char* middleTap;
    const char* gainAt0Hz;
    std::vector<Gain> stops;  // the fundamental first
    const char* bandLowHz;
    const char* bandHighHz;
    const char* lowestTo40Hz;
    const char* highestTo40Hz;  // null when not stated
};

TEST(ECGFilterCoefficientsTest, NotchTablesMeetTheirFigures)
{
    const char* about = "about 1e-3";
    // clang-format off
    const NotchCase cases[] = {
        {"N50-250", 250, 109, "0.9634976521", "1.0025", {{50, "4.4e-5"}}, "47.1", "52.9", "0.9975", "1.0025"},
        {"N50-500", 500, 403, "0.92406", "1.0000", {{50, about}, {100, about}, {150, about}}, "47.0", "53.0",
         "0.973", nullptr},
        {"N50-800", 800, 295, "0.92222", "0.9217", {{50, "7.9e-3"}, {100, "5.8e-4"}, {150, "9.2e-3"}}, "43.3",
         "56.6", "0.888", nullptr},
        {"N50-1000L", 1000, 751, "0.95397", "1.0005", {{50, about}, {100, about}, {150, about}}, "47.5", "52.5",
         "0.968", nullptr},
        {"N50-1000S", 1000, 391, "0.98365", "1.0000", {{50, "9.8e-4"}}, "47.5", "52.5", "0.968", nullptr},
        {"N60-250", 250, 109, "0.9637140063", "1.0023", {{60, "4.0e-5"}}, "57.1", "62.9", "0.9977", nullptr},
        {"N60-500", 500, 405, "0.93841", "1.0000", {{60, about}, {120, about}, {180, about}}, "57.0", "63.0",
         "0.998", nullptr},
        {"N60-800", 800, 297, "0.92108", "1.0468", {{60, "1.1e-3"}, {120, "1.0e-2"}, {180, "4.5e-4"}}, "52.9",
         "67.0", "0.911", nullptr},
        {"N60-1000L", 1000, 751, "0.95552", "1.0015", {{60, about}, {120, about}, {180, about}}, "57.5", "62.5",
         "0.978", nullptr},
        {"N60-1000S", 1000, 391, "0.98530", "1.0000", {{60, "9.9e-4"}}, "57.5", "62.5", "0.980", nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto table = tableOf(c.label);
        ASSERT_EQ(static_cast<int>(table.size()), c.length);
        // An odd length gives a true middle tap at size / 2: index 54 of 109, with 54 taps on each
        // side.
        ASSERT_EQ(c.length % 2, 1);
        expectSymmetric(table, c.label);
        expectFigure(table[table.size() / 2], c.middleTap, "middle tap");
        expectFigure(sumOf(table), c.gainAt0Hz, "gain at 0 Hz");

        const auto gain = [&](double f) { return std::abs(amplitude(table, f, c.rateHz)); };
        for (const auto& s : c.stops)
            expectFigure(gain(s.frequencyHz), s.figure, std::to_string(s.frequencyHz) + " Hz");
        const double mainsHz = c.stops.front().frequencyHz;
        // Holds for the fundamental only; N50-800 leaves 9.2e-3 at 150 Hz and N60-800 leaves
        // 1.0e-2 at 120 Hz.
        EXPECT_LE(gain(mainsHz), 0.008);

        // The -3 dB band around the mains frequency, of a nominal pass band of 1.
        expectFigure(crossing(gain, kHalfPower, mainsHz, -0.01), c.bandLowHz, "-3 dB band, low edge");
        // The search starts at the mains frequency, and the sign of the step picks the edge. The
        // level stays 0.7071 even for N50-800, whose gain at 0 Hz is 0.9217.
        expectFigure(crossing(gain, kHalfPower, mainsHz, 0.01), c.bandHighHz, "-3 dB band, high edge");

        const auto to40 = range(gain, 0, 40, 0.02);
        // A one-sided check: if the measured minimum is above the stated one, min picks the stated
        // value, which matches itself. For "0.9975" a measured 0.9980 passes and 0.9970 fails. The
        // maximum below works the same way round.
        expectFigure(std::min(to40.min, std::stod(c.lowestTo40Hz)), c.lowestTo40Hz, "lowest gain 0-40 Hz");
        if (c.highestTo40Hz)
            expectFigure(std::max(to40.max, std::stod(c.highestTo40Hz)), c.highestTo40Hz, "highest gain 0-40 Hz");
        EXPECT_NEAR(gain(10), 1.0, 0.06) << "10 Hz";

        // More than 15 Hz away from every stopped frequency.
        const auto far = range(gain, 0, c.rateHz / 2, 0.1, [&](double f) {
            // With stops at 50, 100 and 150 Hz this leaves out 35-65, 85-115 and 135-165 Hz, edges
            // included.
            for (const auto& s : c.stops)
                if (std::abs(f - s.frequencyHz) <= 15) return false;
            return true;
        });
        // One-sided again; with the tolerance of two decimals the real limits are 0.875 and 1.105.
        expectFigure(std::min(far.min, 0.88), "0.88", "lowest gain away from the stop bands");
        expectFigure(std::max(far.max, 1.10), "1.10", "highest gain away from the stop bands");
    }
}

// ---- baseline tables B679, B1103, B1355

struct BaselineCase {
    const char* label;
    double rateHz;
    int length;
    const char* firstTap;
    const char* middleTap;
    const char* sum;
};

TEST(ECGFilterCoefficientsTest, BaselineTablesAreTheCentreLessABellShapedKernel)
{
    // clang-format off
    const BaselineCase cases[] = {
        {"B679", 500, 679, "-0.0007740056496652811", "0.99796", "-0.0686"},
        {"B1103", 800, 1103, "-0.000472", "0.998267", "-0.0714"},
        {"B1355", 1000, 1355, "-0.000388274895726013", "0.9985928315035899", "-0.0674"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto table = tableOf(c.label);
        ASSERT_EQ(static_cast<int>(table.size()), c.length);
        ASSERT_EQ(c.length % 2, 1);
        expectSymmetric(table, c.label);
        const std::size_t centre = table.size() / 2;
        expectFigure(table[0], c.firstTap, "c[0]");
        expectFigure(table[centre], c.middleTap, "middle tap");
        // A constant comes out as about 7 % of itself with the opposite sign.
        expectFigure(sumOf(table), c.sum, "sum");
        // The tables span nearly the same time at each rate: 679 / 500 = 1.358 s, 1103 / 800 =
        // 1.379 s, 1355 / 1000 = 1.355 s.
        EXPECT_NEAR(c.length / c.rateHz, 1.36, 0.02) << "length in seconds";

        // kernel w: 1 - c at the centre, -c elsewhere; positive, highest at the centre and
        // non-increasing towards both ends.
        std::vector<double> kernel(table.begin(), table.end());
        for (double& w : kernel)
            w = -w;
        // After the negation only the centre lacks its impulse: for B679 it becomes 1 - 0.99796 =
        // 0.00204.
        kernel[centre] += 1;
        // Since the table is symmetric and the loop below shows no rise from the centre outwards,
        // the end taps are the smallest, and a positive first tap makes the whole kernel positive.
        EXPECT_GT(kernel.front(), 0);
        for (std::size_t k = centre; k + 1 < kernel.size(); ++k)
            ASSERT_GE(kernel[k], kernel[k + 1]) << "tap " << k;
        expectFigure(sumOf(kernel), "1.07", "kernel sum");

        const auto gain = [&](double f) { return std::abs(amplitude(table, f, c.rateHz)); };
        const Gain gains[] = {{0, "0.07"}, {0.2, "0.03"}, {0.5, "0.45"}, {0.67, "0.72"}, {1, "1.07"}, {2, "0.94"}};
        for (const auto& g : gains)
            expectFigure(gain(g.frequencyHz), g.figure, std::to_string(g.frequencyHz) + " Hz");
        // The gain at 0 Hz is only about 0.07 and cannot serve as reference, so the level is taken
        // from a pass band of 1. The search starts at 0.3 Hz, past the dip near 0.2 Hz.
        expectFigure(crossing(gain, kHalfPower, 0.3, 0.005), "0.66", "-3 dB point");
        const auto above3 = range(gain, 3, c.rateHz / 2, 0.05);
        expectFigure(std::min(above3.min, 0.96), "0.96", "lowest gain from 3 Hz on");
        expectFigure(std::max(above3.max, 1.03), "1.03", "highest gain from 3 Hz on");
    }
}

}  // namespace

}  // namespace ecg_filter_coefficients_test
