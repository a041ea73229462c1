// The drawing of the full-disclosure page, layer by layer.

#include <QDate>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "displays/BeatColours.h"
#include "displays/BeatWalk.h"
#include "displays/ClockLabels.h"
#include "displays/ColouredStrokes.h"
#include "displays/CompressedEcgDisplay.h"
#include "displays/EcgPaperScale.h"
#include "displays/VisibleColour.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"

namespace {

// A column no valid beat covers.
constexpr QRgb noBeat = 0x01000000;
// Colours the trace between beats when single samples are joined by lines; the envelope uses
// weakColour_ there.
constexpr QRgb silver = 0xFFC0C0C0;

}  // namespace

// Paints one page and is then thrown away. It holds references to the display and the painter, so
// it must not outlive the call that made it. The constructor settles colours, visible leads and
// band height, and draw() paints from these. Geometry comes from size_, not from the control, so
// that a page of another size is laid out by the same code.
class TCompressedEcgDisplay::Drawing {
public:
    Drawing(const TCompressedEcgDisplay& display, QPainter& painter, QSize size)
        : d_(display),
          p_(painter),
          size_(size),
          lineHeight_(display.lineHeightFor(size.height())),
          background_(colour("Background")),
          signalColour_(displays::visibleOn(colour("Signal"), background_)),
          // Between the beats lies what the detector missed, which this page exists to show.
          weakColour_(displays::visibleOn(colour("WeakSignal"), background_)),
          beatColours_(d_.colors_, d_.classification_, signalColour_, background_)
    {
        if (d_.signal_ == nullptr) return;
        const int channels = std::min(d_.signal_->getChannelCount(), channelFlags);
        for (int c = 0; c < channels; ++c)
            if (d_.visibleChannels_[static_cast<std::size_t>(c)]) visible_.push_back(c);
        // Whole rows only: 40 rows for 3 leads give bands of 13. More leads than rows give 0, and
        // hasTraces() then keeps signal and pulses from being drawn.
        if (!visible_.empty()) band_ = lineHeight_ / static_cast<int>(visible_.size());
    }

    // The order is the stacking: the selection's fill would hide the traces if it came after them,
    // and the pulse marks lie over the traces. Below one row per line the layers that divide by
    // lineHeight_ or need room are skipped.
    void draw()
    {
        p_.fillRect(0, 0, width(), size_.height(), QColor::fromRgb(background_));
        if (lineHeight_ >= 1) {
            drawSelection();
            drawSignal();
            drawPacemaker();
        }
        drawTimeLabels();
    }

private:
    // Only for entries built as fixed; class colours can be removed and go through beatColours_
    // instead.
    QRgb colour(std::string_view name) const { return displays::toQColor(d_.colors_.fixedColor(name)).rgb(); }
    int width() const { return size_.width(); }
    bool hasTraces() const { return d_.signal_ != nullptr && !visible_.empty() && band_ > 0; }
    double lineStart(int line) const { return d_.startTime_ + line * d_.lineLength_; }
    int bandCentre(int line, std::size_t j) const
    {
        return line * lineHeight_ + band_ / 2 + static_cast<int>(j) * band_;
    }

    void drawSelection()
    {
        TBeat beat;
        if (d_.beatList_ == nullptr || d_.selectedBeatId_ < 0 || !d_.beatList_->getBeat(d_.selectedBeatId_, beat))
            return;
        const Section s = d_.sectionIn(beat, size_);
        if (s.empty) return;
        std::vector<QRect> rects;
        // A beat over a line's end becomes two rectangles. For left 525, top 40, right 75 and
        // bottom 120, the middle is row 80: one covers rows 40 to 79 from column 525, the other
        // rows 80 to 119 up to column 74. The sides at the break lie outside the page, at width()
        // + 2 and -3, so that no outline shows there.
        if (s.wraps()) {
            const int middle = (s.top + s.bottom) / 2;
            rects.push_back(QRect(QPoint(s.left, s.top), QPoint(width() + 2, middle - 1)));
            rects.push_back(QRect(QPoint(-3, middle), QPoint(s.right - 1, s.bottom - 1)));
        } else {
            // QRect built from two points includes both corners, while right and bottom are
            // exclusive, hence the -1.
            rects.push_back(QRect(QPoint(s.left, s.top), QPoint(s.right - 1, s.bottom - 1)));
        }
        p_.setPen(QPen(QColor::fromRgb(colour("SignalSelect")), 2));
        // A beat that is not valid is hatched instead of filled.
        p_.setBrush(
            QBrush(QColor::fromRgb(colour("BackSelect")), beat.isValid() ? Qt::SolidPattern : Qt::DiagCrossPattern));
        for (const QRect& rect : rects)
            p_.drawRect(rect);
        p_.setBrush(Qt::NoBrush);
        if (d_.hasFocus())
            for (const QRect& rect : rects)
                drawFocusFrame(p_, rect, d_.palette());
    }

