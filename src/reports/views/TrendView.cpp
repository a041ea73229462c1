/*
 * Keeps the points of a trend with its ranges, steps and texts, carries them through the
 * drawing-data text and draws them between two axes. drawContent must call layOut first: it sets
 * the plot rectangle and the scales that xOf, yOf, both axes and drawSeries work with, and its
 * false result ends the drawing at the white frame. Drawing also stores the steps it computes, so
 * it changes the object. Subclasses can hold more series and replace computesYStep and drawSeries.
 */
#include "reports/views/TrendView.h"

#include <algorithm>
#include <cmath>

#include "displays/ColorTable.h"
#include "displays/TrendScale.h"
#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"
#include "reports/layer/ReportFormat.h"
#include "reports/views/SeriesPath.h"
#include "signal/results/Trend.h"

namespace {

// More labels than this on one axis would be unreadable: the loop stops there.
constexpr int kMaxLabels = 1000;
// A day of trend at one point a second.
constexpr std::size_t kMaxPoints = 86'400;
// Must stay in ascending order: drawTimeAxis takes the first entry that is large enough, and falls
// back to an hour.
constexpr int kTimeSteps[] = {1, 5, 10, 30, 60, 300, 600, 1800};

bool positiveSpan(double low, double high)
{
    // Testing the difference covers NaN and infinite ends, and also finite ends whose difference
    // overflows.
    const double span = high - low;
    return std::isfinite(span) && span > 0;
}

}  // namespace

std::unique_ptr<TfrxCustomGraphicView> TfrxTrendView::create() const
{
    return std::make_unique<TfrxTrendView>(nullptr);
}

void TfrxTrendView::setTrend(double origin, const TTrend& trend)
{
    const int count = std::max(0, trend.getCount());
    times_.resize(count);
    // Fills the first series only; a view with more series has to bring the others to the same
    // length, because serializeData indexes them by the count of times_.
    series_[0].resize(count);
    for (int i = 0; i < count; ++i) {
        // Seconds become days: a point at 43200 s lies 0.5 after the origin.
        times_[i] = origin + trend.getTime(i) / 86400;
        series_[0][i] = trend.getValue(i);
    }
}

void TfrxTrendView::setXRange(double min, double max)
{
    xMin_ = min;
    xMax_ = max;
}

void TfrxTrendView::setYRange(double min, double max)
{
    yMin_ = min;
    yMax_ = max;
}

void TfrxTrendView::setSteps(double xStepDays, double yStep)
{
    xStep_ = xStepDays;
    yStep_ = yStep;
}

void TfrxTrendView::assignData(const TfrxCustomGraphicView& source)
{
    // The cast is unchecked, so the source must be a TfrxTrendView or derived from it. The plot
    // rectangle and scales are not copied, as layOut sets them anew for each drawing.
    const auto& trend = static_cast<const TfrxTrendView&>(source);
    times_ = trend.times_;
    series_ = trend.series_;
    xMin_ = trend.xMin_;
    xMax_ = trend.xMax_;
    yMin_ = trend.yMin_;
    yMax_ = trend.yMax_;
    xStep_ = trend.xStep_;
    yStep_ = trend.yStep_;
    valueFormat_ = trend.valueFormat_;
    title = trend.title;
    color = trend.color;
    style = trend.style;
}

std::string TfrxTrendView::serializeData() const
{
    DrawingDataWriter out;
    out.integer(static_cast<std::int64_t>(times_.size()));
    // Points are written one by one, each time followed by its value in every series. The number
    // of series is not written, so the reading view must have been built with the same number.
    for (std::size_t i = 0; i < times_.size(); ++i) {
        out.real(times_[i]);
        for (const std::vector<double>& values : series_)
            out.real(values[i]);
    }
    for (double value : {xStep_, yStep_, xMin_, xMax_, yMin_, yMax_})
        out.real(value);
    out.text(valueFormat_.toStdString());
    out.text(title.toStdString());
    out.integer(color);
    out.integer(style);
    return out.bytes();
}

