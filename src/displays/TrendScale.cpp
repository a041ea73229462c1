/*
 * Finds a step's power of ten by repeated scaling, then raises its mantissa to a round number.
 */
#include "displays/TrendScale.h"

#include <cmath>

namespace trendscale {

void decomposeDecimal(double x, double& mantissa, int& exponent)
{
    mantissa = x;
    exponent = 0;
    // Infinity would never drop below 10, so it must not reach the loop.
    if (!std::isfinite(x)) return;
    mantissa = std::fabs(x);
    while (mantissa >= 10) {
        mantissa *= 0.1;
        ++exponent;
    }
    // Zero is excluded because multiplying it never reaches 1.
    while (mantissa > 0 && mantissa < 1) {
        mantissa *= 10;
        --exponent;
    }
    if (x < 0) mantissa = -mantissa;
}

double roundedStep(double rawStep)
{
    double mantissa = 0;
    int exponent = 0;
    decomposeDecimal(rawStep, mantissa, exponent);
    if (!std::isfinite(mantissa)) return rawStep;
    const double rounded = mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10;
    return rounded * std::pow(10.0, exponent);
}

}  // namespace trendscale