    // Each line's column colours: the class colour of the valid beat there, or noBeat.
    void computeBeatColours()
    {
        const int lines = d_.lineCount_;
        // One colour per column, line after line, reset to noBeat so that columns outside the
        // valid beats can be told apart. Needs a beat list, which drawSignal checks.
        columnColours_.assign(static_cast<std::size_t>(lines) * static_cast<std::size_t>(width()), noBeat);
        displays::forEachBeatBetween(*d_.beatList_, d_.startTime_, d_.startTime_ + d_.pageTime(),
                                     [&](const TBeat& beat) {
                                         if (beat.isValid()) colourSection(d_.sectionIn(beat, size_), beatColour(beat));
                                     });
    }

    // The selected beat lies on its own fill, which its trace must stand out from too.
    QRgb beatColour(const TBeat& beat)
    {
        const QRgb c = beatColours_.ofClass(beat.getClassId());
        return beat.getId() == d_.selectedBeatId_ ? displays::visibleOn(c, colour("BackSelect")) : c;
    }

    // Paints the beat's columns from left up to but not including right. An empty section must be
    // left first, since it is also what sectionIn returns when a line has no rows to divide by.
    void colourSection(const Section& s, QRgb beatColour)
    {
        if (s.empty) return;
        const auto fill = [&](int line, int from, int to) {
            // A beat that starts on the last line can run on to a line below the page, which has
            // no row in the table.
            if (line < 0 || line >= d_.lineCount_) return;
            QRgb* row = columnColours_.data() + static_cast<std::size_t>(line) * static_cast<std::size_t>(width());
            std::fill(row + std::clamp(from, 0, width()), row + std::clamp(to, 0, width()), beatColour);
        };
        if (s.wraps()) {
            fill(s.top / lineHeight_, s.left, width());
            // Halfway between top and bottom is the first row of the second line: (40 + 120) / 2 /
            // 40 = 2.
            fill((s.top + s.bottom) / 2 / lineHeight_, 0, s.right);
        } else {
            fill(s.top / lineHeight_, s.left, s.right);
        }
    }

    QRgb columnColour(int line, int column, QRgb withoutBeat) const
    {
        // Without a beat list columnColours_ is never filled, so this must return before indexing
        // it; the whole trace then takes the signal's colour.
        if (d_.beatList_ == nullptr) return signalColour_;
        const QRgb c = columnColours_[static_cast<std::size_t>(line) * static_cast<std::size_t>(width()) +
                                      static_cast<std::size_t>(std::clamp(column, 0, width() - 1))];
        return c == noBeat ? withoutBeat : c;
    }

    // The scale carries 8 fractional bits, which the extra 8 in the shift removes. For a band of
    // 13 and a factor of 2 it is 6656, so a value of 2 to the power of gainShift moves the trace
    // 26 rows. Larger values go up because rows count downwards. The 64-bit product and the clamp
    // keep the result within an int.
    int y(int baseline, std::int64_t value, std::int64_t scale) const
    {
        const std::int64_t offset = (value * scale) >> (EcgPaperScale::gainShift(d_.signal_) + 8);
        return static_cast<int>(std::clamp<std::int64_t>(baseline - offset, -1000000, 1000000));
    }