void TfrxTrendView::deserializeData()
{
    if (Persistidor.empty()) return;
    DrawingDataReader in(Persistidor);
    const std::size_t count = in.count(2 * (1 + series_.size()), kMaxPoints);
    // Locals take the whole text before a field changes. On failure only the points are emptied;
    // ranges, steps, format, title, colour and style keep their former values.
    std::vector<double> times(count);
    std::vector<std::vector<double>> series(series_.size(), std::vector<double>(count));
    for (std::size_t i = 0; i < count; ++i) {
        times[i] = in.real();
        for (std::vector<double>& values : series)
            values[i] = in.real();
    }
    double numbers[6];
    for (double& number : numbers)
        number = in.real();
    const QString format = QString::fromStdString(in.text(9));
    const QString readTitle = QString::fromStdString(in.text(39));
    const int readColor = in.integer();
    const int readStyle = in.integer();
    if (!in.ok()) {
        traceMalformedData();
        times_.clear();
        for (std::vector<double>& values : series_)
            values.clear();
        return;
    }
    times_ = std::move(times);
    series_ = std::move(series);
    xStep_ = numbers[0];
    yStep_ = numbers[1];
    xMin_ = numbers[2];
    xMax_ = numbers[3];
    yMin_ = numbers[4];
    yMax_ = numbers[5];
    valueFormat_ = format;
    title = readTitle;
    color = readColor;
    style = readStyle;
}

int TfrxTrendView::xOf(double t) const
{
    // Adding 0.5 before truncating rounds to the nearest pixel inside the plot: 25.6 pixels from
    // the left edge becomes 26.
    return truncated((t - xMin_) * sx_ + 0.5) + plotLeft_;
}

int TfrxTrendView::yOf(double v) const
{
    // sy_ is negative, so higher values get a smaller y, and yMin_ itself falls on plotBottom_.
    return truncated((v - yMin_) * sy_ + 0.5) + plotBottom_;
}

bool TfrxTrendView::layOut(Canvas& canvas)
{
    th_ = canvas.textExtent("1").height();
    tw_ = canvas.textExtent("000.0").width();
    // The margins follow the font: a text 40 wide and 16 high leaves 60 pixels on the left and 24
    // at the bottom for the labels.
    plotLeft_ = X + truncated(1.5 * tw_);
    plotTop_ = Y;
    plotRight_ = X + W;
    plotBottom_ = Y + H - truncated(1.5 * th_);
    canvas.setBrush({Qt::white, false});
    // Filled before the checks, so that a refused range still leaves the white frame.
    canvas.fillRect(QRect(X, Y, W, H));
    if (!positiveSpan(xMin_, xMax_) || !positiveSpan(yMin_, yMax_)) return false;
    if (plotRight_ <= plotLeft_ || plotBottom_ <= plotTop_) return false;
    sx_ = (plotRight_ - plotLeft_) / (xMax_ - xMin_);
    sy_ = (plotTop_ - plotBottom_) / (yMax_ - yMin_);
    // A positive span can still be so small that the scale overflows, or so large that it becomes
    // 0.
    return std::isfinite(sx_) && sx_ > 0 && std::isfinite(sy_) && sy_ < 0;
}

