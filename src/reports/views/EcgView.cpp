/*
 * Lays out the leads of a strip in one or two columns and paints them in layers, each over the one
 * before: grid, traces, marks, then texts. The samples and times come from data_, the switches
 * from flags_, except the pacemaker switch, which lives in a public field and is merged in by
 * flags(). Reading, writing and copying must therefore treat that field and flags_ together. All
 * positions derive from the frame that the base class stores before it calls drawContent.
 */
#include "reports/views/EcgView.h"

#include <cmath>

#include "platform/qt/DisplayFormat.h"
#include "trace/Traza.h"

namespace {

const QColor kGrey(0x80, 0x80, 0x80);

}  // namespace

EcgStripFlags TfrxEcgView::flags() const
{
    // The public field wins over the copy inside flags_, which goes stale as soon as a caller sets
    // the field.
    EcgStripFlags flags = flags_;
    flags.showPacemakerMarks = showPacemakerMarks;
    return flags;
}

std::unique_ptr<TfrxCustomGraphicView> TfrxEcgView::create() const
{
    return std::make_unique<TfrxEcgView>(nullptr);
}

std::string TfrxEcgView::serializeData() const
{
    return striptext::writeEcg(data_, flags());
}

void TfrxEcgView::deserializeData()
{
    // An empty text leaves the data set in memory as they are, so a strip filled by its setters
    // survives its first drawing.
    if (Persistidor.empty()) return;
    auto read = striptext::readEcg(Persistidor);
    if (!read) {
        Traza::instancia()->imprimir("TfrxEcgView '" + name.toStdString() + "': datos de dibujo mal formados");
        data_ = StripData();
        flags_ = EcgStripFlags();
        showPacemakerMarks = false;
        return;
    }
    data_ = std::move(read->first);
    flags_ = read->second;
    showPacemakerMarks = read->second.showPacemakerMarks;
}

void TfrxEcgView::assignData(const TfrxCustomGraphicView& source)
{
    const auto& ecg = static_cast<const TfrxEcgView&>(source);
    data_ = ecg.data_;
    flags_ = ecg.flags_;
    showPacemakerMarks = ecg.showPacemakerMarks;
    saturationNote = ecg.saturationNote;
}

