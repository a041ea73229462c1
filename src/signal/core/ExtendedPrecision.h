#pragma once
// Positions and lengths that come from a double constant times a rate are
// formed in 80-bit extended precision (long double on x86-64), the
// arithmetic the recordings and their analyses were first produced with, and
// only then truncated toward zero. Most such constants lie slightly above or
// below their decimal value, and the extended product keeps that excess:
//   truncatedProduct(0.3, 1000) == 299      (not 300)
//   truncatedProduct(3.8, 1000) == 3799     (not 3800)
//   offsetPosition(n, -0.02, 250) == n - 6  (not n - 5)
//   offsetPosition(b, -0.1, 250) == b - 26, offsetPosition(b, 0.1, 250) == b + 25
//
// The constant is passed as the double it is written as (0.3), never as a
// long double literal: 0.3L is a different, closer number whose product with
// 1000 truncates to 300.
//
// Nothing here throws. Integer results saturate at the int range; NaN gives 0.

#include "platform/Saturate.h"

namespace ExtendedPrecision {

// constant × factor in extended precision. For a double constant and an
// integer factor below 2^11 (every rate of the system) it is the exact product.
long double product(double constant, double factor);

// The value truncated toward zero, saturated to int; NaN gives 0.
int truncate(long double value);

// trunc(constant × factor): lengths and offsets such as rate × 3.8.
int truncatedProduct(double constant, double factor);

// trunc(position + constant × factor), exact at every position: the product's
// whole part is added to the position apart from its fraction, so the excess
// of the constant is not lost in a sum whose magnitude has no room left for it
// (a plain extended sum gives n - 5 instead of n - 6 for n - 0.02 × 250 from
// n = 2054 on). Subtract with a negative constant: b - 0.1 × rate is
// offsetPosition(b, -0.1, rate). An integer i satisfies i <= position +
// constant × factor exactly when i <= offsetPosition(position, constant, factor)
// while that bound is not negative.
int offsetPosition(int position, double constant, double factor);

// trunc(position + offset) for an offset already formed in extended
// precision, such as product(0.05, rate) - product(0.01, rate); exact at
// every position in the same way.
int offsetPosition(int position, long double offset);

// One offset applied at many positions, as offsetPosition applies it, with its
// whole part taken once: a scan that bounds a window around every sample
// would otherwise form the product and its floor again at each.
class PositionOffset {
public:
    explicit PositionOffset(long double offset);
    PositionOffset(double constant, double factor) : PositionOffset(product(constant, factor)) {}

    int from(int position) const
    {
        // Both terms are whole numbers far below 2^63, so this sum is exact.
        long double sum = static_cast<long double>(position) + whole_;
        // The exact sum lies in [sum, sum + 1); toward zero a negative one rounds up.
        if (sum < 0 && fractional_) sum += 1;
        return saturatingCast<int>(sum);
    }

private:
    long double whole_;
    bool fractional_;
};

}  // namespace ExtendedPrecision