void TfrxTrendView::drawValueAxis(Canvas& canvas)
{
    // The argument is the value span covered by 1.5 text heights, the least distance wanted
    // between two labels.
    if (computesYStep()) yStep_ = trendscale::roundedStep(1.5 * th_ / -sy_);
    // A stored step that is not a positive number (from a damaged drawing-data text) has no labels.
    if (!(std::isfinite(yStep_) && yStep_ > 0)) return;
    // Widens the step to a multiple that leaves room: with 24 pixels needed, 4 pixels per unit and
    // a yStep_ of 5, 24 / 20 truncates to 1, plus 1 makes 2, so labels stand 10 units or 40 pixels
    // apart.
    const double step = (std::trunc(1.5 * th_ / (-sy_ * yStep_)) + 1) * yStep_;
    if (!(std::isfinite(step) && step > 0)) return;
    // Truncation goes toward zero: a minimum of 7 with step 5 gives 5 and moves up to 10, while -7
    // gives -5, already inside the range.
    double v = std::trunc(yMin_ / step) * step;
    if (v < yMin_) v += step;
    const ReportFormat format;
    const std::string pattern = valueFormat_.toStdString();
    // The count also ends the loop when the step is too small beside v to change it.
    for (int n = 0; n < kMaxLabels && yOf(v) > Y; ++n, v += step) {
        const int y = yOf(v);
        canvas.moveTo({plotLeft_ - 10, y});
        canvas.lineTo({plotRight_, y});
        // The top label stays whole inside the object: centred on the plot's top edge, half of it
        // would print under the frame above.
        canvas.textOut({X + tw_ / 4, std::max(Y, y - th_ / 2)}, format.number(v, pattern));
    }
}

void TfrxTrendView::drawTimeAxis(Canvas& canvas)
{
    const int w = canvas.textExtent("00:00:00").width();
    // f is the seconds that 1.3 label widths cover: 50 pixels at one pixel per second give 65, so
    // the step becomes 300.
    const double f = w * 1.3 * 86400 / sx_;
    int seconds = 3600;
    for (int candidate : kTimeSteps)
        if (candidate >= f) {
            seconds = candidate;
            break;
        }
    xStep_ = seconds / 86400.0;
    // Matters mostly beyond the table: if f is 8000, the hour is too short, 8000 / 3600 truncates
    // to 2, and the labels stand 3 hours apart.
    const double step = (std::trunc(w * 1.3 / (sx_ * xStep_)) + 1) * xStep_;
    double t = std::trunc(xMin_ / step) * step;
    if (t < xMin_) t += step;
    const ReportFormat format;
    for (int n = 0; n < kMaxLabels && xOf(t) < X + W; ++n, t += step) {
        const int x = xOf(t);
        canvas.moveTo({x, plotTop_});
        canvas.lineTo({x, plotBottom_ + 10});
        // A label that the object's right edge would cut is left out; its grid line stays.
        if (x - w / 2 + w > X + W) continue;
        canvas.textOut({x - w / 2, Y + H - th_}, format.dateTime(t, "hh:nn:ss"));
    }
}

void TfrxTrendView::drawContent(Canvas& canvas)
{
    if (W <= 0 || H <= 0) return;
    if (!layOut(canvas)) return;
    canvas.setBrush({Qt::white, true});
    canvas.setPen({Qt::black, 1, PenStyle::Dot});
    drawValueAxis(canvas);
    drawTimeAxis(canvas);
    // The solid axes come after the dotted grid and the series last, so each lies over what was
    // drawn before.
    canvas.setPen({Qt::black, 2, PenStyle::Solid});
    canvas.moveTo({plotLeft_, Y});
    canvas.lineTo({plotLeft_, plotBottom_});
    canvas.moveTo({plotLeft_, plotBottom_});
    canvas.lineTo({X + W, plotBottom_});
    drawSeries(canvas);
}

void TfrxTrendView::drawSeries(Canvas& canvas)
{
    // 1 / sx_ is the time one pixel covers; layOut has made sure that sx_ is positive. A QRect
    // built from two points includes both corners.
    const SeriesPath path{[this](double t) { return xOf(t); },
                          [this](double v) { return yOf(v); },
                          xMin_,
                          xMax_,
                          1 / sx_,
                          displays::toQColor(color),
                          2,
                          style != 0,
                          QRect(QPoint(plotLeft_, plotTop_), QPoint(plotRight_, plotBottom_))};
    path.draw(canvas, times_, series_[0]);
}
