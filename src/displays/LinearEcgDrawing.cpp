// The drawing of the strip's picture, layer by layer.

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "displays/BeatColours.h"
#include "displays/BeatWalk.h"
#include "displays/ClockLabels.h"
#include "displays/ColouredStrokes.h"
#include "displays/EcgGrid.h"
#include "displays/LinearEcgDisplay.h"
#include "displays/VisibleColour.h"
#include "platform/NumberFormat.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"

namespace {

// From this scale on the strip shows each beat in detail: its RR value and its wave points.
constexpr double kDetailPixelsPerSecond = 150;
// The top of the RR values' texts, just below the beats' marks.
constexpr int kRRTextTop = 8;

// The cubic through the samples at -1, 0, 1 and 2, at u in [0, 1).
double cubicAt(double p0, double p1, double p2, double p3, double u)
{
    // The curve passes through both middle samples: at u = 0 the result is p1, and at u = 1 the
    // four terms add up to p2. So neighbouring pieces meet at their shared sample. With samples 0,
    // 0, 1, 0 and u = 0.5 the result is 0.5625.
    const double a = -p0 / 6 + p1 / 2 - p2 / 2 + p3 / 6;
    const double b = p0 / 2 - p1 + p2 / 2;
    const double c = -p0 / 3 - p1 / 2 + p2 - p3 / 6;
    return ((a * u + b) * u + c) * u + p1;
}

}  // namespace

// One drawing of the picture: the colours read from the table, the scales and
// the samples in view, and the layers in their order.
class TLinearEcgDisplay::Drawing {
public:
    // The initialisers run in the order in which the members are declared, so background_ must be
    // set before the colours that are made visible on it, and beatColours_ must come after
    // signalColour_.
    Drawing(const TLinearEcgDisplay& display, QPainter& painter, QSize size, double dotsPerInch)
        : d_(display),
          p_(painter),
          scale_(display.scaleFor(size, dotsPerInch)),
          background_(colour("Background")),
          signalColour_(displays::visibleOn(colour("Signal"), background_)),
          grid_(colour("Grid")),
          clipped_(displays::visibleOn(colour("ClippedSignal"), background_)),
          beatColours_(d_.colors_, d_.classification_, signalColour_, background_)
    {
        if (d_.signal_ != nullptr) {
            // The view is the n_ samples from first_ on. Without a signal n_ stays 0 and visible_
            // stays empty, which hasView reports as nothing to draw.
            first_ = d_.signal_->timeToSample(d_.startTime_);
            n_ = d_.signal_->timeToSample(scale_.span);
            // The limit keeps every number in visible_ a valid index into means_, which has
            // channelFlags entries.
            const int channels = std::min(d_.signal_->getChannelCount(), channelFlags);
            for (int c = 0; c < channels; ++c)
                if (d_.visibleChannels_[static_cast<std::size_t>(c)]) visible_.push_back(c);
        }
    }

    // The order matters twice over. Later layers cover earlier ones, so the fills come before the
    // grid and the grid before the trace. Later steps also read what earlier ones left: the trace
    // and the wave points need the means, and the wave letters need the cells that drawNameLabels
    // records.
    void draw()
    {
        computeChannelDataMean();
        clearGraphic();
        drawHighlight();
        drawSelection();
        drawGrid();
        drawSignal();
        drawPacemaker();
        drawTimeLabels();
        drawNameLabels();
        if (d_.showAnnotations_) drawAnnotation();
    }

private:
    QRgb colour(std::string_view name) const { return displays::toQColor(d_.colors_.fixedColor(name)).rgb(); }
    // Layers that divide by n_ or read samples rely on this check, as it is what rules out an
    // empty sample range.
    bool hasView() const { return d_.signal_ != nullptr && scale_.span > 0 && n_ > 0 && !visible_.empty(); }
    int width() const { return scale_.width; }
    int height() const { return scale_.height; }

