#include "reports/views/HistogramView.h"

#include <algorithm>
#include <cmath>

#include "displays/ColorTable.h"
#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"
#include "reports/views/PlotAxisFormat.h"
#include "signal/core/ExtendedPrecision.h"

namespace {

constexpr std::size_t kMaxBins = 100'000;
// More labels than this would be unreadable: the loop stops there.
constexpr int kMaxLabels = 1000;

// Byte by byte from low toward high by the fraction.
int graded(int low, int high, double fraction)
{
    int colour = 0;
    for (int shift : {0, 8, 16}) {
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
    const int count =
        ExtendedPrecision::truncate(static_cast<long double>(xMax_ - xMin_) / static_cast<long double>(binWidth_));
    bins_.assign(std::max(0, count), 0);
}

std::unique_ptr<TfrxCustomGraphicView> TfrxHistogramView::create() const
{
    return std::make_unique<TfrxHistogramView>(nullptr);
}

void TfrxHistogramView::assignData(const TfrxCustomGraphicView& source)
{
    const auto& histogram = static_cast<const TfrxHistogramView&>(source);
    bins_ = histogram.bins_;
    xMin_ = histogram.xMin_;
    xMax_ = histogram.xMax_;
    binWidth_ = histogram.binWidth_;
    labelStep_ = histogram.labelStep_;
    color_ = histogram.color_;
    valueFormat_ = histogram.valueFormat_;
    title_ = histogram.title_;
}

std::string TfrxHistogramView::serializeData() const
{
    DrawingDataWriter out;
    out.integer(static_cast<std::int64_t>(bins_.size()));
    for (int bin : bins_)
        out.integer(bin);
    for (double value : {xMin_, xMax_, binWidth_, labelStep_})
        out.real(value);
    out.text(valueFormat_.toStdString());
    out.text(title_.toStdString());
    out.integer(color_);
    return out.bytes();
}

void TfrxHistogramView::deserializeData()
{
    if (Persistidor.empty()) return;
    DrawingDataReader in(Persistidor);
    std::vector<int> bins(in.count(2, kMaxBins));
    for (int& bin : bins)
        bin = in.integer();
    double numbers[4];
    for (double& number : numbers)
        number = in.real();
    const QString format = QString::fromStdString(in.text(9));
    const QString title = QString::fromStdString(in.text(39));
    const int colour = in.integer();
    if (!in.ok()) {
        traceMalformedData();
        std::fill(bins_.begin(), bins_.end(), 0);
        return;
    }
    bins_ = std::move(bins);
    xMin_ = numbers[0];
    xMax_ = numbers[1];
    binWidth_ = numbers[2];
    labelStep_ = numbers[3];
    valueFormat_ = format;
    title_ = title;
    color_ = colour;
}

void TfrxHistogramView::drawContent(Canvas& canvas)
{
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));
    const int largest = bins_.empty() ? 0 : *std::max_element(bins_.begin(), bins_.end());
    if (largest <= 0) return;
    const int lw = truncated(1.5 * canvas.textExtent(valueFormat_).width());
    const int lh = truncated(1.5 * canvas.textExtent("1").height());
    const int plotBottom = Y + H - lh;
    if (W <= 0 || plotBottom <= Y) return;
    drawLabels(canvas, plotBottom, lw, lh);
    drawBars(canvas, plotBottom, largest);
    canvas.setPen({Qt::black, 2, PenStyle::Solid});
    canvas.moveTo({X, plotBottom});
    canvas.lineTo({X + W, plotBottom});
}

void TfrxHistogramView::drawLabels(Canvas& canvas, int plotBottom, int lw, int lh)
{
    const double sx = W / (xMax_ - xMin_);
    const double step = (std::trunc(lw / (sx * labelStep_)) + 1) * labelStep_;
    // A range or step that is not a positive number (from a damaged text) has no labels.
    if (!(std::isfinite(sx) && sx > 0 && std::isfinite(step) && step > 0)) return;
    canvas.setBrush({Qt::white, true});
    CanvasFont font = canvas.font();
    font.bold = font.italic = false;
    canvas.setFont(font);
    canvas.setPen({Qt::black, 1, PenStyle::Dot});
    double v = std::trunc(xMin_ / step) * step;
    if (v < xMin_) v += step;
    for (int n = 0; n < kMaxLabels; ++n, v += step) {
        const int x = truncated((v - xMin_) * sx + 0.5) + X;
        if (x >= X + W) break;
        canvas.moveTo({x, Y});
        canvas.lineTo({x, plotBottom + 5});
        canvas.textOut({x - lw / 2, Y + H - (lh * 3) / 4}, plotaxis::label(v, valueFormat_));
    }
}

void TfrxHistogramView::drawBars(Canvas& canvas, int plotBottom, int largest)
{
    const double bw = static_cast<double>(W) / static_cast<double>(bins_.size());
    const double sy = (plotBottom - Y) / (largest + 1.0);
    const int low = (color_ >> 1) & 0x7F7F7F;
    for (std::size_t i = 0; i < bins_.size(); ++i) {
        const QColor colour = displays::toQColor(graded(low, color_, static_cast<double>(bins_[i]) / largest));
        canvas.setPen({colour, 1, PenStyle::Solid});
        canvas.setBrush({colour, false});
        canvas.rectangle({X + truncated(i * bw), plotBottom},
                         {X + truncated((i + 1) * bw), plotBottom - truncated(bins_[i] * sy)});
    }
}