    void drawSignal()
    {
        if (!hasTraces() || width() <= 0) return;
        if (d_.beatList_ != nullptr) computeBeatColours();
        const int first = d_.signal_->timeToSample(d_.startTime_);
        // Samples per line; lines follow each other in steps of this whole number. Zero would make
        // drawSamples divide by 0.
        const int n = d_.signal_->timeToSample(d_.lineLength_);
        if (n <= 0) return;
        const int samples = d_.signal_->getSampleCount();
        for (int line = 0; line < d_.lineCount_; ++line) {
            // Computed in 64 bits because line times n can exceed an int; past the break the value
            // is below the sample count and fits one again.
            const std::int64_t lineFirst = first + static_cast<std::int64_t>(line) * n;
            if (lineFirst >= samples) break;
            for (std::size_t j = 0; j < visible_.size(); ++j) {
                const int channel = visible_[j];
                const auto scale =
                    static_cast<std::int64_t>(band_ * 256.0 * d_.channelHeights_[static_cast<std::size_t>(channel)]);
                const int base = bandCentre(line, j);
                // With at least one sample per column, each column shows the range of its samples;
                // with fewer, neighbouring samples are joined. At 2500 samples on 600 columns the
                // envelope is used.
                if (n >= width())
                    drawEnvelope(line, channel, static_cast<int>(lineFirst), n, base, scale);
                else
                    drawSamples(line, channel, static_cast<int>(lineFirst), n, base, scale);
            }
        }
        // The strokes of all lines and leads are collected first, so each colour is painted in one
        // go.
        strokes_.drawAndClear(p_);
    }

    // Draws a vertical bar per column from its lowest to its highest value. The mean of the
    // columns' midpoints is taken off first, so a lead with a constant offset still sits in the
    // middle of its band: columns reaching from 100 to 300 average 200 and are drawn from -100 to
    // 100.
    void drawEnvelope(int line, int channel, int lineFirst, int n, int base, std::int64_t scale)
    {
        mins_.assign(static_cast<std::size_t>(width()), 0);
        maxs_.assign(static_cast<std::size_t>(width()), 0);
        d_.signal_->getChannel(channel)->getMinMaxCircular(lineFirst, n, mins_.data(), maxs_.data(), 0, width(), false);
        std::int64_t sum = 0;
        for (int c = 0; c < width(); ++c)
            sum +=
                (static_cast<std::int64_t>(mins_[static_cast<std::size_t>(c)]) + maxs_[static_cast<std::size_t>(c)]) >>
                1;
        const std::int64_t centre = sum / width();
        for (int c = 0; c < width(); ++c)
            strokes_.column(columnColour(line, c, weakColour_), c,
                            y(base, mins_[static_cast<std::size_t>(c)] - centre, scale),
                            y(base, maxs_[static_cast<std::size_t>(c)] - centre, scale));
    }

    void drawSamples(int line, int channel, int lineFirst, int n, int base, std::int64_t scale)
    {
        values_.resize(static_cast<std::size_t>(n) + 1);
        // One sample more than the line holds, as the end of the last segment at the right edge;
        // the mean leaves it out.
        d_.signal_->getChannel(channel)->getSamples(lineFirst, n + 1, values_.data());
        const auto sample = [&](int k) {
            const double v = values_[static_cast<std::size_t>(k)];
            // A sample that is not finite reads as 0, since casting it to an integer is undefined.
            return std::isfinite(v) ? static_cast<std::int64_t>(std::clamp(v, -2e9, 2e9)) : std::int64_t{0};
        };
        std::int64_t sum = 0;
        for (int k = 0; k < n; ++k)
            sum += sample(k);
        const std::int64_t centre = sum / n;
        const QRgb betweenBeats = displays::visibleOn(silver, background_);
        // Kept as a double so that rounding does not pile up: 240 samples on 600 columns step by
        // 2.5, giving columns 0, 2, 5, 7.
        const double step = static_cast<double>(width()) / n;
        double x = 0;
        int lastY = y(base, sample(0) - centre, scale);
        for (int k = 0; k < n; ++k) {
            const int x0 = static_cast<int>(x);
            x += step;
            const int nextY = y(base, sample(k + 1) - centre, scale);
            strokes_.line(columnColour(line, x0, betweenBeats), x0, lastY, static_cast<int>(x), nextY);
            lastY = nextY;
        }
    }

