#pragma once
// A group trend that adds up the values of the items falling into each group.

#include "signal/results/GroupTrend.h"

class TSumGroupTrend : public TGroupTrend {
public:
    using TGroupTrend::TGroupTrend;

    void accumulate(int group, double value) override;
};
