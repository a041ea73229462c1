/*
 * Draws a grid of z values as a wire frame in an oblique box. The data enter as text through
 * deserializeData or from another view through assignData; drawContent then checks the ranges,
 * sets the layout members and draws the axes before the curves, so that the curves lie on top. The
 * axis and wire frame methods read those layout members and may run only after drawContent has set
 * them. Pixel y grows downwards, which makes sz_ negative, and row 0 lies at the back of the box
 * with later rows nearer the front.
 */
#include "reports/views/Plot3DView.h"

#include <cmath>

#include "displays/ColorTable.h"
#include "reports/views/PlotAxisFormat.h"

namespace {

// More labels than this on one axis would be unreadable: the loop stops there.
constexpr int kMaxLabels = 1000;
constexpr double kDepthMm = 40;

}  // namespace

std::unique_ptr<TfrxCustomGraphicView> TfrxPlot3DView::create() const
{
    return std::make_unique<TfrxPlot3DView>(nullptr);
}

// The cast is unchecked, so source must really be a TfrxPlot3DView. Only the data are copied, as
// drawContent works out the layout again.
void TfrxPlot3DView::assignData(const TfrxCustomGraphicView& source)
{
    data_ = static_cast<const TfrxPlot3DView&>(source).data_;
}

std::string TfrxPlot3DView::serializeData() const
{
    return plottext::writePlot3D(data_);
}

void TfrxPlot3DView::deserializeData()
{
    // Without text the current data stay as they are; only text that fails to parse empties them.
    if (Persistidor.empty()) return;
    if (auto read = plottext::readPlot3D(Persistidor)) {
        data_ = std::move(*read);
        return;
    }
    traceMalformedData();
    // Empty vectors make drawContent stop after the white background.
    data_.xValues.clear();
    data_.yValues.clear();
    data_.zValues.clear();
}

void TfrxPlot3DView::drawZAxis(Canvas& canvas)
{
    // labelSpacing needs a positive scale, hence -sz_.
    const double every = plotaxis::labelSpacing(th_, -sz_, data_.zStep);
    if (every == 0) return;
    const int left = X + canvas.textExtent(QString::fromStdString(data_.zFormat)).width() / 4;
    double v = plotaxis::firstLabel(data_.zMin, every);
    for (int n = 0; n < kMaxLabels; ++n, v += every) {
        const int yz = truncated((v - data_.zMin) * sz_ + 0.5) + plotBottom_;
        if (yz <= Y) break;
        canvas.moveTo({plotLeft_ - 10, yz});
        canvas.lineTo({plotLeft_, yz});
        canvas.lineTo({plotLeft_ + dx_, yz - dy_});
        canvas.lineTo({plotRight_, yz - dy_});
        canvas.textOut({left, yz - th_ / 2}, plotaxis::label(v, QString::fromStdString(data_.zFormat)));
    }
}

void TfrxPlot3DView::drawXAxis(Canvas& canvas)
{
    const int lx = canvas.textExtent(QString::fromStdString(data_.xFormat)).width();
    const double every = plotaxis::labelSpacing(lx, sx_, data_.xStep);
    if (every == 0) return;
    double v = plotaxis::firstLabel(data_.xMin, every);
    for (int n = 0; n < kMaxLabels; ++n, v += every) {
        const int x = truncated((v - data_.xMin) * sx_ + 0.5) + plotLeft_;
        if (x >= X + W) break;
        canvas.moveTo({x, plotBottom_ + 10});
        canvas.lineTo({x, plotBottom_});
        canvas.lineTo({x + dx_, plotBottom_ - dy_});
        canvas.lineTo({x + dx_, Y});
        canvas.textOut({x - lx / 2, Y + H - th_}, plotaxis::label(v, QString::fromStdString(data_.xFormat)));
    }
}

