/*
 * Draws a multi-channel signal strip with grid, traces, pacemaker marks, time stamps, lead names,
 * beats and labels. drawContent works in layers that paint over the earlier ones, so the
 * background comes first and the texts come late. With two columns the channels are split side by
 * side, and both columns show the same first half of the strip's time at the same scale. The data
 * and three display options travel together, whether as text through serializeData and
 * deserializeData or by copy through assignData.
 */
#include "reports/views/SignalView.h"

#include <cmath>
#include <limits>

#include "reports/layer/ReportFormat.h"
#include "trace/Traza.h"

namespace {

const QColor kGrey(0x80, 0x80, 0x80);

}  // namespace

std::unique_ptr<TfrxCustomGraphicView> TfrxSignalView::create() const
{
    return std::make_unique<TfrxSignalView>(nullptr);
}

std::string TfrxSignalView::serializeData() const
{
    return striptext::writeSignal(data_, {twoColumns, showPacemakerMarks, saturationLabel.toStdString()});
}

void TfrxSignalView::deserializeData()
{
    if (Persistidor.empty()) return;
    auto read = striptext::readSignal(Persistidor);
    if (!read) {
        Traza::instancia()->imprimir("TfrxSignalView '" + name.toStdString() + "': datos de dibujo mal formados");
        // Malformed text resets data and options together, so that no old option outlives its
        // data; empty text has left both as they were.
        data_ = StripData();
        twoColumns = showPacemakerMarks = false;
        saturationLabel.clear();
        return;
    }
    data_ = std::move(read->first);
    twoColumns = read->second.twoColumns;
    showPacemakerMarks = read->second.showPacemakerMarks;
    saturationLabel = QString::fromStdString(read->second.saturationLabel);
}

void TfrxSignalView::assignData(const TfrxCustomGraphicView& source)
{
    // The cast is unchecked: source must be a TfrxSignalView.
    const auto& strip = static_cast<const TfrxSignalView&>(source);
    data_ = strip.data_;
    twoColumns = strip.twoColumns;
    showPacemakerMarks = strip.showPacemakerMarks;
    saturationLabel = strip.saturationLabel;
}

