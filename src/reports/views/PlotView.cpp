#include "reports/views/PlotView.h"

#include <cmath>

#include "displays/ColorTable.h"
#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"
#include "reports/views/PlotAxisFormat.h"
#include "reports/views/SeriesPath.h"

namespace {

constexpr std::size_t kMaxPoints = 100'000;
// More labels than this on one axis would be unreadable: the loop stops there.
constexpr int kMaxLabels = 1000;

}  // namespace

std::unique_ptr<TfrxCustomGraphicView> TfrxPlotView::create() const
{
    return std::make_unique<TfrxPlotView>(nullptr);
}

void TfrxPlotView::assignData(const TfrxCustomGraphicView& source)
{
    const auto& plot = static_cast<const TfrxPlotView&>(source);
    xValues_ = plot.xValues_;
    yValues_ = plot.yValues_;
    xMin_ = plot.xMin_;
    yMin_ = plot.yMin_;
    xMax_ = plot.xMax_;
    yMax_ = plot.yMax_;
    xStep_ = plot.xStep_;
    yStep_ = plot.yStep_;
    xFormat_ = plot.xFormat_;
    yFormat_ = plot.yFormat_;
    title_ = plot.title_;
    color_ = plot.color_;
    style_ = plot.style_;
}

std::string TfrxPlotView::serializeData() const
{
    DrawingDataWriter out;
    out.integer(static_cast<std::int64_t>(xValues_.size()));
    for (std::size_t i = 0; i < xValues_.size(); ++i) {
        out.real(xValues_[i]);
        out.real(yValues_[i]);
    }
    for (double value : {xStep_, yStep_, xMin_, xMax_, yMin_, yMax_})
        out.real(value);
    out.text(xFormat_.toStdString());
    out.text(yFormat_.toStdString());
    out.text(title_.toStdString());
    out.integer(color_);
    out.integer(style_);
    return out.bytes();
}

void TfrxPlotView::deserializeData()
{
    if (Persistidor.empty()) return;
    DrawingDataReader in(Persistidor);
    const std::size_t count = in.count(4, kMaxPoints);
    std::vector<double> xs(count), ys(count);
    for (std::size_t i = 0; i < count; ++i) {
        xs[i] = in.real();
        ys[i] = in.real();
    }
    double numbers[6];
    for (double& number : numbers)
        number = in.real();
    const QString xFormat = QString::fromStdString(in.text(9));
    const QString yFormat = QString::fromStdString(in.text(9));
    const QString title = QString::fromStdString(in.text(39));
    const int colour = in.integer();
    const int style = in.integer();
    if (!in.ok()) {
        traceMalformedData();
        xValues_.clear();
        yValues_.clear();
        return;
    }
    xValues_ = std::move(xs);
    yValues_ = std::move(ys);
    xStep_ = numbers[0];
    yStep_ = numbers[1];
    xMin_ = numbers[2];
    xMax_ = numbers[3];
    yMin_ = numbers[4];
    yMax_ = numbers[5];
    xFormat_ = xFormat;
    yFormat_ = yFormat;
    title_ = title;
    color_ = colour;
    style_ = style;
}

int TfrxPlotView::xOf(double x) const
{
    return truncated((x - xMin_) * sx_ + 0.5) + plotLeft_;
}

int TfrxPlotView::yOf(double y) const
{
    return truncated((y - yMin_) * sy_ + 0.5) + plotBottom_;
}

bool TfrxPlotView::layOut(Canvas& canvas)
{
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));
    if (xValues_.empty()) return false;
    th_ = canvas.textExtent("1").height();
    plotLeft_ = X + truncated(1.5 * canvas.textExtent("000.0").width());
    plotBottom_ = Y + H - truncated(1.5 * th_);
    if (!plotaxis::positiveSpan(xMin_, xMax_) || !plotaxis::positiveSpan(yMin_, yMax_)) return false;
    if (X + W <= plotLeft_ || plotBottom_ <= Y) return false;
    sx_ = (X + W - plotLeft_) / (xMax_ - xMin_);
    sy_ = (Y - plotBottom_) / (yMax_ - yMin_);
    return std::isfinite(sx_) && sx_ > 0 && std::isfinite(sy_) && sy_ < 0;
}

void TfrxPlotView::drawYAxis(Canvas& canvas)
{
    const double step = plotaxis::labelSpacing(th_, -sy_, yStep_);
    if (step == 0) return;
    const int left = X + canvas.textExtent(yFormat_).width() / 4;
    double v = plotaxis::firstLabel(yMin_, step);
    for (int n = 0; n < kMaxLabels && yOf(v) > Y; ++n, v += step) {
        const int y = yOf(v);
        canvas.moveTo({plotLeft_ - 10, y});
        canvas.lineTo({X + W, y});
        canvas.textOut({left, y - th_ / 2}, plotaxis::label(v, yFormat_));
    }
}

void TfrxPlotView::drawXAxis(Canvas& canvas)
{
    const int lw = canvas.textExtent(xFormat_).width();
    const double step = plotaxis::labelSpacing(lw, sx_, xStep_);
    if (step == 0) return;
    double v = plotaxis::firstLabel(xMin_, step);
    for (int n = 0; n < kMaxLabels && xOf(v) < X + W; ++n, v += step) {
        const int x = xOf(v);
        canvas.moveTo({x, Y});
        canvas.lineTo({x, plotBottom_ + 10});
        canvas.textOut({x - lw / 2, Y + H - th_}, plotaxis::label(v, xFormat_));
    }
}

void TfrxPlotView::drawPoints(Canvas& canvas)
{
    // One flag per plot pixel: a pixel many points fall on is set once.
    const int width = X + W - plotLeft_, height = plotBottom_ - Y;
    std::vector<bool> marked(static_cast<std::size_t>(width) * height, false);
    for (std::size_t i = 0; i < xValues_.size(); ++i) {
        const int px = truncated((xValues_[i] - xMin_) * sx_ + 0.5);
        const int py = -truncated((yValues_[i] - yMin_) * sy_ + 0.5);
        if (px >= 0 && px < width && py >= 0 && py < height) marked[static_cast<std::size_t>(py) * width + px] = true;
    }
    const QColor colour = displays::toQColor(color_);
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

    if (style_ == 0) {
        drawPoints(canvas);
        return;
    }
    const SeriesPath path{[this](double x) { return xOf(x); },
                          [this](double y) { return yOf(y); },
                          xMin_,
                          xMax_,
                          1 / sx_,
                          displays::toQColor(color_),
                          1,
                          style_ != 1,
                          std::nullopt};
    path.draw(canvas, xValues_, yValues_);
}
