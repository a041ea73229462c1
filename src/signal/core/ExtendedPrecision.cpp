/*
 * Multiplies in long double and truncates only at the end. Every position sum goes through
 * PositionOffset, which keeps the floor of the offset apart from its fraction.
 */
#include "signal/core/ExtendedPrecision.h"

#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64, "the positions need the x87 80-bit long double");

namespace ExtendedPrecision {

long double product(double constant, double factor)
{
    return static_cast<long double>(constant) * static_cast<long double>(factor);
}

int truncate(long double value)
{
    return saturatingCast<int>(value);
}

int truncatedProduct(double constant, double factor)
{
    return truncate(product(constant, factor));
}

int offsetPosition(int position, double constant, double factor)
{
    return offsetPosition(position, product(constant, factor));
}

int offsetPosition(int position, long double offset)
{
    return PositionOffset(offset).from(position);
}

// whole_ is declared first and so is set before fractional_ compares against it. An offset of
// -5.25 gives -6 and true: from(100) is 94, and from(3) is -3 + 1 = -2.
PositionOffset::PositionOffset(long double offset) : whole_(std::floor(offset)), fractional_(offset != whole_) {}

}  // namespace ExtendedPrecision
