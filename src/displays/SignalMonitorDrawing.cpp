// The drawing of the monitor's picture: the cached grid, the current page
// and the previous page's tail, the pacemaker marks, the averaged-beat strip
// and the lead names.

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "displays/ColouredStrokes.h"
#include "displays/EcgGrid.h"
#include "displays/EcgPaperScale.h"
#include "displays/SignalMonitorDisplay.h"
#include "displays/VisibleColour.h"
#include "platform/NumberFormat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"

namespace {

constexpr int sweepGap = 4;

std::int64_t toCounts(double value)
{
    // Converting NaN or a double beyond the integer's range is undefined, so both are dealt with
    // before the cast. The fraction is cut towards zero: -3.7 becomes -3.
    return std::isfinite(value) ? static_cast<std::int64_t>(std::clamp(value, -2e9, 2e9)) : 0;
}

// Multiplies in 64 bits before dividing, so the product does not overflow an int and rounding
// happens once, towards zero: scaled(799, 840, 2100) is 319. A zero denominator gives 0.
int scaled(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    return denominator == 0 ? 0 : static_cast<int>(value * numerator / denominator);
}

}  // namespace

// One rendering of the picture. The constructor works out the layout and the page from the
// display's settings, then draw() paints the layers. Rows and channels are different indexes: with
// channels 0 and 2 visible, visible_ is {0, 2} and channel 2 is drawn on row 1.
class TSignalMonitorDisplay::Drawing {
public:
    Drawing(TSignalMonitorDisplay& display, QPainter& painter, QSize size, double dotsPerInch)
        : d_(display),
          p_(painter),
          size_(size),
          scale_({size.width(), size.height(), display.viewTime_, display.widthUnit_, display.heightUnit_, 0.0,
                  display.getVisibleChannelCount(), dotsPerInch},
                 display.signal_),
          background_(colour("Background")),
          signalColour_(displays::visibleOn(colour("Signal"), background_)),
          grid_(colour("Grid")),
          clipped_(displays::visibleOn(colour("ClippedSignal"), background_)),
          onPicture_(dotsPerInch == 0 && size == display.pictureSizeFor(display.size()))
    {
        // The page fields keep their defaults here, and draw() then paints only the background.
        if (d_.signal_ == nullptr) return;
        const int channels = std::min(d_.signal_->getChannelCount(), channelFlags);
        for (int c = 0; c < channels; ++c)
            if (d_.visibleChannels_[static_cast<std::size_t>(c)]) visible_.push_back(c);
        for (std::size_t row = 0; row < visible_.size(); ++row)
            baselines_.push_back(scale_.baseline(static_cast<int>(row)));
        const TBeatAverager* averager = d_.averager_;
        // The averaged beat's length in seconds: 400 samples at 500 per second give 0.8 s. It
        // stays 0 when the strip is off or the rate would divide by zero.
        const double averageLength = d_.visibleAverage_ && averager != nullptr && averager->getSampleRate() > 0
                                         ? static_cast<double>(averager->getSegmentLength()) / averager->getSampleRate()
                                         : 0.0;
        // The strip shares the trace's time scale. In a picture 1000 pixels wide with a span of 5
        // s, a beat of 0.8 s takes 160 pixels, leaving an area of 840 pixels and a page of 4.2 s.
        strip_ = static_cast<int>(std::clamp(size.width() * averageLength / scale_.span, 0.0, 1.0 * size.width()));
        area_ = size.width() - strip_;
        pageTime_ = scale_.span - averageLength;
        const double duration = d_.signal_->getDuration();
        // A beat as long as the span leaves no page time. n_ then stays 0, hasPage() is false, and
        // the trace and pacemaker marks are left out.
        if (pageTime_ > 0 && std::isfinite(duration)) {
            // Pages start at whole multiples of the page time. At a duration of 10 s and 4.2 s per
            // page, page 2 is current and starts at 8.4 s; at 500 samples per second r_ is 4200
            // and n_ is 2100.
            const double page = std::floor(duration / pageTime_);
            pageStart_ = page * pageTime_;
            r_ = d_.signal_->timeToSample(pageStart_);
            n_ = d_.signal_->timeToSample(pageTime_);
            duration_ = duration;
        }
        count_ = d_.signal_->getSampleCount();
        last_ = count_ - 1;
    }

