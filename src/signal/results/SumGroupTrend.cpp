/*
 * Adds each item's value to the running sum of its group.
 */
#include "signal/results/SumGroupTrend.h"

void TSumGroupTrend::accumulate(int g, double value)
{
    groupValue(g) += value;
}