    // Walks the pulses once for the whole page: i is not reset between lines, so the pulses must
    // come in order of time.
    void drawPacemaker()
    {
        IPacemakerPulses* pulses = d_.pacemakerPulses_;
        if (!hasTraces() || pulses == nullptr || pulses->count() <= 0 || !pulses->isVisible()) return;
        const int count = pulses->count();
        int i = firstPulseNear(*pulses, d_.startTime_);
        QVector<QLine> marks;
        const int quarter = band_ >> 2;
        for (int line = 0; line < d_.lineCount_; ++line) {
            const double s = lineStart(line);
            for (; i < count && pulses->time(i) <= s + d_.lineLength_; ++i) {
                const double t = pulses->time(i);
                if (t < s) continue;
                // A pulse 2.5 s into a line of 10 s falls on column 150 of 600. The mark spans a
                // quarter of the band either side of the centre, repeated in each visible lead.
                const int x = static_cast<int>(width() * (t - s) / d_.lineLength_);
                for (std::size_t j = 0; j < visible_.size(); ++j) {
                    const int centre = bandCentre(line, j);
                    marks.append(QLine(x, centre - quarter, x, centre + quarter));
                }
            }
        }
        // The flat cap ends the mark at its last point; QPen's default square cap would lengthen
        // it by half the pen width.
        p_.setPen(QPen(QColor::fromRgb(displays::visibleOn(displays::pacemakerMark, background_)), 2, Qt::SolidLine,
                       Qt::FlatCap));
        p_.drawLines(marks);
    }

    // Leaves the painter with a bold font and opaque text background, so a layer added after it
    // would inherit both.
    void drawTimeLabels()
    {
        QFont bold = p_.font();
        bold.setBold(true);
        p_.setFont(bold);
        p_.setPen(QColor::fromRgb(colour("TimeLabel")));
        p_.setBrush(Qt::NoBrush);
        // On the background colour, so that the first band's trace never strikes a time through.
        p_.setBackground(QColor::fromRgb(background_));
        p_.setBackgroundMode(Qt::OpaqueMode);
        const TDateTime start = d_.signalStart_;
        // The start counts in days, so the page's offset in seconds is divided by 86400; a page
        // that begins after midnight shows the next date. A start of 0 or less prints no date, but
        // the times are still drawn.
        if (start > 0) {
            // Right of the first line's time, which a bold font can stretch past column 70.
            const int x = std::max(70, 15 + p_.fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")));
            const CalendarDate date = calendarDate(start + d_.startTime_ / 86400);
            drawTextAt(p_, x, 0, QLocale().toString(QDate(date.year, date.month, date.day), QLocale::ShortFormat));
        }
        const double h = displays::clockSeconds(start, d_.startTime_);
        for (int line = 0; line < d_.lineCount_; ++line) {
            // Lines past the recording's end hold nothing to date.
            if (d_.signal_ != nullptr && lineStart(line) >= d_.duration()) break;
            const auto s = static_cast<std::int64_t>(std::floor(h + line * d_.lineLength_));
            drawTextAt(p_, 5, line * lineHeight_, QString::fromStdString(displays::clockLabel(s)));
        }
    }

    const TCompressedEcgDisplay& d_;
    QPainter& p_;
    QSize size_;
    int lineHeight_;
    // Must stay declared before signalColour_, weakColour_ and beatColours_: members are
    // initialised in order of declaration, and those three are built from it.
    QRgb background_;
    QRgb signalColour_;
    QRgb weakColour_;
    displays::BeatColours beatColours_;
    std::vector<int> visible_;
    int band_ = 0;
    std::vector<QRgb> columnColours_;
    // Buffers reused from line to line to save allocations; each drawing step sizes them before
    // use.
    std::vector<int> mins_, maxs_;
    std::vector<double> values_;
    displays::ColouredStrokes strokes_;
};

void TCompressedEcgDisplay::drawContents(QPainter& painter, QSize size, double)
{
    Drawing(*this, painter, size).draw();
}
