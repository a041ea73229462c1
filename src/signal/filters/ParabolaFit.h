#pragma once
// The least-squares parabola through N equally spaced samples, read at the
// middle one: the smooth reference of the adaptive Gaussian filters.
//
// With x[j] = j − half (half = N / 2, j = 0 … N − 1), x2[j] = x[j]²,
// x4[j] = x2[j]², S2 = Σ x2, S4 = Σ x4 and D = S2² − N · S4 (all whole
// numbers), the parabola's value at x = 0 is
//   (S2 · Σ x2[j] · y[j] − S4 · Σ y[j]) / D.
// For samples that are whole numbers of 16 bits both sums and both products
// are whole numbers far inside a double's exact range, so the value does not
// depend on the order of the additions: only the division rounds. Nothing
// here throws.

#include "signal/core/VectorPropio.h"

class TParabolaFit {
public:
    // length >= 3 (asserted); the filters use rate / 25 − 1 (9, 19 or 39).
    explicit TParabolaFit(int length);

    int getLength() const { return length_; }
    int getHalf() const { return half_; }
    const VectorPropio& getX() const { return x_; }
    const VectorPropio& getX2() const { return x2_; }
    const VectorPropio& getX4() const { return x4_; }
    int getS2() const { return s2_; }
    int getS4() const { return s4_; }
    int getD() const { return d_; }

    // out[i] = the fitted value at y[i + half] of y[i … i + N − 1],
    // truncated toward zero and saturated to 16 bits, for i < count, y
    // holding count + N − 1 whole numbers of 16 bits: the sums slide along in
    // exact integers.
    void centres(const double* y, int count, short* out) const;

private:
    short fitted(double sumY, double sumX2Y) const;

    int length_;
    int half_;
    VectorPropio x_;
    VectorPropio x2_;
    VectorPropio x4_;
    int s2_ = 0;
    int s4_ = 0;
    int d_ = 0;
};
