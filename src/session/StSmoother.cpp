/*
 * Keeps the values in a ring and sums them afresh on every add, so rounding errors do not build up
 * from beat to beat.
 */
#include "session/StSmoother.h"

#include <cassert>
#include <cstddef>

StSmoother::StSmoother(int size) : values_(static_cast<std::size_t>(size > 0 ? size : 1))
{
    assert(size >= 1);
}

double StSmoother::add(double value)
{
    const int size = static_cast<int>(values_.size());
    values_[static_cast<std::size_t>(position_)] = value;
    position_ = (position_ + 1) % size;
    if (count_ < size) ++count_;
    double sum = 0;
    // Until the ring is full, the values fill slots 0 to count_ - 1. With size 3, adding 1, 2, 3
    // and 10 leaves 10, 2 and 3, and the mean is 5.
    for (int i = 0; i < count_; ++i)
        sum += values_[static_cast<std::size_t>(i)];
    lastMean_ = sum / count_;
    return lastMean_;
}
