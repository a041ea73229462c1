/*
 * Draws counts as bars over a labelled axis, coloured more strongly the higher they are. The
 * constructor gives a new object empty bins, and a text read at the first drawing replaces data_
 * as a whole. drawContent measures the texts first, because the label height decides where the
 * plot ends and the label width how far apart the labels stand. It then hands these measures to
 * drawLabels and drawBars, which work on the same data_ and frame.
 */
#include "reports/views/HistogramView.h"

#include <algorithm>
#include <cmath>

#include "displays/ColorTable.h"
#include "reports/views/PlotAxisFormat.h"
#include "signal/core/ExtendedPrecision.h"

namespace {

// More labels than this would be unreadable: the loop stops there.
constexpr int kMaxLabels = 1000;

// Byte by byte from low toward high by the fraction.
int graded(int low, int high, double fraction)
{
    int colour = 0;
    for (int shift : {0, 8, 16}) {
        // Each byte is blended alone so none spills into the next: 0x40 toward 0x80 at 0.5 gives
        // 0x60.
        const int l = (low >> shift) & 0xFF, h = (high >> shift) & 0xFF;
        colour |= (static_cast<int>(std::trunc(l + (h - l) * fraction)) & 0xFF) << shift;
    }
    return colour;
}

}  // namespace

TfrxHistogramView::TfrxHistogramView(ReportBand* band) : TfrxCustomGraphicView(band)
{
    // The bin count of the defaults is formed as the rest of the system's lengths are, in extended
    // precision: 1 / 0.1 lies just below 10 there, so a new histogram has 9 bins.
    const int count = ExtendedPrecision::truncate(static_cast<long double>(data_.xMax - data_.xMin) /
                                                  static_cast<long double>(data_.binWidth));
    // A negative count would turn into an enormous vector size, so it is held at 0.
    data_.bins.assign(std::max(0, count), 0);
}

std::unique_ptr<TfrxCustomGraphicView> TfrxHistogramView::create() const
{
    return std::make_unique<TfrxHistogramView>(nullptr);
}

void TfrxHistogramView::assignData(const TfrxCustomGraphicView& source)
{
    data_ = static_cast<const TfrxHistogramView&>(source).data_;
}

std::string TfrxHistogramView::serializeData() const
{
    return plottext::writeHistogram(data_);
}

void TfrxHistogramView::deserializeData()
{
    if (Persistidor.empty()) return;
    if (auto read = plottext::readHistogram(Persistidor)) {
        data_ = std::move(*read);
        return;
    }
    traceMalformedData();
    // The bins keep their number but drop to zero, so drawContent stops after the white
    // background.
    std::fill(data_.bins.begin(), data_.bins.end(), 0);
}

void TfrxHistogramView::drawContent(Canvas& canvas)
{
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));
    const int largest = data_.bins.empty() ? 0 : *std::max_element(data_.bins.begin(), data_.bins.end());
    if (largest <= 0) return;
    // The format text itself serves as the sample for the label width, and the factor 1.5 adds the
    // gap.
    const int lw = truncated(1.5 * canvas.textExtent(QString::fromStdString(data_.valueFormat)).width());
    const int lh = truncated(1.5 * canvas.textExtent("1").height());
    const int plotBottom = Y + H - lh;
    if (W <= 0 || plotBottom <= Y) return;
    // Labels come first so that the bars cover their dotted lines, and the axis last so that it
    // stays whole over the bars' feet.
    drawLabels(canvas, plotBottom, lw, lh);
    drawBars(canvas, plotBottom, largest);
    canvas.setPen({Qt::black, 2, PenStyle::Solid});
    canvas.moveTo({X, plotBottom});
    canvas.lineTo({X + W, plotBottom});
}

void TfrxHistogramView::drawLabels(Canvas& canvas, int plotBottom, int lw, int lh)
{
    const double sx = W / (data_.xMax - data_.xMin);
    // Takes the first multiple of labelStep wider than a label: with lw 60, 100 pixels per unit
    // and a labelStep of 0.1, 60 / 10 is 6, plus 1 is 7, so the step is 0.7.
    const double step = (std::trunc(lw / (sx * data_.labelStep)) + 1) * data_.labelStep;
    // A range or step that is not a positive number (from a damaged text) has no labels.
    if (!(std::isfinite(sx) && sx > 0 && std::isfinite(step) && step > 0)) return;
    canvas.setBrush({Qt::white, true});
    CanvasFont font = canvas.font();
    font.bold = font.italic = false;
    canvas.setFont(font);
    canvas.setPen({Qt::black, 1, PenStyle::Dot});
    // Finds the first multiple of step inside the range: xMin 0.25 with step 0.1 gives 0.2, which
    // is raised to 0.3. From -0.25 truncation already lands inside, at -0.2.
    double v = std::trunc(data_.xMin / step) * step;
    if (v < data_.xMin) v += step;
    for (int n = 0; n < kMaxLabels; ++n, v += step) {
        const int x = truncated((v - data_.xMin) * sx + 0.5) + X;
        if (x >= X + W) break;
        canvas.moveTo({x, Y});
        canvas.lineTo({x, plotBottom + 5});
        canvas.textOut({x - lw / 2, Y + H - (lh * 3) / 4},
                       plotaxis::label(v, QString::fromStdString(data_.valueFormat)));
    }
}

void TfrxHistogramView::drawBars(Canvas& canvas, int plotBottom, int largest)
{
    const double bw = static_cast<double>(W) / static_cast<double>(data_.bins.size());
    // The added 1 keeps the highest bar below the top: with 9 as the largest and 180 pixels, sy is
    // 18 and the bar is 162 high.
    const double sy = (plotBottom - Y) / (largest + 1.0);
    // Halves every colour byte at once; the mask removes the bit each byte would pass down to its
    // neighbour.
    const int low = (data_.color >> 1) & 0x7F7F7F;
    for (std::size_t i = 0; i < data_.bins.size(); ++i) {
        const QColor colour =
            displays::toQColor(graded(low, data_.color, static_cast<double>(data_.bins[i]) / largest));
        canvas.setPen({colour, 1, PenStyle::Solid});
        canvas.setBrush({colour, false});
        // Both edges are computed from the index, so neighbouring bars share an edge even when bw
        // is fractional.
        canvas.rectangle({X + truncated(i * bw), plotBottom},
                         {X + truncated((i + 1) * bw), plotBottom - truncated(data_.bins[i] * sy)});
    }
}
