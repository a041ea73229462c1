/*
 * Draws x-y points over a value axis and an x axis. drawContent first calls layOut, which fills
 * the white background and sets the plot edges and the scales sx_ and sy_; the axes, xOf, yOf and
 * drawPoints depend on these, so drawing stops if it returns false. Pixel y grows downwards, so
 * sy_ is negative. Single points are set here pixel by pixel, while lines and bars are handed to
 * SeriesPath.
 */
#include "reports/views/PlotView.h"

#include <cmath>

#include "displays/ColorTable.h"
#include "reports/views/PlotAxisFormat.h"
#include "reports/views/SeriesPath.h"

namespace {

// More labels than this on one axis would be unreadable: the loop stops there.
constexpr int kMaxLabels = 1000;

}  // namespace

std::unique_ptr<TfrxCustomGraphicView> TfrxPlotView::create() const
{
    return std::make_unique<TfrxPlotView>(nullptr);
}

// source must be a TfrxPlotView, as the cast does not check it. The layout members are left out
// because layOut sets them anew before they are used.
void TfrxPlotView::assignData(const TfrxCustomGraphicView& source)
{
    data_ = static_cast<const TfrxPlotView&>(source).data_;
}

std::string TfrxPlotView::serializeData() const
{
    return plottext::writePlot(data_);
}

void TfrxPlotView::deserializeData()
{
    // Empty text leaves the data untouched, while malformed text clears the points so that layOut
    // returns false.
    if (Persistidor.empty()) return;
    if (auto read = plottext::readPlot(Persistidor)) {
        data_ = std::move(*read);
        return;
    }
    traceMalformedData();
    data_.xValues.clear();
    data_.yValues.clear();
}

// With xMin 0 and sx_ 50, an x of 2.5 lies 125 pixels right of plotLeft_.
int TfrxPlotView::xOf(double x) const
{
    return truncated((x - data_.xMin) * sx_ + 0.5) + plotLeft_;
}

int TfrxPlotView::yOf(double y) const
{
    return truncated((y - data_.yMin) * sy_ + 0.5) + plotBottom_;
}

bool TfrxPlotView::layOut(Canvas& canvas)
{
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));
    if (data_.xValues.empty()) return false;
    th_ = canvas.textExtent("1").height();
    plotLeft_ = X + truncated(1.5 * canvas.textExtent("000.0").width());
    plotBottom_ = Y + H - truncated(1.5 * th_);
    if (!plotaxis::positiveSpan(data_.xMin, data_.xMax) || !plotaxis::positiveSpan(data_.yMin, data_.yMax))
        return false;
    if (X + W <= plotLeft_ || plotBottom_ <= Y) return false;
    sx_ = (X + W - plotLeft_) / (data_.xMax - data_.xMin);
    sy_ = (Y - plotBottom_) / (data_.yMax - data_.yMin);
    // A tiny span can overflow the scale to infinity, so the results are checked as well as the
    // ranges.
    return std::isfinite(sx_) && sx_ > 0 && std::isfinite(sy_) && sy_ < 0;
}

void TfrxPlotView::drawYAxis(Canvas& canvas)
{
    const double step = plotaxis::labelSpacing(th_, -sy_, data_.yStep);
    if (step == 0) return;
    const int left = X + canvas.textExtent(QString::fromStdString(data_.yFormat)).width() / 4;
    double v = plotaxis::firstLabel(data_.yMin, step);
    // Labels climb from the bottom and end before the top edge: v grows by a positive step, so
    // yOf(v) falls.
    for (int n = 0; n < kMaxLabels && yOf(v) > Y; ++n, v += step) {
        const int y = yOf(v);
        canvas.moveTo({plotLeft_ - 10, y});
        canvas.lineTo({X + W, y});
        canvas.textOut({left, y - th_ / 2}, plotaxis::label(v, QString::fromStdString(data_.yFormat)));
    }
}

void TfrxPlotView::drawXAxis(Canvas& canvas)
{
    const int lw = canvas.textExtent(QString::fromStdString(data_.xFormat)).width();
    const double step = plotaxis::labelSpacing(lw, sx_, data_.xStep);
    if (step == 0) return;
    double v = plotaxis::firstLabel(data_.xMin, step);
    for (int n = 0; n < kMaxLabels && xOf(v) < X + W; ++n, v += step) {
        const int x = xOf(v);
        canvas.moveTo({x, Y});
        canvas.lineTo({x, plotBottom_ + 10});
        canvas.textOut({x - lw / 2, Y + H - th_}, plotaxis::label(v, QString::fromStdString(data_.xFormat)));
    }
}

void TfrxPlotView::drawPoints(Canvas& canvas)
{
    // One flag per plot pixel: a pixel many points fall on is set once.
    const int width = X + W - plotLeft_, height = plotBottom_ - Y;
    // layOut has made sure that width and height are positive; the cast keeps the product from
    // overflowing int.
    std::vector<bool> marked(static_cast<std::size_t>(width) * height, false);
    for (std::size_t i = 0; i < data_.xValues.size(); ++i) {
        const int px = truncated((data_.xValues[i] - data_.xMin) * sx_ + 0.5);
        // sy_ is negative, so the minus sign turns py into a count of pixels upwards from
        // plotBottom_, which is subtracted again when the pixel is set.
        const int py = -truncated((data_.yValues[i] - data_.yMin) * sy_ + 0.5);
        // Points outside the plot are dropped here, not moved to its edge.
        if (px >= 0 && px < width && py >= 0 && py < height) marked[static_cast<std::size_t>(py) * width + px] = true;
    }
    const QColor colour = displays::toQColor(data_.color);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
            if (marked[static_cast<std::size_t>(py) * width + px])
                canvas.setPixel({plotLeft_ + px, plotBottom_ - py}, colour);
}

void TfrxPlotView::drawContent(Canvas& canvas)
{
    if (W <= 0 || H <= 0) return;
    if (!layOut(canvas)) return;
    canvas.setBrush({Qt::white, true});
    canvas.setPen({Qt::black, 1, PenStyle::Dot});
    drawYAxis(canvas);
    drawXAxis(canvas);
    canvas.setPen({Qt::black, 2, PenStyle::Solid});
    canvas.moveTo({plotLeft_, Y});
    canvas.lineTo({plotLeft_, plotBottom_});
    canvas.moveTo({plotLeft_, plotBottom_});
    canvas.lineTo({X + W, plotBottom_});

    if (data_.style == 0) {
        drawPoints(canvas);
        return;
    }
    // Style 1 gives a line and other non-zero styles give bars. 1 / sx_ is the x span of a pixel:
    // with sx_ 50, points closer than 0.02 share a column.
    const SeriesPath path{[this](double x) { return xOf(x); },
                          [this](double y) { return yOf(y); },
                          data_.xMin,
                          data_.xMax,
                          1 / sx_,
                          displays::toQColor(data_.color),
                          1,
                          data_.style != 1,
                          std::nullopt};
    path.draw(canvas, data_.xValues, data_.yValues);
}
