/*
 * Draws pairs of values taken at the same times, each as a vertical line with a circle at both
 * ends. setTrends fills times_ and the two series_ vectors, and drawSeries later maps them to
 * pixels by a common index, so all three must stay equally long.
 */
#include "reports/views/MinMaxTrendView.h"

#include <algorithm>

#include "displays/ColorTable.h"
#include "signal/results/Trend.h"

std::unique_ptr<TfrxCustomGraphicView> TfrxMinMaxTrendView::create() const
{
    return std::make_unique<TfrxMinMaxTrendView>(nullptr);
}

void TfrxMinMaxTrendView::setTrends(double origin, const TTrend& lower, const TTrend& upper)
{
    // A pressure reading missing from one trend must not read past the end of the other.
    const int count = std::max(0, std::min(lower.getCount(), upper.getCount()));
    times_.resize(count);
    series_[0].resize(count);
    series_[1].resize(count);
    for (int i = 0; i < count; ++i) {
        // Trend times are divided by the 86400 seconds of a day, so times_ holds days: a time of
        // 43200 adds 0.5 to origin.
        times_[i] = origin + lower.getTime(i) / 86400;
        series_[0][i] = lower.getValue(i);
        series_[1][i] = upper.getValue(i);
    }
}

void TfrxMinMaxTrendView::drawSeries(Canvas& canvas)
{
    if (style != 0) return;
    const QColor qcolor = displays::toQColor(color);
    canvas.setPen({qcolor, 1, PenStyle::Solid});
    canvas.setBrush({Qt::white, true});
    const int r = truncated(1.8 * scaleX + 0.5);
    std::size_t i = 0;
    // Written as a negated >= so that a leading NaN time is skipped as well.
    while (i < times_.size() && !(times_[i] >= xMin()))
        ++i;
    for (; i < times_.size() && times_[i] < xMax(); ++i) {
        const int x = xOf(times_[i]);
        const int low = yOf(series_[0][i]);
        const int high = yOf(series_[1][i]);
        canvas.moveTo({x, low});
        canvas.lineTo({x, high});
        for (int y : {low, high})
            canvas.ellipse({x - r, y - r}, {x + r, y + r});
    }
}