    // Samples of a channel from first on, truncated as the signal's integer reads truncate.
    const std::vector<std::int64_t>& readSamples(int channel, int count)
    {
        values_.resize(static_cast<std::size_t>(std::max(count, 0)));
        // The result is a reference to samples_, which the next call overwrites, so a caller must
        // finish with one channel before it reads another.
        d_.signal_->getChannel(channel)->getSamples(first_, count, values_.data());
        samples_.resize(values_.size());
        // A value that is not finite becomes 0, and the clamp keeps the conversion to an integer
        // defined. The fraction is dropped towards zero, so -3.7 becomes -3. With values held to
        // 2e9 in size, even a sum over the largest int count fits in 64 bits.
        std::transform(values_.begin(), values_.end(), samples_.begin(), [](double v) {
            return std::isfinite(v) ? static_cast<std::int64_t>(std::clamp(v, -2e9, 2e9)) : 0;
        });
        return samples_;
    }

    // The mean of the samples in view is subtracted wherever a trace or a wave point is placed, so
    // each trace is drawn about its own baseline whatever its offset. Channels that are not
    // visible keep a mean of 0.
    void computeChannelDataMean()
    {
        means_.fill(0);
        if (!hasView()) return;
        for (int channel : visible_) {
            const std::vector<std::int64_t>& samples = readSamples(channel, n_);
            std::int64_t sum = 0;
            for (std::int64_t s : samples)
                sum += s;
            means_[static_cast<std::size_t>(channel)] = sum / n_;
        }
    }

    void clearGraphic() { p_.fillRect(0, 0, width(), height(), QColor::fromRgb(background_)); }

    void drawHighlight()
    {
        // The negated comparison also turns away limits that are not a number.
        if (d_.signal_ == nullptr || scale_.span == 0 || !(d_.highlightTo_ > d_.highlightFrom_)) return;
        // The range is cut to the view before it is turned into columns. With a view from 10 to 20
        // s, a highlight from 5 to 12 s is painted from the column of 0 s to that of 2 s.
        const double from = std::max(d_.highlightFrom_, d_.startTime_);
        const double to = std::min(d_.highlightTo_, d_.startTime_ + scale_.span);
        if (to <= from) return;
        const int left = scale_.column(from - d_.startTime_);
        const int right = scale_.column(to - d_.startTime_);
        p_.fillRect(left, 0, right - left, height(), QColor::fromRgb(colour("Highlight")));
    }

    // A negative id means that no beat is selected. A beat outside the view gives an empty
    // rectangle and draws nothing, not even the focus frame.
    void drawSelection()
    {
        TBeat beat;
        if (d_.beatList_ == nullptr || d_.selectedBeatId_ < 0 || !d_.beatList_->getBeat(d_.selectedBeatId_, beat))
            return;
        const QRect rect = d_.sectionIn(beat, scale_);
        if (rect.isEmpty()) return;
        p_.setPen(QPen(QColor::fromRgb(colour("SignalSelect")), 2));
        // A valid beat gets a solid fill and an invalid one a crossed pattern, so the two can be
        // told apart while selected.
        p_.setBrush(
            QBrush(QColor::fromRgb(colour("BackSelect")), beat.isValid() ? Qt::SolidPattern : Qt::DiagCrossPattern));
        p_.drawRect(rect);
        p_.setBrush(Qt::NoBrush);
        if (d_.hasFocus()) drawFocusFrame(p_, rect, d_.palette());
    }

    void drawGrid()
    {
        if (d_.signal_ == nullptr || scale_.span == 0) return;
        displays::drawEcgGrid(p_, QColor::fromRgb(grid_), scale_.pixelsPer5mm, QSize(width(), height()));
    }

    // Each pixel column's beat colour, the signal colour where no valid beat lies.
    void computeBeatColours()
    {
        // Every column starts in the signal colour, and each valid beat then overwrites its own.
        // Where two sections share a column, the beat visited last gives the colour.
        columnColours_.assign(static_cast<std::size_t>(width()), signalColour_);
        if (d_.beatList_ == nullptr) return;
        forEachBeatInView([&](const TBeat& beat) {
            if (!beat.isValid()) return;
            const QRect section = d_.sectionIn(beat, scale_);
            const QRgb classColour = beatColours_.ofClass(beat.getClassId());
            // The selected beat lies on its own fill, which its trace must stand out from too.
            const QRgb beatColour = beat.getId() == d_.selectedBeatId_
                                        ? displays::visibleOn(classColour, colour("BackSelect"))
                                        : classColour;
            // The end is left plus width because QRect::right() is one less than that. Both ends
            // are held to the picture, so the index never leaves columnColours_.
            for (int c = std::max(section.left(), 0); c < std::min(section.left() + section.width(), width()); ++c)
                columnColours_[static_cast<std::size_t>(c)] = beatColour;
        });
    }

