#pragma once
// Feeds the blood-pressure graphic from two trends of the study: min from
// the first (systolic), max from the second (diastolic), times from the
// first. The two are written one reading at a time, so they can differ in
// length for a moment: only the samples both hold are offered, since a trend
// does not check the index it is read at.

#include <algorithm>

#include "displays/MinMaxTrendGraphic.h"
#include "signal/results/Trend.h"

class TMinMaxTrendGraphicValues final : public TMinMaxTrendGraphic::IMinMaxTrendValues {
public:
    TMinMaxTrendGraphicValues(TTrend* first, TTrend* second, TDateTime origin)
        : first_(first), second_(second), origin_(origin)
    {
    }

    int count() override { return std::min(first_->getCount(), second_->getCount()); }
    TDateTime time(int i) override { return origin_ + first_->getTime(i) / 86400.0; }
    double min(int i) override { return first_->getValue(i); }
    double max(int i) override { return second_->getValue(i); }

private:
    TTrend* first_;
    TTrend* second_;
    TDateTime origin_;
};
