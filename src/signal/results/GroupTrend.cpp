/*
 * Turns a time into a group index and leaves the change of that group to the subclass's
 * accumulate, which reaches the number through groupValue. Before init there are no groups, so
 * every item is dropped.
 */
#include "signal/results/GroupTrend.h"

#include <algorithm>
#include <cassert>
#include <cmath>

void TGroupTrend::init(double widthSec, unsigned count)
{
    widthSec_ = widthSec;
    count_ = count;
    // A resize keeps the numbers of groups that already existed, so the reset must follow it.
    groups_.resize(count);
    resetGroups();
}

void TGroupTrend::clear()
{
    resetGroups();
}

void TGroupTrend::add(double time, double value)
{
    // The quotient is formed in extended precision like the system's other
    // truncated positions.
    const long double g = std::trunc(static_cast<long double>(time) / widthSec_);
    // The range is tested before the cast, so a NaN or huge quotient is never converted to int.
    // With width 60, time 125 gives 2.08 and so group 2.
    if (g >= 0 && g < count_) accumulate(static_cast<int>(g), value);
}

void TGroupTrend::addSorted(double time, double value)
{
    // Groups have no order to repair, so the reordering of TTrend is bypassed.
    add(time, value);
}

int TGroupTrend::getCount() const
{
    return static_cast<int>(count_);
}

double TGroupTrend::getTime(int i) const
{
    return i * widthSec_;
}

double TGroupTrend::getValue(int i) const
{
    assert(i >= 0 && i < getCount());
    return groups_[static_cast<std::size_t>(i)];
}

void TGroupTrend::setValue(int i, double value)
{
    groupValue(i) = value;
}

void TGroupTrend::resetGroups()
{
    std::fill(groups_.begin(), groups_.end(), 0.0);
}

double& TGroupTrend::groupValue(int i)
{
    assert(i >= 0 && i < getCount());
    return groups_[static_cast<std::size_t>(i)];
}
