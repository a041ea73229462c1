#pragma once
// Feeds a trend graphic from one trend result of the study. Times are given
// as date-times from an origin, so that with the origin 0 they read as the
// time elapsed since the recording began. The trend stays the study's.

#include "displays/TrendGraphic.h"
#include "signal/results/Trend.h"

class TTrendGraphicValues final : public TTrendGraphic::ITrendValues {
public:
    TTrendGraphicValues(TTrend* trend, TDateTime origin) : trend_(trend), origin_(origin) {}

    int count() override { return trend_->getCount(); }
    TDateTime time(int i) override { return origin_ + trend_->getTime(i) / 86400.0; }
    double value(int i) override { return trend_->getValue(i); }

private:
    TTrend* trend_;
    TDateTime origin_;
};