    void draw()
    {
        // A rendering at another size or for a given resolution leaves the stored widths alone, so
        // they go on describing the picture on the screen.
        if (onPicture_) {
            d_.averageStripWidth_ = strip_;
            d_.signalAreaWidth_ = area_;
        }
        if (d_.signal_ == nullptr) {
            p_.fillRect(0, 0, size_.width(), size_.height(), QColor::fromRgb(background_));
            return;
        }
        // The order matters: the grid covers the whole picture, drawSignal wipes a gap right of
        // the sweep that would cut into pacemaker marks drawn earlier, and the labels come last to
        // stay on top.
        drawGrid();
        drawSignal();
        drawPacemaker();
        drawAverages();
        drawNameLabels();
    }

private:
    QRgb colour(std::string_view name) const { return displays::toQColor(d_.colors_.fixedColor(name)).rgb(); }
    // A page to draw: a positive page time holding samples, an area and a visible channel.
    bool hasPage() const { return n_ > 0 && area_ > 0 && !visible_.empty(); }
    int height() const { return size_.height(); }

    // Takes an index into visible_, not a channel number.
    int y(int row, std::int64_t counts) const { return scale_.y(baselines_[static_cast<std::size_t>(row)], counts); }

    void drawGrid()
    {
        QImage& grid = d_.gridPicture_;
        if (grid.size() != size_ || d_.gridSpacing_ != scale_.pixelsPer5mm) {
            d_.gridSpacing_ = scale_.pixelsPer5mm;
            grid = QImage(size_, QImage::Format_RGB32);
            grid.fill(QColor::fromRgb(background_));
            QPainter painter(&grid);
            painter.setRenderHint(QPainter::Antialiasing, false);
            displays::drawEcgGrid(painter, QColor::fromRgb(grid_), scale_.pixelsPer5mm, size_);
        }
        p_.drawImage(0, 0, grid);
    }

    // Reads the channel's samples first..last, truncated to counts.
    void readSamples(int channel, int first, int last)
    {
        // Both ends count, so 100..104 reads 5 values; a last below first reads none.
        values_.resize(static_cast<std::size_t>(std::max(last - first + 1, 0)));
        d_.signal_->getChannel(channel)->getSamples(first, static_cast<int>(values_.size()), values_.data());
        samples_.resize(values_.size());
        std::transform(values_.begin(), values_.end(), samples_.begin(), toCounts);
        firstSample_ = first;
    }
    // Takes the index within the signal, which must lie in the range last given to readSamples.
    std::int64_t sample(int i) const { return samples_[static_cast<std::size_t>(i - firstSample_)]; }

    // Calls mark(start, end) for each out-of-range run the owner's finder
    // reports from `from` up to `to`. A finder that does not advance, or
    // gives a run outside the search, cannot hold the drawing up.
    template <typename Mark>
    void forEachClippedRun(int channel, int from, int to, Mark mark) const
    {
        if (d_.clippingFinder_ == nullptr) return;
        int runStart = 0;
        int runEnd = 0;
        // The end of a run is exclusive for both users of mark, so the search can go on one past
        // it. If the finder gives 120..130 again when asked from 131, the clamps turn it into the
        // empty run 131..131 and the search moves to 132, so the loop ends.
        while (from < to && d_.clippingFinder_->find(channel, from, to, runStart, runEnd) && runEnd <= to) {
            const int start = std::clamp(runStart, from, to);
            const int end = std::clamp(runEnd, start, to);
            mark(start, end);
            from = std::max(end + 1, from + 1);
        }
    }

    // A flag per sample first..first + size - 1 that lies in a clipped run.
    std::vector<bool> sampleMarks(int channel, int first, int size, int searchEnd) const
    {
        // Flags count from first, not from the signal's start: with first at 4200, a run
        // 4300..4310 sets flags 100 to 109.
        std::vector<bool> marks(static_cast<std::size_t>(std::max(size, 0)), false);
        forEachClippedRun(channel, first, searchEnd, [&](int start, int end) {
            for (int s = std::max(start - first, 0); s < std::min(end - first, size); ++s)
                marks[static_cast<std::size_t>(s)] = true;
        });
        return marks;
    }

    void drawSignal()
    {
        if (!hasPage()) return;
        // With fewer samples than pixels each sample gets its own point, joined by lines.
        // Otherwise each column shows a minimum and a maximum, and n_ is then at least area_, so
        // no column is left without a sample.
        if (d_.signal_->timeToSample(scale_.span) < size_.width() || n_ < area_)
            drawSignalExpanded();
        else
            drawSignalCompressed();
        // The newest sample's column. With a strip of 160, an area of 840, r_ 4200, n_ 2100 and
        // last_ 4999, it is 160 + 319 = 479, and the gap covers columns 480 to 483.
        const int sweep = strip_ + scaled(last_ - r_, area_, n_);
        // A few columns of bare paper right of the sweep line keep it apart
        // from the previous page's tail, as on a bedside monitor.
        const QRect gap(sweep + 1, 0, sweepGap, height());
        // Source and target are the same rectangle, so the grid lines in the gap meet those around
        // it. This relies on drawGrid having filled the cached image first.
        p_.drawImage(gap, d_.gridPicture_, gap);
        p_.setPen(QPen(QColor::fromRgb(signalColour_), 1));
        p_.drawLine(sweep, 0, sweep, height());
    }

