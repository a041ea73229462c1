/*
 * Tallies items by adding 1 to their group through groupValue.
 */
#include "signal/results/CountGroupTrend.h"

void TCountGroupTrend::accumulate(int g, double)
{
    groupValue(g) += 1.0;
}