    template <typename Visit>
    void forEachBeatInView(Visit visit) const
    {
        displays::forEachBeatBetween(*d_.beatList_, d_.startTime_, d_.startTime_ + scale_.span, visit);
    }

    // Flags the runs the finder reports between first and first + n, each as
    // [run start, run end) in units of `units` per sample range.
    std::vector<bool> clipFlags(int channel, int units) const
    {
        // The caller chooses the units: n_ for one flag per sample, or the picture's width for one
        // per column. Without a finder no flag is set. As the scaling divides by n_, this is
        // called only once hasView has passed.
        std::vector<bool> flags(static_cast<std::size_t>(units), false);
        if (d_.clippingFinder_ == nullptr) return flags;
        const int to = first_ + n_;
        int runStart = 0;
        int runEnd = 0;
        for (int from = first_; from < to && d_.clippingFinder_->find(channel, from, to, runStart, runEnd);) {
            // Whatever run is reported is first cut to the part still being searched, so the flags
            // stay within the view and the end never precedes the start.
            const int start = std::clamp(runStart, from, to);
            const int end = std::clamp(runEnd, start, to);
            // Scales a sample's offset in the view to a unit. With 1000 samples and 500 units, the
            // sample 250 after first_ falls in unit 125. The product is taken in 64 bits because
            // it can outgrow an int on long views.
            const auto unit = [&](int sample) {
                return static_cast<int>(static_cast<std::int64_t>(sample - first_) * units / n_);
            };
            for (int u = std::max(unit(start), 0); u < std::min(unit(end), units); ++u)
                flags[static_cast<std::size_t>(u)] = true;
            // The next search begins beyond this run and at least one sample further on, so an
            // empty run cannot keep the loop going for ever.
            from = std::max(end + 1, from + 1);
        }
        return flags;
    }

    void drawSignal()
    {
        if (!hasView()) return;
        // Both ways of drawing read columnColours_, so it must be filled before either starts.
        computeBeatColours();
        // With fewer samples than columns, the samples are joined by lines or a curve. Otherwise a
        // column may hold several samples, and each is drawn as a stroke from its lowest value to
        // its highest, so that narrow peaks survive.
        if (n_ < width())
            drawSignalExpanded();
        else
            drawSignalCompressed();
    }

    void drawSignalExpanded()
    {
        const double step = static_cast<double>(width()) / n_;
        for (std::size_t j = 0; j < visible_.size(); ++j) {
            const int channel = visible_[j];
            const int base = scale_.baseline(static_cast<int>(j));
            const std::int64_t mean = means_[static_cast<std::size_t>(channel)];
            // One sample more than the view holds is read, because the last of the n_ segments
            // ends on it. Without it the trace would stop short of the right edge.
            const std::vector<std::int64_t>& samples = readSamples(channel, n_ + 1);
            if (d_.interpolateMode_ == linearInterpolation) {
                const std::vector<bool> flags = clipFlags(channel, n_);
                double x = 0;
                int lastY = scale_.y(base, samples[0] - mean);
                for (int k = 0; k < n_; ++k) {
                    // A segment takes its colour from the column where it starts, unless its first
                    // sample is flagged as clipped. The limit on the column guards the index
                    // against rounding in the running sum x.
                    const QRgb pen =
                        flags[static_cast<std::size_t>(k)]
                            ? clipped_
                            : columnColours_[static_cast<std::size_t>(std::min(static_cast<int>(x), width() - 1))];
                    const int x0 = static_cast<int>(x);
                    // x keeps its fraction from segment to segment. Adding up truncated steps
                    // instead would let the trace drift left: at a step of 2.5 the segments start
                    // at 0, 2, 5, 7.
                    x += step;
                    const int y = scale_.y(base, samples[static_cast<std::size_t>(k) + 1] - mean);
                    strokes_.line(pen, x0, lastY, static_cast<int>(x), y);
                    lastY = y;
                }
            } else {
                drawCubic(samples, base, mean);
            }
            // Marks are left out below four pixels per sample, where the small squares would run
            // together. 800 columns for 200 samples is just wide enough.
            if (d_.sampleMarks_ && step >= 4) drawSampleMarks(samples, base, mean, step);
        }
        strokes_.drawAndClear(p_);
    }