    void drawSignalExpanded()
    {
        const double dx = static_cast<double>(area_) / n_;
        // The tail begins one page before the newest sample, and exists only once the signal is
        // longer than a page.
        const int tailStart = last_ - n_;
        const bool tail = tailStart > 0;
        std::vector<QRect> marks;
        for (std::size_t row = 0; row < visible_.size(); ++row) {
            const int channel = visible_[row];
            // One read covers the tail and the page. The end is at least r_ because join looks up
            // its first sample even when the page has only just begun and last_ is still r_ - 1.
            readSamples(channel, tail ? std::min(tailStart, r_) : r_, std::max(last_, r_));
            const std::vector<bool> pageClips = sampleMarks(channel, r_, n_, count_);
            const std::vector<bool> tailClips =
                tail ? sampleMarks(channel, tailStart, r_ - tailStart, r_) : std::vector<bool>();
            // Runs on through both joins instead of restarting for the tail. As a double it
            // gathers fractions of a pixel that an int would lose at every sample.
            double x = 0;
            const auto point = [&](int i) {
                const QPoint at(strip_ + static_cast<int>(x), y(static_cast<int>(row), sample(i)));
                // Closer than 4 pixels apart, the 3 x 3 squares would run together.
                if (d_.sampleMarks_ && dx >= 4) marks.emplace_back(at.x() - 1, at.y() - 1, 3, 3);
                return at;
            };
            const auto join = [&](int from, int to, const std::vector<bool>& clips) {
                QPoint previous = point(from);
                for (int i = from; i < to; ++i) {
                    const std::size_t k = static_cast<std::size_t>(i - from);
                    x += dx;
                    const QPoint next = point(i + 1);
                    // The line from one sample to the next takes its colour from the left sample's
                    // flag; samples beyond the flags count as not clipped.
                    strokes_.line(k < clips.size() && clips[k] ? clipped_ : signalColour_, previous.x(), previous.y(),
                                  next.x(), next.y());
                    previous = next;
                }
            };
            // The page must be joined before the tail, which carries on from the x it leaves. With
            // n_ 420, dx 2, r_ 840 and last_ 999, the page takes 159 steps and the tail, from 579
            // to 840, another 261: 420 steps in all, ending at the area's right edge, 840.
            join(r_, last_, pageClips);
            if (tail) join(tailStart, r_, tailClips);
        }
        strokes_.drawAndClear(p_);
        if (marks.empty()) return;
        p_.setPen(Qt::NoPen);
        p_.setBrush(QColor::fromRgb(signalColour_));
        p_.drawRects(marks.data(), static_cast<int>(marks.size()));
        p_.setBrush(Qt::NoBrush);
    }

    void drawSignalCompressed()
    {
        const int columns = area_;
        mins_.assign(static_cast<std::size_t>(columns), 0);
        maxs_.assign(static_cast<std::size_t>(columns), 0);
        // Counted from the area's left edge; the strip's width is added only when the columns are
        // drawn.
        const int sweepColumn = scaled(last_ - r_, columns, n_);
        for (std::size_t row = 0; row < visible_.size(); ++row) {
            const int channel = visible_[row];
            d_.signal_->getChannel(channel)->getMinMaxCircular(r_, n_, mins_.data(), maxs_.data(), 0, columns, true);
            std::vector<bool> clips(static_cast<std::size_t>(columns), false);
            const auto markColumns = [&](int from, int to) {
                for (int c = std::max(from, 0); c < std::min(to, columns); ++c)
                    clips[static_cast<std::size_t>(c)] = true;
            };
            forEachClippedRun(channel, r_, count_, [&](int start, int end) {
                // With 840 columns for 2100 samples and r_ at 4200, a clipped run 4300..4310
                // colours columns 40 to 43.
                markColumns(scaled(start - r_, columns, n_), scaled(end - r_, columns, n_));
            });
            if (n_ < count_) {
                const int tailStart = count_ - n_;
                forEachClippedRun(channel, tailStart, r_, [&](int start, int end) {
                    // Tail samples are placed from the sweep onwards. With tailStart 2900 and the
                    // sweep at column 319, a run 3400..3500 colours columns 519 to 558.
                    markColumns(sweepColumn + scaled(start - tailStart, columns, n_),
                                sweepColumn + scaled(end - tailStart, columns, n_));
                });
            }
            for (int c = 0; c < columns; ++c) {
                const std::size_t i = static_cast<std::size_t>(c);
                // When both values fall on the same pixel row, that row is passed as it is, so a
                // flat stretch still has its pixel.
                const int y1 = y(static_cast<int>(row), mins_[i]);
                const int y2 = y(static_cast<int>(row), maxs_[i]);
                // From y1 towards y2, the end pixel left out, as a line is drawn.
                strokes_.column(clips[i] ? clipped_ : signalColour_, strip_ + c, y1,
                                y1 == y2  ? y1
                                : y2 > y1 ? y2 - 1
                                          : y2 + 1);
            }
        }
        strokes_.drawAndClear(p_);
    }

