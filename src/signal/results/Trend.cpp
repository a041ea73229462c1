/*
 * Keeps a series in two parallel vectors, whose entries are appended, swapped and cleared together
 * so that an index means the same pair in both. Appending leaves the edition alone; clearing,
 * overwriting a value or moving a pair renews it.
 */
#include "signal/results/Trend.h"

#include <cassert>
#include <utility>

void TTrend::clear()
{
    times_.clear();
    values_.clear();
    edition_.renew();
}

void TTrend::add(double time, double value)
{
    times_.push_back(time);
    values_.push_back(value);
}

void TTrend::addSorted(double time, double value)
{
    add(time, value);
    const int n = static_cast<int>(times_.size());
    for (int pass = 0; pass < n - 1; ++pass) {
        bool swapped = false;
        // The scan stops at its first swap, so in a sorted series each pass moves the new pair
        // back one place. Times 1, 3, 4 with a new 2 take two swapping passes, and a third finds
        // nothing to do.
        for (int j = 0; j <= n - 2 - pass && !swapped; ++j) {
            const auto at = static_cast<std::size_t>(j);
            if (times_[at] > times_[at + 1]) {
                std::swap(times_[at], times_[at + 1]);
                std::swap(values_[at], values_[at + 1]);
                swapped = true;
            }
        }
        if (!swapped) return;
        // A pair has moved, so the list did more than grow.
        edition_.renew();
    }
}

int TTrend::getCount() const
{
    return static_cast<int>(times_.size());
}

double TTrend::getTime(int i) const
{
    assert(i >= 0 && i < getCount());
    return times_[static_cast<std::size_t>(i)];
}

double TTrend::getValue(int i) const
{
    assert(i >= 0 && i < getCount());
    return values_[static_cast<std::size_t>(i)];
}

void TTrend::setValue(int i, double value)
{
    assert(i >= 0 && i < getCount());
    values_[static_cast<std::size_t>(i)] = value;
    edition_.renew();
}
