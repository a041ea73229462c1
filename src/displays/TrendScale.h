#pragma once
// The steps of a trend's value axis: a raw step (the values one label's
// height covers) written as mantissa × 10^exponent, and rounded up to 2, 5
// or 10 times that power of ten. The trend controls and the report's trend
// objects share them.

namespace trendscale {

// x = mantissa × 10^exponent with 1 <= |mantissa| < 10, the mantissa taking
// x's sign: -0.0042 gives -4.2 and -3. 0 gives 0 and 0; a value that is not
// finite gives itself and 0.
void decomposeDecimal(double x, double& mantissa, int& exponent);

// The raw step's mantissa raised to 2 (up to 2), 5 (up to 5) or else 10,
// times its power of ten: 0.2 gives 0.2, 0.3 gives 0.5, 9.99 gives 10.
// A raw step that is not finite gives itself.
double roundedStep(double rawStep);

}  // namespace trendscale
