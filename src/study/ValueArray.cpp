/*
 * Keeps the list's length in count_ apart from the stored elements, so values_ may be shorter than
 * the list but never longer.
 */
#include "study/ValueArray.h"

#include <cassert>
#include <cmath>

double TValueArray::getValue(int i) const
{
    // Bounded by what is stored: after resize(1000) and setValue(2, 5.0) on an empty list, index
    // 500 reads 0 here.
    if (i < 0 || i >= static_cast<int>(values_.size())) return 0.0;
    const double value = values_[static_cast<std::size_t>(i)];
    return std::isnan(value) ? 0.0 : value;
}

void TValueArray::setValue(int i, double value)
{
    assert(i >= 0);
    if (i < 0) return;
    if (i < count_)
        edition_.renew();
    else
        count_ = i + 1;
    if (i >= static_cast<int>(values_.size())) values_.resize(static_cast<std::size_t>(i) + 1, 0.0);
    values_[static_cast<std::size_t>(i)] = value;
}

void TValueArray::resize(int count)
{
    assert(count >= 0);
    if (count < 0) return;
    if (count < count_) edition_.renew();
    count_ = count;
    if (static_cast<int>(values_.size()) > count) values_.resize(static_cast<std::size_t>(count));
}