    void drawCubic(const std::vector<std::int64_t>& samples, int base, std::int64_t mean)
    {
        // Past either end of the samples the nearest one is repeated, so the first and last pieces
        // of the curve still have four points. Index n_ is valid because the caller read n_ + 1
        // samples.
        const auto sample = [&](int i) {
            return static_cast<double>(samples[static_cast<std::size_t>(std::clamp(i, 0, n_))]);
        };
        std::vector<double> values(static_cast<std::size_t>(width()));
        for (int i = 0; i < n_; ++i) {
            // Each interval between samples fills the columns from its own start up to the next
            // one's start, so together they cover every column once. With 12 columns and 4
            // samples, interval 1 fills columns 3 to 5, and column 4 lies a third of the way along
            // it.
            const int from = static_cast<int>(static_cast<std::int64_t>(width()) * i / n_);
            const int to = static_cast<int>(static_cast<std::int64_t>(width()) * (i + 1) / n_);
            for (int c = from; c < to; ++c) {
                const double u = static_cast<double>(c) * n_ / width() - i;
                values[static_cast<std::size_t>(c)] =
                    cubicAt(sample(i - 1), sample(i), sample(i + 1), sample(i + 2), u);
            }
        }
        // The values are joined column by column, so a steep part of the curve shows as a
        // connected line and not as separate points.
        int lastY = scale_.y(base, values[0] - static_cast<double>(mean));
        for (int c = 1; c < width(); ++c) {
            const int y = scale_.y(base, values[static_cast<std::size_t>(c)] - static_cast<double>(mean));
            strokes_.line(columnColours_[static_cast<std::size_t>(c)], c - 1, lastY, c, y);
            lastY = y;
        }
    }

    void drawSampleMarks(const std::vector<std::int64_t>& samples, int base, std::int64_t mean, double step)
    {
        // The strokes collected so far are drawn first, or they would later be painted over the
        // squares.
        strokes_.drawAndClear(p_);
        p_.setPen(QPen(QColor::fromRgb(signalColour_), 1));
        p_.setBrush(QColor::fromRgb(background_));
        for (int k = 0; k < n_; ++k) {
            const int x = static_cast<int>(k * step);
            const int y = scale_.y(base, samples[static_cast<std::size_t>(k)] - mean);
            p_.drawRect(x - 1, y - 1, 2, 2);
        }
        p_.setBrush(Qt::NoBrush);
    }

    void drawSignalCompressed()
    {
        // The calibration pulse takes this many pixels at the right edge of each band, and the
        // trace stops before it. A width of 0 stands for no pulse and leaves the whole width to
        // the trace.
        const double calibratorWidth = d_.showCalibrator_ ? scale_.pixelsPer5mm / d_.widthUnit_ : 0.0;
        std::vector<int> mins(static_cast<std::size_t>(width()));
        std::vector<int> maxs(static_cast<std::size_t>(width()));
        for (std::size_t j = 0; j < visible_.size(); ++j) {
            const int channel = visible_[j];
            const int base = scale_.baseline(static_cast<int>(j));
            const std::int64_t mean = means_[static_cast<std::size_t>(channel)];
            // The buffers are shared by all channels, so they are reset to keep one channel's
            // extremes from showing up in the next.
            std::fill(mins.begin(), mins.end(), 0);
            std::fill(maxs.begin(), maxs.end(), 0);
            d_.signal_->getChannel(channel)->getMinMaxCircular(first_, n_, mins.data(), maxs.data(), 0, width(), false);
            const std::vector<bool> flags = clipFlags(channel, width());
            for (int c = 0; c < width() && c < width() - calibratorWidth; ++c) {
                const std::size_t i = static_cast<std::size_t>(c);
                const QRgb pen = flags[i] ? clipped_ : columnColours_[i];
                // The offset is taken from both extremes, so the stroke sits on the same baseline
                // as the joined trace. If y1 is 50 and y2 is 40, the stroke covers rows 50 to 41.
                const int y1 = scale_.y(base, mins[i] - mean);
                const int y2 = scale_.y(base, maxs[i] - mean);
                // From y1 towards y2, the end pixel left out, as a line is drawn on the paper.
                strokes_.column(pen, c, y1, y1 == y2 ? y1 : y2 > y1 ? y2 - 1 : y2 + 1);
            }
            if (calibratorWidth > 0) drawCalibrator(base, calibratorWidth);
        }
        strokes_.drawAndClear(p_);
    }