void TfrxPlot3DView::drawDepthAxis(Canvas& canvas)
{
    const double span = data_.yMax - data_.yMin;
    const double every = plotaxis::labelSpacing(th_, dy_ / span, data_.yStep);
    if (every == 0) return;
    double v = plotaxis::firstLabel(data_.yMin, every);
    for (int n = 0; n < kMaxLabels; ++n, v += every) {
        // yMin maps to the back edge, plotBottom_ - dy_, and yMax to the front edge, plotBottom_.
        // With dy_ 80 and a span of 4, a value 1 above yMin lies 20 pixels below the back edge.
        const int yy = truncated((v - data_.yMin) * dy_ / span + 0.5) + plotBottom_ - dy_;
        if (yy > plotBottom_) break;
        const int xx = X + W - truncated((v - data_.yMin) * dx_ / span + 0.5);
        // The left end of the floor line at this depth: xx moved left by the width of the box
        // without its depth.
        const int back = xx + plotLeft_ + dx_ - (X + W);
        canvas.moveTo({X + W, yy});
        canvas.lineTo({back, yy});
        canvas.lineTo({back, Y});
        canvas.textOut({xx, yy - th_ / 2}, plotaxis::label(v, QString::fromStdString(data_.yFormat)));
    }
}

void TfrxPlot3DView::drawWireFrame(Canvas& canvas)
{
    const int columns = xCount(), rows = yCount();
    canvas.setPen({displays::toQColor(data_.color), 1, PenStyle::Solid});
    const int stepX = truncated(static_cast<double>(dx_) / rows);
    const int stepY = truncated(static_cast<double>(dy_) / rows);
    // Each row is shifted left and down by its share of the depth: with dx_ 80 and four rows the x
    // shifts are 0, 20, 40 and 60, so the last row stops one step short of the front.
    for (int i = 0; i < rows; ++i) {
        const int ox = truncated(static_cast<double>(i) * dx_ / rows);
        const int oy = truncated(static_cast<double>(i) * dy_ / rows);
        const int left = plotLeft_ + dx_ - ox, right = plotRight_ - ox;
        const int top = Y + oy, bottom = plotBottom_ - dy_ + oy;
        const double rx = (right - left) / (data_.xMax - data_.xMin);
        const double rz = (top - bottom) / (data_.zMax - data_.zMin);
        // zValues is read row after row, so it must hold columns * rows values. rz is negative
        // because top lies above bottom.
        const auto at = [&](int j, int row) {
            return QPoint(left + truncated(rx * (data_.xValues[j] - data_.xMin) + 0.5),
                          bottom + truncated(rz * (data_.zValues[j + row * columns] - data_.zMin) + 0.5));
        };
        canvas.moveTo(at(0, i));
        for (int j = 1; j < columns; ++j)
            canvas.lineTo(at(j, i));
        if (i == rows - 1) continue;
        for (int j = 0; j < columns; ++j) {
            canvas.moveTo(at(j, i));
            // at() uses the origin of row i, so a point of the next row needs one more depth step
            // to the left and down.
            canvas.lineTo(at(j, i + 1) + QPoint(-stepX, stepY));
        }
    }
}

void TfrxPlot3DView::drawContent(Canvas& canvas)
{
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));
    if (data_.xValues.empty() || data_.yValues.empty() || W <= 0 || H <= 0 || !(mmWidth > 0) || !(mmHeight > 0)) return;
    if (!plotaxis::positiveSpan(data_.xMin, data_.xMax) || !plotaxis::positiveSpan(data_.yMin, data_.yMax) ||
        !plotaxis::positiveSpan(data_.zMin, data_.zMax))
        return;
    th_ = canvas.textExtent("1").height();
    plotLeft_ = X + truncated(1.5 * canvas.textExtent("000.0").width());
    plotRight_ = X + W;
    plotBottom_ = Y + H - truncated(1.5 * th_);
    // The depth of 40 mm in device pixels: a W of 800 over 200 mm gives 160.
    dx_ = truncated(W * kDepthMm / mmWidth);
    dy_ = truncated(H * kDepthMm / mmHeight);
    // Demands room for the box besides its depth, which keeps sx_ above 0 and sz_ below 0.
    if (plotRight_ - dx_ <= plotLeft_ || plotBottom_ <= Y + dy_) return;
    sx_ = (plotRight_ - plotLeft_ - dx_) / (data_.xMax - data_.xMin);
    sz_ = (Y - plotBottom_) / (data_.zMax - data_.zMin);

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
    if (data_.style == 0) drawWireFrame(canvas);
}