void TfrxEcgView::drawContent(Canvas& canvas)
{
    // The divisions below rely on this check: with W at 0 the sample width v would be 0, and Wc /
    // v has no usable value.
    if (!drawable() || W <= 0 || H <= 0) return;
    const StripData& d = data_;
    const int k = flags_.singleColumn ? 1 : 2;
    const int c = d.channelCount;
    const int n = d.sampleCount;
    // Rows per column rounded up, so an odd lead count keeps its last lead inside the frame.
    const int rows = (c + k - 1) / k;
    // P is the width of 0.2 s when one column fills the frame: 1000 pixels for 10 s give P 20 and
    // A 40.
    const double P = 0.2 * W / d.duration;
    const int A = truncated(2 * P);
    const int G = gain();
    const int rowH = H / rows;
    const double v = static_cast<double>(W) / k / n;
    // Leads run down the first column before the second starts: 5 leads in two columns make 3
    // rows, and the lead with index 4 lands in column 1, row 1.
    const auto column = [&](int i) { return i / rows; };
    const auto row = [&](int i) { return i % rows; };
    const auto xOf = [&](int i) { return column(i) * (W / k); };
    const auto yOf = [&](int i) { return truncated(0.1 * A * d.baselineShift + rowH / 2 + row(i) * rowH); };

    // 1. Grid.
    if (flags_.showGrid) {
        // S is the width of 0.1 s. Dots need S of 20, so they stand at least 4 pixels apart, and
        // lines need 10: a frame of 1000 pixels for 10 s gets lines without dots.
        const double S = 0.1 * W / d.duration;
        const int m = std::max(1, truncated(W * 0.1 / mmWidth));
        if (S >= 20) drawGridDots(canvas, S / 5, m);
        if (S >= 10) {
            canvas.setPen({kGrey, m, PenStyle::Dot});
            canvas.setBrush({Qt::white, true});
            drawGridLines(canvas, S);
        }
        // The divider between the columns uses the pen left by the grid, made solid and twice as
        // wide.
        CanvasPen pen = canvas.pen();
        pen.width *= 2;
        pen.style = PenStyle::Solid;
        canvas.setPen(pen);
        if (k == 2) {
            canvas.moveTo({X + W / 2, Y});
            canvas.lineTo({X + W / 2, Y + H});
        }
    }

    // 2. Traces and calibration pulses.
    const CanvasPen black{Qt::black, std::max(1, truncated(W * 0.2 / mmWidth)), PenStyle::Solid};
    // Half of P is kept free at the end of each trace for its pulse. With 1000 samples, v 1 and Wc
    // 10 the end passed to drawTrace is 985, and the x it returns is where the pulse is placed.
    const double Wc = flags_.showCalibration ? 0.5 * P : 0;
    for (int i = 0; i < c; ++i) {
        const int mi = mean(i);
        const int baseline = Y + yOf(i);
        const double x = drawTrace(
            canvas, i, 10, n - Wc / v - 5, xOf(i) + 10 * v, v, baseline,
            [&](int sample) { return offset(sample, mi, A, G, k); }, black);
        drawCalibrationPulse(canvas, x, v, Wc, baseline, truncated(P / (2 * d.amplitudeScale)));
    }

    // 3. Pacemaker marks.
    if (showPacemakerMarks) {
        canvas.setPen({kGrey, std::max(1, truncated(W * 0.5 / mmWidth)), PenStyle::Solid});
        for (double t : d.pacemakerPulses) {
            // NaN fails both range comparisons and would slip through without the isfinite test.
            if (!std::isfinite(t) || t < d.startTime || t > d.startTime + d.duration) continue;
            for (int i = 0; i < c; ++i) {
                const int x = X + xOf(i) + truncated(static_cast<double>(W) / k * (t - d.startTime) / d.duration);
                canvas.moveTo({x, Y + yOf(i) - A / 2});
                canvas.lineTo({x, Y + yOf(i) + A / 2});
            }
        }
    }

    // 4. Time stamps. Texts go on the paper as it is: the grid's black brush behind them would leave them
    // unreadable.
    canvas.setBrush({Qt::white, true});
    CanvasFont font = canvas.font();
    if (flags_.showTimeStamps) {
        font.color = kGrey;
        font.bold = true;
        canvas.setFont(font);
        const QSize label = canvas.textExtent("00:00:00");
        const int step = labelStep((label.width() + 10) * d.duration / W / k);
        // Dated as the report layer dates a page that names no locale of its own.
        if (d.timeOrigin > 0)
            canvas.textOut({X + 5, Y + H - 2 * label.height() - 5},
                           displayformat::shortDateText(d.timeOrigin + d.startTime / 86400, QLocale()));
        const double o = startSecond();
        for (std::int64_t s : labelSeconds(o, o + d.duration, step)) {
            // The label is centred on its second, so one at the very start would begin half its
            // width left of the column; fitsColumn sorts such labels out.
            const int x = truncated(static_cast<double>(W) / k * (s - o) / d.duration) - label.width() / 2;
            if (!fitsColumn(x, label.width(), W / k)) continue;
            canvas.textOut({X + x, Y + H - label.height() - 5}, clockText(s));
            // Both columns cover the same seconds, so the second repeats the label half a frame
            // further on.
            if (k == 2) canvas.textOut({X + W / 2 + x, Y + H - label.height() - 5}, clockText(s));
        }
    }

    // 5. Lead names.
    font.color = Qt::black;
    font.bold = true;
    canvas.setFont(font);
    const int N = truncated(k * P);
    for (int i = 0; i < c; ++i) {
        if (d.leadNames[i].empty()) continue;
        canvas.textOut(
            {X + truncated(xOf(i) + N / 6), Y + N / 12 + truncated(0.1 * N * d.baselineShift + row(i) * rowH)},
            QString::fromStdString(d.leadNames[i]));
    }

    // 6. Heart rate and saturation note.
    font.bold = false;
    canvas.setFont(font);
    // Measured before the bold font is set: the rate starts 14 half digits, about seven digits,
    // from the right edge.
    const QSize zero = canvas.textExtent("0");
    const int hw = zero.width() / 2, hh = zero.height() / 2;
    if (const QString rate = heartRateText(); !rate.isEmpty()) {
        font.bold = true;
        canvas.setFont(font);
        canvas.textOut({X + W - 14 * hw, Y + hh}, rate);
    }
    if (d.hasSaturation && !saturationNote.isEmpty()) {
        font.bold = false;
        font.italic = true;
        font.color = Qt::black;
        // The italic font must be set before the note is measured, or its right alignment would
        // use the width of another font.
        canvas.setFont(font);
        const QSize note = canvas.textExtent(saturationNote);
        // Above the row of time stamps, which ends 5 pixels above the frame's foot.
        canvas.textOut({X + W - note.width() - 10, Y + H - 2 * note.height() - 10}, saturationNote);
    }
}
