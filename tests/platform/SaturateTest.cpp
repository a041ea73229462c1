// Saturate.h comes first: it must compile on its own.
#include "platform/Saturate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace saturate_test {

namespace {

// One input and its expected result. Brace initialization rejects constants that do not fit, so an
// expected value outside the range of To fails to compile.
template <typename To, typename From>
struct Case {
    From in;
    To out;
};

// Callers name both types, as they cannot be deduced from nested braces. The unary plus promotes
// small integer types, so a character-sized input would print as a number in the failure text.
template <typename To, typename From>
void expectCasts(std::initializer_list<Case<To, From>> cases)
{
    for (const Case<To, From>& c : cases)
        EXPECT_EQ(saturatingCast<To>(c.in), c.out) << "from " << +c.in;
}

template <typename T>
constexpr T maxOf = std::numeric_limits<T>::max();
// Use it with integer types only: for floating-point types min() is the smallest positive normal
// value, not the lowest one.
template <typename T>
constexpr T minOf = std::numeric_limits<T>::min();

// Compares false with every bound, so range checks alone would let it through to a cast whose
// result is undefined.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SaturateTest, IntegersClampInsteadOfWrapping)
{
    // Both limits are tried at the limit and one step past it. A wrapping 16-bit conversion would
    // turn 70000 into 4464 (70000 - 65536) and 32768 into -32768.
    expectCasts<short, int>({{70000, 32767},
                             {-70000, -32768},
                             {32767, 32767},
                             {32768, 32767},
                             {-32768, -32768},
                             {-32769, -32768},
                             {0, 0},
                             {-1, -1},
                             {maxOf<int>, 32767},
                             {minOf<int>, -32768}});
    // Keeping just the low 32 bits would turn the largest int64 into -1 and the smallest into 0,
    // both of which look like ordinary results.
    expectCasts<std::int32_t, std::int64_t>({{maxOf<std::int64_t>, maxOf<std::int32_t>},
                                             {minOf<std::int64_t>, minOf<std::int32_t>},
                                             {2147483648LL, maxOf<std::int32_t>},
                                             {-2147483649LL, minOf<std::int32_t>},
                                             {2147483647LL, 2147483647},
                                             {-2147483648LL, minOf<std::int32_t>},
                                             {123456, 123456}});
    // Unsigned to signed: a large unsigned value is not a negative one.
    expectCasts<std::int32_t, std::uint32_t>({{0xFFFFFFFFu, maxOf<std::int32_t>},
                                              {0x80000000u, maxOf<std::int32_t>},
                                              {0x7FFFFFFFu, maxOf<std::int32_t>},
                                              {5u, 5}});
    // Both types have 64 bits, so a check on size alone would miss this: the largest uint64 would
    // convert to -1.
    expectCasts<std::int64_t, std::uint64_t>({{maxOf<std::uint64_t>, maxOf<std::int64_t>}, {42u, 42}});
    expectCasts<short, std::uint64_t>({{maxOf<std::uint64_t>, 32767}, {40000u, 32767}, {7u, 7}});
    // Signed to unsigned: negatives become 0.
    expectCasts<std::uint16_t, int>({{-1, 0}, {70000, 65535}, {65535, 65535}, {65536, 65535}, {300, 300}});
    // In a mixed comparison -1 converts to 18446744073709551615, so the sign has to be tested
    // before any unsigned compare. The largest int64 fits and passes unchanged.
    expectCasts<std::uint64_t, std::int64_t>(
        {{-1, 0}, {minOf<std::int64_t>, 0}, {maxOf<std::int64_t>, 9223372036854775807u}});
    expectCasts<std::uint8_t, std::int16_t>({{-200, 0}, {256, 255}, {255, 255}, {17, 17}});

    // Evaluated during compilation, so saturatingCast has to stay constexpr.
    static_assert(saturatingCast<short>(70000) == 32767);
    static_assert(saturatingCast<std::uint32_t>(-5) == 0u);
}

TEST(SaturateTest, FloatingPointClampsTruncatesAndMapsNaNToZero)
{
    // Fractions are cut towards zero: -1.9 gives -1, where rounding down would give -2. Clamping
    // has to come before the conversion, since converting an out-of-range floating-point value to
    // an integer is undefined in C++.
    expectCasts<short, double>({{kNaN, 0},
                                {-kNaN, 0},
                                {kInf, 32767},
                                {-kInf, -32768},
                                {1e300, 32767},
                                {-1e300, -32768},
                                {70000.0, 32767},
                                {-70000.0, -32768},
                                {32767.0, 32767},
                                {32767.9, 32767},
                                {32768.0, 32767},
                                {-32768.0, -32768},
                                {-32768.9, -32768},
                                {-32769.0, -32768},
                                {32766.5, 32766},
                                {1.9, 1},
                                {-1.9, -1},
                                {-0.0, 0},
                                {4.9e-324, 0}});
    // A double holds every int32 exactly and also fractions between them, so 2147483647.5 lies
    // between the maximum and the first value past it, and still gives the maximum.
    expectCasts<std::int32_t, double>({{2147483647.0, maxOf<std::int32_t>},
                                       {2147483647.5, maxOf<std::int32_t>},
                                       {2147483648.0, maxOf<std::int32_t>},
                                       {-2147483648.0, minOf<std::int32_t>},
                                       {-2147483648.9, minOf<std::int32_t>},
                                       {2147483646.7, 2147483646}});
    // 2^63 is exactly one past the largest int64; the double just below it is representable.
    expectCasts<std::int64_t, double>({{9223372036854775808.0, maxOf<std::int64_t>},
                                       {9223372036854774784.0, 9223372036854774784LL},
                                       {-9223372036854775808.0, minOf<std::int64_t>},
                                       {-9.3e18, minOf<std::int64_t>},
                                       {1e19, maxOf<std::int64_t>},
                                       {kInf, maxOf<std::int64_t>},
                                       {kNaN, 0}});
    // The first input is 2^64, one past the largest uint64. That maximum itself rounds up to 2^64
    // as a double, so a test for "greater than the maximum" would miss this input.
    expectCasts<std::uint64_t, double>(
        {{18446744073709551616.0, maxOf<std::uint64_t>}, {-1.0, 0}, {-0.5, 0}, {0.999, 0}, {-kInf, 0}});
    expectCasts<std::uint8_t, double>({{255.9, 255}, {256.0, 255}, {-0.5, 0}, {kNaN, 0}, {12.7, 12}});
    // A float has 24 significant bits, so the largest int becomes 2^31 when converted to float,
    // and the upper limit needs the same care as for 64-bit integers and double.
    expectCasts<int, float>(
        {{3e9f, maxOf<int>}, {-3e9f, minOf<int>}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1.5f, 1}});
    // 1e4000 is far beyond the range of a 64-bit double, so these literals need a platform whose
    // long double reaches further.
    expectCasts<short, long double>({{1e4000L, 32767}, {-1e4000L, -32768}, {123.9L, 123}});
}

}  // namespace

}  // namespace saturate_test