    // Draws a rectangular pulse: low for the first quarter of its width, high for the middle half,
    // then low again. In a picture 800 wide with a pulse of 40, it starts at column 760, rises at
    // 770 and falls at 790. Rows count downwards, so the low level is base plus the height.
    void drawCalibrator(int base, double calibratorWidth)
    {
        const int c = static_cast<int>(scale_.pixelsPer5mm / d_.heightUnit_);
        const int low = base + c;
        const int high = base - c;
        const int rise = width() - static_cast<int>(0.75 * calibratorWidth);
        const int fall = width() - static_cast<int>(0.25 * calibratorWidth);
        int level = low;
        for (int column = static_cast<int>(std::ceil(width() - calibratorWidth)); column < width(); ++column) {
            if (column == rise || column == fall) {
                // At an edge a vertical line joins the two levels, and the new level holds for the
                // columns after it.
                const int next = column == rise ? high : low;
                strokes_.line(signalColour_, column, level, column, next);
                level = next;
            } else {
                strokes_.point(signalColour_, column, level);
            }
        }
    }

    void drawPacemaker()
    {
        IPacemakerPulses* pulses = d_.pacemakerPulses_;
        if (!hasView() || pulses == nullptr || pulses->count() <= 0 || !pulses->isVisible()) return;
        const int count = pulses->count();
        // The starting pulse may lie a little before the view, so the loop still drops columns
        // outside the picture. Stopping at the first pulse past the view relies on the pulses
        // being in order of time.
        const int lo = firstPulseNear(*pulses, d_.startTime_);
        const int half = scale_.pixelsPer10mm / 2;
        QVector<QLine> marks;
        for (int i = std::max(lo, 0); i < count; ++i) {
            const double t = pulses->time(i);
            if (t > d_.startTime_ + scale_.span) break;
            const int x = scale_.column(t - d_.startTime_);
            if (x < 0 || x >= width()) continue;
            for (std::size_t j = 0; j < visible_.size(); ++j) {
                const int base = scale_.baseline(static_cast<int>(j));
                marks.append(QLine(x, base - half, x, base + half));
            }
        }
        // The marks are wider on a stretched strip. The flat cap ends each one exactly at its
        // length, where a square cap would add half the pen's width at both ends.
        p_.setPen(QPen(QColor::fromRgb(displays::visibleOn(displays::pacemakerMark, background_)),
                       scale_.pixelsPerSecond > 150 ? 3 : 2, Qt::SolidLine, Qt::FlatCap));
        p_.drawLines(marks);
    }

    // Bold, in the colour of a table entry, on the paper's colour so that a
    // trace running under a label never hides it.
    void drawTimeLabels()
    {
        const double span = scale_.span;
        if (span <= 0 || width() <= 0) return;
        setPaperLabelStyle(p_, QColor::fromRgb(colour("TimeLabel")), QColor::fromRgb(background_));
        const QFontMetrics metrics(p_.font());
        const int tw = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
        const int th = metrics.height();
        // The seconds that one label takes up, with a gap of ten pixels. The step is the first of
        // 1, 5, 10, 30 and 60 that is no smaller, or 60 beyond that. A label 60 pixels wide on a
        // strip of 700 pixels and 30 s needs 3 s, so the step is 5.
        const double d = (tw + 10) * span / width();
        const int step = d <= 1 ? 1 : d <= 5 ? 5 : d <= 10 ? 10 : d <= 30 ? 30 : 60;
        const TDateTime start = d_.signalStart_;
        if (start > 0) {
            // The signal's start is counted in days and the view's offset in seconds, hence the
            // division. The date is thus that of the view's left edge and moves on when the view
            // passes midnight.
            const CalendarDate date = calendarDate(start + d_.startTime_ / 86400);
            drawTextAt(p_, 5, clockRowsTop(th),
                       QLocale().toString(QDate(date.year, date.month, date.day), QLocale::ShortFormat));
        }
        const double h = displays::clockSeconds(start, d_.startTime_);
        const std::int64_t floorH = static_cast<std::int64_t>(std::floor(h));
        // Rounds up to a multiple of the step, so the labels stay on round times while the strip
        // scrolls. A floor of 12 with step 5 gives 15. Integer division truncates towards zero, so
        // negative values take their own branch: -7 gives -5.
        const std::int64_t firstLabel = floorH >= 0 ? (floorH + step - 1) / step * step : -(-floorH / step * step);
        const std::int64_t lastLabel = static_cast<std::int64_t>(std::floor(h + span));
        for (std::int64_t s = firstLabel; s <= lastLabel; s += step) {
            const int x = static_cast<int>(width() * (static_cast<double>(s) - h) / span) - tw / 2;
            // A label the picture's edge would cut is left out: half a time reads as another time.
            if (x < 0 || x + tw > width()) continue;
            drawTextAt(p_, x, height() - th - 5, QString::fromStdString(displays::clockLabel(s)));
        }
        // Texts and patterned brushes drawn later would otherwise fill their gaps with the paper's
        // colour.
        p_.setBackgroundMode(Qt::TransparentMode);
    }

