#pragma once
// The four filters of the dyadic quadratic-spline wavelet transform, computed
// without decimation: scale 2^k is the high-pass g = {-2, 2} dilated to that
// scale, smoothed by the low-pass h = {1/8, 3/8, 3/8, 1/8} of every finer
// step. Both the off-line transform of a stored signal and the on-line QRS
// detector filter with these very tables, so their scales agree sample for
// sample.
//
// Each filter is antisymmetric, sums to 0 and is centred by a delay of
// length / 2: with y(n) = sum_j c[j] x(n + delay - j) scale 2^1 is
// 2 (x(n) - x(n + 1)), the negated derivative, positive where the signal
// falls; the zero crossings of every scale mark the signal's extrema.

#include <array>

namespace WaveletFilters {

struct Filter {
    const double* coefficients;
    int length;
    int delay;
};

inline constexpr int kScaleCount = 4;

inline constexpr std::array<double, 2> kScale1{-2.0, 2.0};
inline constexpr std::array<double, 6> kScale2{-0.25, -0.75, -0.5, 0.5, 0.75, 0.25};
inline constexpr std::array<double, 14> kScale3{
    -0.03125, -0.09375, -0.1875, -0.3125, -0.34375, -0.28125, -0.125,
    0.125,    0.28125,  0.34375, 0.3125,  0.1875,   0.09375,  0.03125,
};
inline constexpr std::array<double, 30> kScale4{
    -0.00390625, -0.01171875, -0.0234375, -0.0390625, -0.05859375, -0.08203125, -0.109375, -0.140625,
    -0.16015625, -0.16796875, -0.1640625, -0.1484375, -0.12109375, -0.08203125, -0.03125,  0.03125,
    0.08203125,  0.12109375,  0.1484375,  0.1640625,  0.16796875,  0.16015625,  0.140625,  0.109375,
    0.08203125,  0.05859375,  0.0390625,  0.0234375,  0.01171875,  0.00390625,
};

// Scale index i (0 to 3) is scale 2^(i + 1).
inline constexpr std::array<Filter, kScaleCount> kFilters{{
    {kScale1.data(), static_cast<int>(kScale1.size()), static_cast<int>(kScale1.size()) / 2},
    {kScale2.data(), static_cast<int>(kScale2.size()), static_cast<int>(kScale2.size()) / 2},
    {kScale3.data(), static_cast<int>(kScale3.size()), static_cast<int>(kScale3.size()) / 2},
    {kScale4.data(), static_cast<int>(kScale4.size()), static_cast<int>(kScale4.size()) / 2},
}};

}  // namespace WaveletFilters
