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

short TParabolaFit::centre(const double* y) const
{
    const double* x2 = x2_.getData();
    double sumY = 0.0;
    double sumX2Y = 0.0;
    for (int j = 0; j < length_; ++j) {
        sumY += y[j];
        sumX2Y += x2[j] * y[j];
    }
    return saturatingCast<short>((s2_ * sumX2Y - s4_ * sumY) / d_);
}