    // The top of the date's row, or of the times' row without a date: the rows at the picture's foot.
    int clockRowsTop(int textHeight) const { return height() - (d_.signalStart_ > 0 ? 2 : 1) * textHeight - 5; }

    // Whether the beats' RR values are written: annotated, in detail.
    bool writesRRValues() const
    {
        return d_.showAnnotations_ && d_.beatList_ != nullptr && scale_.pixelsPerSecond >= kDetailPixelsPerSecond;
    }

    // Each name near the top of its band, above the clock rows and below the name before it, and below the
    // row of RR values, which runs across the top of the first band; a low strip leaves out the names its
    // bands have no room for rather than writing over a text.
    void drawNameLabels()
    {
        if (!hasView()) return;
        QFont regular = p_.font();
        regular.setBold(false);
        const int rrRowFoot = writesRRValues() ? kRRTextTop + QFontMetrics(regular).height() : 0;
        // A colour set may give the names a grey too pale to read on the paper: they keep a trace's contrast.
        setPaperLabelStyle(p_, QColor::fromRgb(displays::visibleOn(colour("NameLabel"), background_)),
                           QColor::fromRgb(background_));
        const int th = QFontMetrics(p_.font()).height();
        // A name placed here ends two pixels above the clock rows.
        const int lowest = clockRowsTop(th) - 2 - th;
        const int offset = std::clamp(scale_.band - th, 0, 10);
        // The lowest possible value, so that the first name is not held back by a name before it.
        int free = std::numeric_limits<int>::min();
        int y = static_cast<int>(scale_.pixelsPer10mm * d_.verticalOffsetMm_ / 10);
        const int first = d_.signal_->timeToSample(d_.startTime_);
        const int end = d_.signal_->timeToSample(d_.startTime_ + d_.span_);
        for (int channel : visible_) {
            QString name = QString::fromUtf8(d_.signal_->getChannel(channel)->getName());
            if (d_.clearedLeads_ && d_.clearedLeads_->isCleared(channel, first, end)) name = clearedLeadLabel(name);
            // The name is pushed down below the RR row or up above the clock rows, then written
            // only if that still leaves it in its band and clear of the name before. With text 14
            // high, bands of 20 and an RR row ending at 22, the first name goes to 22 and ends at
            // 36. The second would start at 26 and is left out.
            const int top = std::min(std::max(y + offset, rrRowFoot), lowest);
            if (!name.isEmpty() && top >= std::max({y, free, rrRowFoot})) {
                drawTextAt(p_, 5, top, name);
                nameCells_.emplace_back(5, top, QFontMetrics(p_.font()).horizontalAdvance(name), th);
                free = top + th;
            }
            // The next band starts here even when this name was left out, so the names stay level
            // with their traces.
            y += scale_.band;
        }
        p_.setBackgroundMode(Qt::TransparentMode);
    }

