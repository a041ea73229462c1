#pragma once
// A group trend that counts the items falling into each group; their values
// are not used.

#include "signal/results/GroupTrend.h"

class TCountGroupTrend : public TGroupTrend {
public:
    using TGroupTrend::TGroupTrend;

    void accumulate(int group, double value) override;
};
