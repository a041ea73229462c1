#include "reports/views/Plot3DView.h"

#include <cmath>

#include "displays/ColorTable.h"
#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"
#include "reports/views/PlotAxisFormat.h"

namespace {

constexpr std::size_t kMaxValues = 100'000;
// More labels than this on one axis would be unreadable: the loop stops there.
constexpr int kMaxLabels = 1000;
constexpr double kDepthMm = 40;

}  // namespace

std::unique_ptr<TfrxCustomGraphicView> TfrxPlot3DView::create() const
{
    return std::make_unique<TfrxPlot3DView>(nullptr);
}

void TfrxPlot3DView::assignData(const TfrxCustomGraphicView& source)
{
    const auto& plot = static_cast<const TfrxPlot3DView&>(source);
    xValues_ = plot.xValues_;
    yValues_ = plot.yValues_;
    zValues_ = plot.zValues_;
    xMin_ = plot.xMin_;
    xMax_ = plot.xMax_;
    yMin_ = plot.yMin_;
    yMax_ = plot.yMax_;
    zMin_ = plot.zMin_;
    zMax_ = plot.zMax_;
    xStep_ = plot.xStep_;
    yStep_ = plot.yStep_;
    zStep_ = plot.zStep_;
    xFormat_ = plot.xFormat_;
    yFormat_ = plot.yFormat_;
    zFormat_ = plot.zFormat_;
    title_ = plot.title_;
    color_ = plot.color_;
    style_ = plot.style_;
}

std::string TfrxPlot3DView::serializeData() const
{
    DrawingDataWriter out;
    out.integer(static_cast<std::int64_t>(xValues_.size()));
    out.integer(static_cast<std::int64_t>(yValues_.size()));
    for (const std::vector<double>* values : {&xValues_, &yValues_, &zValues_})
        for (double value : *values)
            out.real(value);
    for (double value : {xStep_, yStep_, zStep_, xMin_, xMax_, yMin_, yMax_, zMin_, zMax_})
        out.real(value);
    for (const QString* text : {&xFormat_, &yFormat_, &zFormat_})
        out.text(text->toStdString());
    out.text(title_.toStdString());
    out.integer(color_);
    out.integer(style_);
    return out.bytes();
}

void TfrxPlot3DView::deserializeData()
{
    if (Persistidor.empty()) return;
    DrawingDataReader in(Persistidor);
    std::vector<double> xs(in.count(2, kMaxValues));
    std::vector<double> ys(in.count(2, kMaxValues));
    // The grid's values must be in the text before they are made room for.
    in.require(xs.size() * ys.size() + xs.size() + ys.size(), 2);
    std::vector<double> zs(in.ok() ? xs.size() * ys.size() : 0);
    for (std::vector<double>* values : {&xs, &ys, &zs})
        for (double& value : *values)
            value = in.real();
    double numbers[9];
    for (double& number : numbers)
        number = in.real();
    QString formats[3];
    for (QString& format : formats)
        format = QString::fromStdString(in.text(9));
    const QString title = QString::fromStdString(in.text(39));
    const int colour = in.integer();
    const int style = in.integer();
    if (!in.ok()) {
        traceMalformedData();
        xValues_.clear();
        yValues_.clear();
        zValues_.clear();
        return;
    }
    xValues_ = std::move(xs);
    yValues_ = std::move(ys);
    zValues_ = std::move(zs);
    xStep_ = numbers[0];
    yStep_ = numbers[1];
    zStep_ = numbers[2];
    xMin_ = numbers[3];
    xMax_ = numbers[4];
    yMin_ = numbers[5];
    yMax_ = numbers[6];
    zMin_ = numbers[7];
    zMax_ = numbers[8];
    xFormat_ = formats[0];
    yFormat_ = formats[1];
    zFormat_ = formats[2];
    title_ = title;
    color_ = colour;
    style_ = style;
}

void TfrxPlot3DView::drawZAxis(Canvas& canvas)
{
    const double every = plotaxis::labelSpacing(th_, -sz_, zStep_);
    if (every == 0) return;
    const int left = X + canvas.textExtent(zFormat_).width() / 4;
    double v = plotaxis::firstLabel(zMin_, every);
    for (int n = 0; n < kMaxLabels; ++n, v += every) {
        const int yz = truncated((v - zMin_) * sz_ + 0.5) + plotBottom_;
        if (yz <= Y) break;
        canvas.moveTo({plotLeft_ - 10, yz});
        canvas.lineTo({plotLeft_, yz});
        canvas.lineTo({plotLeft_ + dx_, yz - dy_});
        canvas.lineTo({plotRight_, yz - dy_});
        canvas.textOut({left, yz - th_ / 2}, plotaxis::label(v, zFormat_));
    }
}

