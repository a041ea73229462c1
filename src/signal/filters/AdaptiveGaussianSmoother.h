#pragma once
// The smoothing of one sample that the off-line and on-line adaptive Gaussian
// filters share, once the low-passed noise estimate s of the sample and the
// lead's reference power are known:
//
//  1. s above 14653584, or a ratio s / reference power not strictly between
//     1e-6 and 33842: the sample is kept as it is.
//  2. Half-width: P = ln(ratio), Q = 0.25 P² + 11.5 P + 113,
//     m = floor(Q^0.63 × samples per 2 ms) (15 if Q < 0); m = 0 keeps the
//     sample. Within the ratio limits m stays below 17, 34 and 67 at 250, 500
//     and 1000 Hz.
//  3. Curvature of the least-squares fit y ≈ α + β (j − m)² over the 2m + 1
//     samples around it: with d_j = (j − m)² and M = 2m + 1,
//     2 (M Σ d_j y_j − Σ d_j Σ y_j) / (M Σ d_j² − (Σ d_j)²).
//  4. Decay a = |curvature| / (4 × 3 × √s), V = e^(−a); kernel w[m] = 1,
//     w[m ± 1] = V and w[m ± j] = w[m ± (j − 1)] × V × (V²)^j for j >= 2,
//     (V²)^j formed by j − 1 successive products of V² with itself.
//  5. Result Σ w[j] y_j / Σ w[j], both sums j ascending, truncated toward
//     zero and saturated to 16 bits.
//
// The samples are whole numbers, so the sums of step 3 are exact in any
// order; the kernel's taps that underflow to zero (and those beyond them) add
// exact zeros to the sums of step 5. Runs of samples are smoothed sixteen side
// by side, each in a lane of its own that sees exactly the operations above
// (a sample's sums start with the exact zeros of the wider kernels beside it,
// which leave a sum of +0 as it is), in the widest vectors the processor
// has. Nothing here throws.

#include <array>

class TAdaptiveGaussianSmoother {
public:
    static constexpr double kMaxVariance = 14653584;
    static constexpr double kMinRatio = 1e-6;
    static constexpr double kMaxRatio = 33842;
    // The 4 × 3 of the decay: 4 times the deviation factor.
    static constexpr int kDeviationFactor = 3;
    // Taps of the kernel array: 2m + 1 <= 255.
    static constexpr int kKernelCapacity = 256;

    // samplesPer2ms: the rate × 0.002 (0.5 at 250 Hz, 1 at 500 Hz, 2 at 1000 Hz).
    explicit TAdaptiveGaussianSmoother(double samplesPer2ms);

    // The half-width m for a ratio inside the limits: the m of step 2's
    // formula, looked up among the ratios where m steps up, first next to
    // `near` (the neighbouring sample's m: the noise estimate moves slowly);
    // any near gives the same m.
    int halfWidth(double ratio, int near = -1) const;
    // The largest m any ratio inside the limits gives: how far around the
    // sample `smoothRun` reads.
    int getMaxHalfWidth() const { return maxHalfWidth_; }

    // out[k] = the smoothed value of y[k] with noise estimate s[k], reading
    // y[k − m] … y[k + m] (whole numbers), for k < count; it reads
    // y[−getMaxHalfWidth()] … y[count − 1 + getMaxHalfWidth()].
    void smoothRun(const double* y, const double* s, int count, double referencePower, short* out) const;

private:
    static constexpr int kLanes = 16;
    // kLanes samples y[0 …] side by side, reading the max half-width around them.
    void smoothLanes(const double* y, const double* s, double referencePower, short* out) const;
    // m of a sample, 0 where it is kept as it is; near as for halfWidth.
    int halfWidthOf(double s, double referencePower, int near) const;
    // Step 2's formula itself (logarithm and power).
    int formulaHalfWidth(double ratio) const;
    // The smallest ratio inside the limits whose formula gives m or more,
    // searched among the doubles from `from` up.
    double firstRatioReaching(int m, double from) const;

    double samplesPer2ms_;
    int maxHalfWidth_;
    // stepUps_[m − 1]: firstRatioReaching(m), m = 1 … maxHalfWidth_.
    std::array<double, kKernelCapacity / 2> stepUps_{};
};