    void drawPacemaker()
    {
        IPacemakerPulses* pulses = d_.pacemakerPulses_;
        if (!hasPage() || pulses == nullptr || pulses->count() <= 0 || !pulses->isVisible()) return;
        const int count = pulses->count();
        const double T = pageTime_;
        // The marks cover the last page time of the signal, the same stretch the trace shows: from
        // 5.8 s at a duration of 10 s and a page of 4.2 s.
        const double w0 = duration_ > T ? duration_ - T : 0.0;
        const int lo = firstPulseNear(*pulses, w0);
        const int half = scale_.pixelsPer10mm >> 1;
        QVector<QLine> marks;
        for (int i = std::max(lo, 0); i < count; ++i) {
            const double t = pulses->time(i);
            // Times ascend, so no later pulse can fall inside the view either.
            if (t > w0 + T || t > duration_) break;
            // firstPulseNear may start before the view, so earlier pulses are passed over here; a
            // NaN time fails the comparison and is skipped too.
            if (!(t >= w0)) continue;
            // A pulse from the previous page is moved on by one page, to sit on the tail. With the
            // page starting at 8.4 s, an area of 840 and T 4.2, a pulse at 9.0 s lands in column
            // 120 and one at 6.3 s in column 420.
            const double offset = t > pageStart_ ? t - pageStart_ : t + T - pageStart_;
            const double column = area_ * offset / T;
            if (!(column >= 0 && column < area_)) continue;
            const int x = strip_ + static_cast<int>(column);
            const int s = d_.signal_->timeToSample(t);
            for (std::size_t row = 0; row < visible_.size(); ++row) {
                // Each mark is centred on its own lead's value at the pulse, and reaches 5 mm
                // above and below it.
                const int at = y(static_cast<int>(row), d_.signal_->getSample(visible_[row], s));
                marks.append(QLine(x, at - half, x, at + half));
            }
        }
        // The pen widens to 3 pixels once 5 mm takes more than 30 pixels. Flat caps keep the marks
        // from growing past their ends.
        const double pixelsPer25mm = scale_.pixelsPer5mm * 5;
        p_.setPen(QPen(QColor::fromRgb(displays::visibleOn(displays::pacemakerMark, background_)),
                       pixelsPer25mm > 150 ? 3 : 2, Qt::SolidLine, Qt::FlatCap));
        p_.drawLines(marks);
    }

    // A colour set may give the labels a grey too pale to read on the paper: they keep a trace's contrast.
    void setLabelStyle()
    {
        setPaperLabelStyle(p_, QColor::fromRgb(displays::visibleOn(colour("NameLabel"), background_)),
                           QColor::fromRgb(background_));
    }