void TfrxPlot3DView::drawXAxis(Canvas& canvas)
{
    const int lx = canvas.textExtent(xFormat_).width();
    const double every = plotaxis::labelSpacing(lx, sx_, xStep_);
    if (every == 0) return;
    double v = plotaxis::firstLabel(xMin_, every);
    for (int n = 0; n < kMaxLabels; ++n, v += every) {
        const int x = truncated((v - xMin_) * sx_ + 0.5) + plotLeft_;
        if (x >= X + W) break;
        canvas.moveTo({x, plotBottom_ + 10});
        canvas.lineTo({x, plotBottom_});
        canvas.lineTo({x + dx_, plotBottom_ - dy_});
        canvas.lineTo({x + dx_, Y});
        canvas.textOut({x - lx / 2, Y + H - th_}, plotaxis::label(v, xFormat_));
    }
}

void TfrxPlot3DView::drawDepthAxis(Canvas& canvas)
{
    const double span = yMax_ - yMin_;
    const double every = plotaxis::labelSpacing(th_, dy_ / span, yStep_);
    if (every == 0) return;
    double v = plotaxis::firstLabel(yMin_, every);
    for (int n = 0; n < kMaxLabels; ++n, v += every) {
        const int yy = truncated((v - yMin_) * dy_ / span + 0.5) + plotBottom_ - dy_;
        if (yy > plotBottom_) break;
        const int xx = X + W - truncated((v - yMin_) * dx_ / span + 0.5);
        const int back = xx + plotLeft_ + dx_ - (X + W);
        canvas.moveTo({X + W, yy});
        canvas.lineTo({back, yy});
        canvas.lineTo({back, Y});
        canvas.textOut({xx, yy - th_ / 2}, plotaxis::label(v, yFormat_));
    }
}

void TfrxPlot3DView::drawWireFrame(Canvas& canvas)
{
    const int columns = xCount(), rows = yCount();
    canvas.setPen({displays::toQColor(color_), 1, PenStyle::Solid});
    const int stepX = truncated(static_cast<double>(dx_) / rows);
    const int stepY = truncated(static_cast<double>(dy_) / rows);
    for (int i = 0; i < rows; ++i) {
        const int ox = truncated(static_cast<double>(i) * dx_ / rows);
        const int oy = truncated(static_cast<double>(i) * dy_ / rows);
        const int left = plotLeft_ + dx_ - ox, right = plotRight_ - ox;
        const int top = Y + oy, bottom = plotBottom_ - dy_ + oy;
        const double rx = (right - left) / (xMax_ - xMin_);
        const double rz = (top - bottom) / (zMax_ - zMin_);
        const auto at = [&](int j, int row) {
            return QPoint(left + truncated(rx * (xValues_[j] - xMin_) + 0.5),
                          bottom + truncated(rz * (zValues_[j + row * columns] - zMin_) + 0.5));
        };
        canvas.moveTo(at(0, i));
        for (int j = 1; j < columns; ++j)
            canvas.lineTo(at(j, i));
        if (i == rows - 1) continue;
        for (int j = 0; j < columns; ++j) {
            canvas.moveTo(at(j, i));
            canvas.lineTo(at(j, i + 1) + QPoint(-stepX, stepY));
        }
    }
}

void TfrxPlot3DView::drawContent(Canvas& canvas)
{
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));
    if (xValues_.empty() || yValues_.empty() || W <= 0 || H <= 0 || !(mmWidth > 0) || !(mmHeight > 0)) return;
    if (!plotaxis::positiveSpan(xMin_, xMax_) || !plotaxis::positiveSpan(yMin_, yMax_) ||
        !plotaxis::positiveSpan(zMin_, zMax_))
        return;
    th_ = canvas.textExtent("1").height();
    plotLeft_ = X + truncated(1.5 * canvas.textExtent("000.0").width());
    plotRight_ = X + W;
    plotBottom_ = Y + H - truncated(1.5 * th_);
    dx_ = truncated(W * kDepthMm / mmWidth);
    dy_ = truncated(H * kDepthMm / mmHeight);
    if (plotRight_ - dx_ <= plotLeft_ || plotBottom_ <= Y + dy_) return;
    sx_ = (plotRight_ - plotLeft_ - dx_) / (xMax_ - xMin_);
    sz_ = (Y - plotBottom_) / (zMax_ - zMin_);

    canvas.setPen({Qt::black, 1, PenStyle::Dot});
    canvas.setBrush({Qt::white, true});
    CanvasFont font = canvas.font();
    font.bold = font.italic = false;
    canvas.setFont(font);
    drawZAxis(canvas);
    drawXAxis(canvas);
    drawDepthAxis(canvas);
    canvas.setPen({Qt::black, 2, PenStyle::Solid});
    canvas.moveTo({plotLeft_, Y});
    canvas.lineTo({plotLeft_, plotBottom_});
    canvas.moveTo({plotLeft_, plotBottom_});
    canvas.lineTo({X + W, plotBottom_});
    if (style_ == 0) drawWireFrame(canvas);
}