    void drawAnnotation()
    {
        static constexpr const char* waveNames[] = {"PLabel", "QLabel", "RLabel", "SLabel", "TLabel"};
        static constexpr const char* waveLetters[] = {"P", "Q", "R", "S", "T"};
        std::array<QColor, 5> waveColours;
        for (std::size_t w = 0; w < waveColours.size(); ++w)
            waveColours[w] = QColor::fromRgb(colour(waveNames[w]));
        if (!hasView() || d_.beatList_ == nullptr) return;
        const double pps = scale_.pixelsPerSecond;
        const bool detail = pps >= kDetailPixelsPerSecond;
        QFont regular = p_.font();
        regular.setBold(false);
        p_.setFont(regular);
        p_.setBackground(QColor::fromRgb(background_));
        const int rw = QFontMetrics(regular).horizontalAdvance(QStringLiteral(" RR 0.00"));
        // A point low in the picture keeps its letter above the clock rows, where it would cover a
        // time label or run off the picture's foot.
        QFont bold = regular;
        bold.setBold(true);
        // The bold height measures the clock rows, which are written in bold, and the regular
        // height measures the letter itself.
        const int lowestLetter = clockRowsTop(QFontMetrics(bold).height()) - QFontMetrics(regular).height();
        const std::string separator = QLocale().decimalPoint().toStdString();
        forEachBeatInView([&](const TBeat& beat) {
            if (!beat.isValid()) return;
            // A damaged beat file may hold any RR: a value that is not finite draws no RR mark.
            const double rr = beat.getBeatValue(TBeat::rrValue);
            const bool rrKnown = std::isfinite(rr) && rr >= 0;
            // Only an RR shorter than the mean colours the mark, and half a second short is the
            // most that counts. An RR of 0.6 against a mean of 0.85 gives q = 63 and the colour
            // (126, 64, 0). The range runs from green at no shortening to red at the limit.
            const double diff = std::clamp(rr - beat.getBeatValue(TBeat::meanRRValue), -0.5, 0.0);
            const int q = rrKnown && std::isfinite(diff) ? static_cast<int>(-2 * diff * 127) : 0;
            const QColor rrColour(2 * q, 127 - q, 0);
            const std::optional<int> at = columnOf(beat.getLeadValue(0, TBeat::fiducialColumn));
            if (at) {
                const int x = *at;
                p_.setPen(QPen(rrColour, 1));
                p_.setBrush(rrColour);
                const QPoint triangle[] = {{x - 3, 2}, {x, 10}, {x + 3, 2}};
                p_.drawPolygon(triangle, 3);
                p_.setBrush(Qt::NoBrush);
                if (detail && rrKnown) {
                    // The bar reaches back from the beat by its RR interval, less two pixels that
                    // keep it apart from the beat before. An RR of 0.8 s at 200 pixels per second
                    // gives 158. The limit keeps a huge RR within an int.
                    const int rp = static_cast<int>(std::min(rr * pps, 1e6)) - 2;
                    p_.setPen(QPen(rrColour, 2));
                    p_.drawLine(x - rp, 6, x, 6);
                    p_.setPen(rrColour);
                    p_.setBackgroundMode(Qt::OpaqueMode);
                    drawTextAt(p_, x - rw - 5, kRRTextTop,
                               QString::fromStdString(numberformat::formatFloat(rr, " RR 0.00", separator)));
                    p_.setBackgroundMode(Qt::TransparentMode);
                }
            }
            // This stands outside the test of the beat's own mark, because a beat whose mark is
            // off the picture can still have wave points in view.
            if (detail) drawWavePoints(beat, waveColours, waveLetters, lowestLetter);
        });
    }

    // The column of a time of the recording, when it is finite and falls in the view.
    std::optional<int> columnOf(double time) const
    {
        const double x = (time - d_.startTime_) * scale_.pixelsPerSecond;
        // Written as a negated test so that a time that is not a number fails it too, and the
        // conversion to int only sees columns of the picture.
        if (!(x >= 0 && x < width())) return std::nullopt;
        return static_cast<int>(x);
    }

