/*
 * Keeps a running mean and a count per lead, separately for levels and slopes, without storing the
 * values.
 */
#include "session/StageStMeans.h"

#include <cassert>
#include <cstddef>

namespace {

std::size_t index(int lead)
{
    assert(lead >= 0 && lead < StageStMeans::kLeads);
    return static_cast<std::size_t>(lead);
}

}  // namespace

void StageStMeans::RunningMean::add(double value)
{
    // The old mean weighs as much as the values it covers: a mean of 2 over 3 values and a new 6
    // give (3 × 2 + 6) / 4 = 3. The count must still be the old one here.
    mean = (count * mean + value) / (count + 1);
    ++count;
}

void StageStMeans::reset()
{
    levels_.fill({});
    slopes_.fill({});
}

void StageStMeans::addLevel(int lead, double value)
{
    levels_[index(lead)].add(value);
}

void StageStMeans::addSlope(int lead, double value)
{
    slopes_[index(lead)].add(value);
}

double StageStMeans::level(int lead) const
{
    return levels_[index(lead)].mean;
}

double StageStMeans::slope(int lead) const
{
    return slopes_[index(lead)].mean;
}
