#include "signal/core/ExtendedPrecision.h"

#include <cmath>
#include <limits>

#include "platform/Saturate.h"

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
    const long double wholeOffset = std::floor(offset);
    // Both terms are whole numbers far below 2^63, so this sum is exact.
    long double sum = static_cast<long double>(position) + wholeOffset;
    // The exact sum lies in [sum, sum + 1); toward zero a negative one rounds up.
    if (sum < 0 && offset != wholeOffset) sum += 1;
    return truncate(sum);
}

}  // namespace ExtendedPrecision