    void drawAverages()
    {
        const TBeatAverager* averager = d_.averager_;
        if (!d_.visibleAverage_ || averager == nullptr || strip_ == 0 || visible_.empty()) return;
        const int length = averager->getSegmentLength();
        for (std::size_t row = 0; row < visible_.size() && length > 0; ++row) {
            const int channel = visible_[row];
            // The averager may have fewer channels than the signal. Such a lead is skipped but
            // keeps its row, so the beats stay level with their traces.
            if (channel >= averager->getChannelCount()) continue;
            const VectorPropio segment = averager->getAverageSegment(channel);
            // Holds the pixel row of each sample of the beat and is refilled for each lead. The
            // segment must hold at least length values.
            rows_.resize(static_cast<std::size_t>(length));
            std::transform(segment.getData(), segment.getData() + length, rows_.begin(),
                           [&](double v) { return y(static_cast<int>(row), toCounts(v)); });
            const auto rowOf = [&](int j) { return rows_[static_cast<std::size_t>(j)]; };
            // More samples than columns: each column spans the highest and lowest of its samples,
            // plus the one before so that neighbouring columns connect. With 400 samples on 160
            // columns, column 10 covers samples 24 to 26. The range cannot be empty, because
            // length exceeds strip_.
            if (strip_ < length) {
                for (int c = 0; c < strip_; ++c) {
                    const int from = scaled(c, length, strip_);
                    const int to = scaled(c + 1, length, strip_);
                    const auto first = rows_.begin() + std::max(from - 1, 0);
                    const auto [top, bottom] = std::minmax_element(first, rows_.begin() + std::max(to, from));
                    strokes_.column(signalColour_, c, *top, *bottom);
                }
            } else {
                for (int j = 1; j < length; ++j)
                    strokes_.line(signalColour_, scaled(j - 1, strip_, length), rowOf(j - 1), scaled(j, strip_, length),
                                  rowOf(j));
            }
        }
        strokes_.drawAndClear(p_);
        // The text starts 30 pixels left of the strip's edge, so this leaves it more than 10
        // pixels from the picture's left side.
        if (strip_ > 40) drawSTLevels(averager->getChannelCount());
        // Three pixels wide across the border between strip and trace, painted over both.
        p_.fillRect(strip_ - 1, 0, 3, height(), QColor::fromRgb(grid_));
    }

    void drawSTLevels(int averagedChannels)
    {
        setLabelStyle();
        const std::string separator = QLocale().decimalPoint().toStdString();
        for (std::size_t row = 0; row < visible_.size(); ++row) {
            const int channel = visible_[row];
            if (channel >= averagedChannels) continue;
            const double level = d_.stLevels_[static_cast<std::size_t>(channel)];
            // A level nearer to zero than 0.1, or not finite, is written as dashes: 0.04 gives
            // "---" and -0.5 gives "-0.5", with the locale's decimal sign.
            const bool shown = std::isfinite(level) && (level <= -0.1 || level >= 0.1);
            const std::string text = shown ? numberformat::formatPrintf(separator, "%+0.1f", level) : "---";
            drawTextAt(p_, strip_ - 30, static_cast<int>(row) * scale_.band + 10, QString::fromStdString(text));
        }
        p_.setBackgroundMode(Qt::TransparentMode);
    }

    void drawNameLabels()
    {
        if (visible_.empty()) return;
        setLabelStyle();
        for (std::size_t row = 0; row < visible_.size(); ++row) {
            const int channel = visible_[row];
            QString name = QString::fromUtf8(d_.signal_->getChannel(channel)->getName());
            // Asks only about the recorded part of the current page, 4200 up to 5000 in a signal
            // of 5000 samples; the previous page's tail does not affect the label.
            if (d_.clearedLeads_ && d_.clearedLeads_->isCleared(channel, r_, std::min(r_ + n_, count_)))
                name = clearedLeadLabel(name);
            if (!name.isEmpty()) drawTextAt(p_, 5, static_cast<int>(row) * scale_.band + 10, name);
        }
        p_.setBackgroundMode(Qt::TransparentMode);
    }

    TSignalMonitorDisplay& d_;
    QPainter& p_;
    QSize size_;
    EcgPaperScale scale_;
    // Must stay declared before signalColour_ and clipped_: members are initialised in this order,
    // and both are adjusted against the background.
    QRgb background_;
    QRgb signalColour_;
    QRgb grid_;
    QRgb clipped_;
    // Whether this is the control's own picture, whose layout the control reports.
    bool onPicture_;
    std::vector<int> visible_;
    std::vector<int> baselines_;
    int strip_ = 0;
    int area_ = 0;
    double pageTime_ = 0;
    double pageStart_ = 0;
    double duration_ = 0;
    int r_ = 0;
    int n_ = 0;
    int count_ = 0;
    // -1 stands for no samples.
    int last_ = -1;
    displays::ColouredStrokes strokes_;
    std::vector<double> values_;
    std::vector<std::int64_t> samples_;
    int firstSample_ = 0;
    std::vector<int> mins_;
    std::vector<int> maxs_;
    std::vector<int> rows_;
};

void TSignalMonitorDisplay::drawContents(QPainter& painter, QSize size, double dotsPerInch)
{
    // Built anew for each picture, so no layout or page outlives a change of settings or a new
    // block of samples; only the grid image is kept, in the display.
    Drawing(*this, painter, size, dotsPerInch).draw();
}
