#include "reports/views/EcgView.h"

#include <cmath>

#include "trace/Traza.h"
#include "ui/common/DisplayFormat.h"

namespace {

const QColor kGrey(0x80, 0x80, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);

}  // namespace

EcgStripFlags TfrxEcgView::flags() const
{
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
    if (!drawable() || W <= 0 || H <= 0) return;
    const StripData& d = data_;
    const int k = flags_.singleColumn ? 1 : 2;
    const int c = d.channelCount;
    const int n = d.sampleCount;
    // Rows per column rounded up, so an odd lead count keeps its last lead inside the frame.
    const int rows = (c + k - 1) / k;
    const double P = 0.2 * W / d.duration;
    const int A = truncated(2 * P);
    const int G = gain();
    const int rowH = H / rows;
    const double v = static_cast<double>(W) / k / n;
    const auto column = [&](int i) { return i / rows; };
    const auto row = [&](int i) { return i % rows; };
    const auto xOf = [&](int i) { return column(i) * (W / k); };
    const auto yOf = [&](int i) { return truncated(0.1 * A * d.baselineShift + rowH / 2 + row(i) * rowH); };

    // 1. Grid.
    if (flags_.showGrid) {
        const double S = 0.1 * W / d.duration;
        const int m = std::max(1, truncated(W * 0.1 / mmWidth));
        if (S >= 20) {
            canvas.setBrush({Qt::black, false});
            for (double a = 0; a < W; a += S / 5)
                for (double b = 0; b < H; b += S / 5)
                    canvas.fillRect(QRect(X + truncated(a + 0.5), Y + truncated(b + 0.5), m + 1, m + 1));
        }
        if (S >= 10) {
            canvas.setPen({kGrey, m, PenStyle::Dot});
            canvas.setBrush({Qt::white, true});
            for (double a = 0; a < W; a += S) {
                canvas.moveTo({X + truncated(a + 0.5), Y});
                canvas.lineTo({X + truncated(a + 0.5), Y + H});
            }
            for (double b = 0; b < H; b += S) {
                canvas.moveTo({X, Y + truncated(b + 0.5)});
                canvas.lineTo({X + W, Y + truncated(b + 0.5)});
            }
        }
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
    const CanvasPen silver{kSilver, black.width, PenStyle::Solid};
    const double Wc = flags_.showCalibration ? 0.5 * P : 0;
    for (int i = 0; i < c; ++i) {
        const std::vector<std::int16_t>& s = d.samples[i];
        const int mi = mean(i);
        const int xi = xOf(i), yi = yOf(i);
        const auto yAt = [&](int j) { return Y + yi - offset(j < n ? s[j] : 0, mi, A, G, k); };
        canvas.setPen(black);
        double x = xi + 10 * v;
        canvas.moveTo({X + truncated(x), yAt(10)});
        for (int j = 10; j < n - Wc / v - 5;) {
            canvas.setPen(d.saturated[i][j] ? silver : black);
            ++j;
            x += v;
            canvas.lineTo({X + truncated(x), yAt(j)});
        }
        canvas.setPen(black);
        const int Hc = truncated(P / (2 * d.amplitudeScale));
        int level = Y + yi + Hc;
        const int rise = truncated(0.25 * Wc / v), fall = truncated(0.75 * Wc / v);
        for (int q = 0; q < Wc / v; ++q) {
            x += v;
            const int px = X + truncated(x);
            canvas.setPixel({px, level}, Qt::black);
            if (q == rise) {
                canvas.moveTo({px, level});
                canvas.lineTo({px, Y + yi - Hc});
                level = Y + yi - Hc;
            }
            if (q == fall) {
                canvas.moveTo({px, level});
                canvas.lineTo({px, Y + yi + Hc});
                level = Y + yi + Hc;
            }
        }
    }

    // 3. Pacemaker marks.
    if (showPacemakerMarks) {
        canvas.setPen({kGrey, std::max(1, truncated(W * 0.5 / mmWidth)), PenStyle::Solid});
        for (double t : d.pacemakerPulses) {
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
        if (d.timeOrigin > 0)
            canvas.textOut({X + 5, Y + H - 2 * label.height() - 5},
                           displayformat::shortDateText(d.timeOrigin + d.startTime / 86400));
        const double o = startSecond();
        for (std::int64_t s : labelSeconds(o, o + d.duration, step)) {
            const int x = truncated(static_cast<double>(W) / k * (s - o) / d.duration) - label.width() / 2;
            if (x < -20) continue;
            canvas.textOut({X + x, Y + H - label.height() - 5}, clockText(s));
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
        canvas.setFont(font);
        const QSize note = canvas.textExtent(saturationNote);
        canvas.textOut({X + W - note.width() - 10, Y + H - 2 * note.height()}, saturationNote);
    }
}