void TfrxSignalView::drawContent(Canvas& canvas)
{
    // duration, sampleCount and channelCount divide below, so drawable() must rule out zero for
    // each.
    if (!drawable() || W <= 0 || H <= 0) return;
    const StripData& d = data_;
    const int k = twoColumns ? 2 : 1;
    const int c = d.channelCount;
    const int n = d.sampleCount;
    // Pixels in 0.2 s: a W of 1000 over 10 s gives 20, and then A is 40.
    const double P = 0.2 * W / d.duration;
    const int A = truncated(2 * P);
    const int G = gain();
    const double v = static_cast<double>(W) / n;
    const int rowH = H / c;
    // Height of a lane with two columns: H 650 and 12 channels give 50 * 2 + 2 = 102, so the six
    // lanes take 612.
    const int laneH = (H / (c + 1)) * 2 + 2;
    const int q = truncated(0.5 * c + 0.5);
    const auto row = [&](int i) { return i % q; };
    // The integer division gives 0 or 1: of 12 channels, 0 to 5 go left and 6 to 11 go right.
    const auto xOf = [&](int i) { return k == 1 ? 0 : (W / 2) * ((2 * i) / c); };
    const auto yOf = [&](int i) {
        return k == 1 ? truncated(0.1 * A * d.baselineShift + rowH / 2) + i * rowH
                      : truncated(0.1 * A * d.baselineShift + laneH / 2) + row(i) * laneH;
    };

    // 1. Background.
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));

    // 2. Grid.
    const double S = 0.2 * W / d.duration;
    const int m = std::max(1, truncated(W * 0.1 / mmWidth));
    // At 20 pixels per 0.2 s the dots are 4 apart; from 10 up to 20 only the lines are drawn, and
    // below 10 no grid.
    if (S >= 20) drawGridDots(canvas, S / 5, m);
    if (S >= 10) {
        canvas.setPen({Qt::black, m, PenStyle::Dot});
        drawGridLines(canvas, S);
    }

    // 3. Traces, calibration pulses and the band between the columns.
    const CanvasPen black{Qt::black, std::max(1, truncated(W * 0.2 / mmWidth)), PenStyle::Solid};
    const double Wc = P;
    const int drawn = k == 1 ? n : n / 2;
    for (int i = 0; i < c; ++i) {
        const int mi = mean(i);
        const int baseline = Y + yOf(i);
        // The end leaves room for the calibration pulse plus five samples: with 5000 samples over
        // 10 s in one column, Wc / v is 100 and the end passed is 4895.
        const double x = drawTrace(
            canvas, i, 0, drawn - Wc / v - 5, xOf(i), v, baseline,
            [&](int sample) { return offset(sample, mi, A, G, 1); }, black);
        drawCalibrationPulse(canvas, x, v, Wc, baseline, truncated(P / d.amplitudeScale));
    }
    if (k == 2) {
        // Painted after the traces so that it covers what runs into the middle.
        canvas.setBrush({Qt::white, false});
        canvas.rectangle({X + W / 2 - 3, Y}, {X + W / 2 + 3, Y + H + 1});
    }

    // 4. Pacemaker marks.
    if (showPacemakerMarks) {
        canvas.setPen({kGrey, std::max(1, truncated(W * 0.5 / mmWidth)), PenStyle::Solid});
        for (double t : d.pacemakerPulses) {
            // Non-finite times are dropped before the conversion to a pixel, and with two columns
            // only pulses in the half shown count.
            if (!std::isfinite(t) || t < d.startTime || t > d.startTime + d.duration / k) continue;
            for (int i = 0; i < c; ++i) {
                const int x = X + xOf(i) + truncated(W * (t - d.startTime) / d.duration);
                canvas.moveTo({x, Y + yOf(i) - A / 2});
                canvas.lineTo({x, Y + yOf(i) + A / 2});
            }
        }
    }

    // 5. Time stamps, from the strip's own start. Texts go on the paper as it is: the grid's black
    // brush behind them would leave them unreadable.
    canvas.setBrush({Qt::white, true});
    CanvasFont font = canvas.font();
    font.color = kGrey;
    font.bold = true;
    canvas.setFont(font);
    const QSize label = canvas.textExtent("00:00:00");
    // The argument is the seconds a label takes up with a 10-pixel gap: a width of 60, W 700 and
    // 10 s give 1.
    const int step = labelStep((label.width() + 10) * d.duration / W);
    const double o = startSecond();
    for (std::int64_t s : labelSeconds(o, d.duration / k + o, step)) {
        const int x = truncated(W * (s - o) / d.duration);
        if (!fitsColumn(x, label.width(), W / k)) continue;
        canvas.textOut({X + x, Y + H - label.height() - 5}, clockText(s));
        if (k == 2) canvas.textOut({X + W / 2 + x, Y + H - label.height() - 5}, clockText(s));
    }

    // 6. Lead names.
    font.color = Qt::black;
    canvas.setFont(font);
    for (int i = 0; i < c; ++i) {
        if (d.leadNames[i].empty()) continue;
        const QPoint at =
            k == 1 ? QPoint(X + A / 3, Y + A / 3 + truncated(0.1 * A * d.baselineShift) + i * rowH)
                   : QPoint(X + xOf(i) + A / 3, Y + row(i) * laneH + truncated(0.1 * A * d.baselineShift + 9) + A / 3);
        canvas.textOut(at, QString::fromStdString(d.leadNames[i]));
    }

    // 7. Beats with their RR, the heart rate and the saturation label.
    font.bold = false;
    canvas.setFont(font);
    const QSize zero = canvas.textExtent("0");
    const int hw = zero.width() / 2, hh = zero.height() / 2;
    const int tw2 = canvas.textExtent("0.00").width();
    const int top = Y + 2;
    const ReportFormat format;
    // The smallest int marks an RR without a place and, as the first rrEnd, lets the first RR pass
    // the test on the left.
    constexpr int kNoRoom = std::numeric_limits<int>::min();
    int rrEnd = kNoRoom;  // where the last RR written ends
    for (int b = 0; b < d.beatCount() / k; ++b) {
        const StripBeat& beat = d.beats[b];
        const double at = (beat.fiducialTime - d.startTime) * W / d.duration;
        if (!std::isfinite(at)) continue;
        const int x = truncated(at);
        if (x < 0 || x >= W) continue;
        // Set again for each beat, because the RR text below switches the brush to white.
        canvas.setPen({Qt::black, 1, PenStyle::Solid});
        canvas.setBrush({Qt::black, false});
        canvas.polygon({{X + x - hw, top}, {X + x, top + hh}, {X + x + hw, top}});
        if (k == 2) canvas.polygon({{X + x + W / 2 - hw, top}, {X + x + W / 2, top + hh}, {X + x + W / 2 + hw, top}});
        canvas.setBrush({Qt::white, false});
        const QString rr = format.number(beat.rr, "0.00");
        // Near its column's right edge the RR goes before the triangle, where the edge does not cut it,
        // unless the RR before it lies there: one of them is left out rather than both unreadable.
        const int rrWidth = canvas.textExtent(rr).width();
        const int after = x + hw + 1, before = x - hw - 1 - rrWidth;
        // With W 800, one column, hw 4 and rrWidth 28, the RR of a beat at 780 would end at 813,
        // so it moves to 747, provided the last one ends before that.
        const int rrLeft = after + rrWidth <= W / k ? after : before > rrEnd ? before : kNoRoom;
        if (rrLeft != kNoRoom) {
            canvas.textOut({X + rrLeft, top}, rr);
            rrEnd = rrLeft + rrWidth;
        }
        if (k == 2) canvas.textOut({X + x + W / 2 - tw2 / 2, top + hh}, rr);
    }
    if (const QString rate = heartRateText(); !rate.isEmpty()) {
        font.bold = true;
        canvas.setFont(font);
        canvas.textOut({X + W - 20 * hw, top + 3 * hh}, rate);
    }
    if (d.hasSaturation) {
        font.bold = false;
        font.italic = true;
        canvas.setFont(font);
        const QSize size = canvas.textExtent(saturationLabel);
        // Two text heights up, to stay above the time stamps at the bottom.
        canvas.textOut({X + W - size.width() - 10, Y + H - 2 * size.height() - 10}, saturationLabel);
    }
}
