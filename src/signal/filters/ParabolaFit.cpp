#include "signal/filters/ParabolaFit.h"

#include <cassert>

#include "platform/Saturate.h"

TParabolaFit::TParabolaFit(int length) : length_(length), half_(length / 2), x_(length), x2_(length), x4_(length)
{
    assert(length >= 3);
    for (int j = 0; j < length; ++j) {
        const int x = j - half_;
        *x_.at(j) = x;
        *x2_.at(j) = x * x;
        *x4_.at(j) = x * x * x * x;
        s2_ += x * x;
        s4_ += x * x * x * x;
    }
    d_ = s2_ * s2_ - length * s4_;
}

short TParabolaFit::fitted(double sumY, double sumX2Y) const
{
    return saturatingCast<short>((s2_ * sumX2Y - s4_ * sumY) / d_);
}

void TParabolaFit::centres(const double* y, int count, short* out) const
{
    if (count <= 0) return;
    // Over the window of output i, with e = j − half: a = Σ y, b = Σ e y,
    // c = Σ e² y. One step on, every e drops by one, y[i] leaves at
    // e = −half and y[i + N] enters at e = N − 1 − half.
    const long long first = -half_;
    const long long last = length_ - 1 - half_;
    long long a = 0, b = 0, c = 0;
    for (int j = 0; j < length_; ++j) {
        const auto value = static_cast<long long>(y[j]);
        const long long e = j - half_;
        a += value;
        b += e * value;
        c += e * e * value;
    }
    for (int i = 0;; ++i) {
        out[i] = fitted(static_cast<double>(a), static_cast<double>(c));
        if (i + 1 == count) return;
        const auto leaving = static_cast<long long>(y[i]);
        const auto entering = static_cast<long long>(y[i + length_]);
        const long long restA = a - leaving;
        const long long restB = b - first * leaving;
        const long long restC = c - first * first * leaving;
        a = restA + entering;
        b = restB - restA + last * entering;
        c = restC - 2 * restB + restA + last * last * entering;
    }
}