    // Each wave point as a dot with its letter below it, inside the picture's sides and no lower than
    // lowestLetter.
    void drawWavePoints(const TBeat& beat, const std::array<QColor, 5>& colours, const char* const* letters,
                        int lowestLetter)
    {
        for (std::size_t j = 0; j < visible_.size(); ++j) {
            const int channel = visible_[j];
            const int base = scale_.baseline(static_cast<int>(j));
            for (int wave = 0; wave < 5; ++wave) {
                // The five wave columns must follow one another in the order of the letters and
                // colours, P to T, since one index serves all three.
                const int column = TBeat::pWaveColumn + wave;
                if (!beat.hasLeadValue(channel, column)) continue;
                const double time = beat.getLeadValue(channel, column);
                const std::optional<int> at = columnOf(time);
                if (!at) continue;
                const int x = *at;
                const int sample = d_.signal_->getSample(channel, d_.signal_->timeToSample(time));
                // Takes off the same mean as the trace does, so that the dot lies on the trace.
                const int y = scale_.y(base, sample - means_[static_cast<std::size_t>(channel)]);
                const QColor& c = colours[static_cast<std::size_t>(wave)];
                p_.setPen(QPen(c, 1));
                p_.setBrush(c);
                p_.drawEllipse(QRect(x - 2, y - 2, 4, 4));
                p_.setBrush(Qt::NoBrush);
                p_.setBackgroundMode(Qt::OpaqueMode);
                const QString letter = QString::fromLatin1(letters[wave]);
                const QFontMetrics metrics = p_.fontMetrics();
                // Moves the letter left where the right edge would cut it. In a picture 800 wide,
                // an 8 pixel letter for a point at column 799 starts at 792 and not at 797.
                const int left = std::max(0, std::min(x - 2, width() - metrics.horizontalAdvance(letter)));
                const QRect cell(left, std::min(y + 15, lowestLetter), metrics.horizontalAdvance(letter),
                                 metrics.height());
                // The point's dot and colour still tell the wave where its letter would hide a lead's name.
                if (std::none_of(nameCells_.begin(), nameCells_.end(),
                                 [&](const QRect& name) { return name.intersects(cell); }))
                    drawTextAt(p_, cell.left(), cell.top(), letter);
                p_.setBackgroundMode(Qt::TransparentMode);
            }
        }
    }

    // The display and the painter are only referred to, so a Drawing must not outlive the call
    // that made it.
    const TLinearEcgDisplay& d_;
    QPainter& p_;
    EcgPaperScale scale_;
    QRgb background_;
    QRgb signalColour_;
    QRgb grid_;
    QRgb clipped_;
    int first_ = 0;
    int n_ = 0;
    // Channel numbers in the order of their bands. The position in this list picks the baseline,
    // while the number stored there picks the samples and the mean.
    std::vector<int> visible_;
    // Where the leads' names are written, which the beats' letters leave clear.
    std::vector<QRect> nameCells_;
    // Indexed by channel number, not by band.
    std::array<std::int64_t, channelFlags> means_{};
    displays::BeatColours beatColours_;
    std::vector<QRgb> columnColours_;
    // Collects strokes until drawAndClear paints them, so anything that must lie on top of a trace
    // has to wait for that call.
    displays::ColouredStrokes strokes_;
    // Buffers of readSamples, kept for the whole drawing.
    std::vector<double> values_;
    std::vector<std::int64_t> samples_;
};

void TLinearEcgDisplay::drawContents(QPainter& painter, QSize size, double dotsPerInch)
{
    // A new Drawing each time means that no colour, scale or mean is carried over from an earlier
    // picture.
    Drawing(*this, painter, size, dotsPerInch).draw();
}

QRect TLinearEcgDisplay::section2graphic(const TBeat& beat) const
{
    return sectionIn(beat, paperScale());
}

QRect TLinearEcgDisplay::sectionIn(const TBeat& beat, const EcgPaperScale& scale) const
{
    const double t = beat.getTime();
    const double end = t + beat.getDuration();
    // A beat that only touches an edge of the view counts as outside, and the empty rectangle
    // tells the callers so.
    if (scale.span <= 0 || end <= startTime_ || t >= startTime_ + scale.span) return QRect(0, 0, 0, 0);
    // The beat is cut to the view first. With a view starting at 10 s, a beat at 9.6 s lasting 0.8
    // s runs from the column of 0 s to that of 0.4 s.
    const int left = scale.column(std::max(t, startTime_) - startTime_);
    const int right = scale.column(std::min(end, startTime_ + scale.span) - startTime_);
    return QRect(left, 0, right - left, scale.height);
}
