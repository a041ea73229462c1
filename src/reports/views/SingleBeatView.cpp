/*
 * Holds one beat's samples with the numbers that scale them, carries both through the drawing-data
 * text and draws them as a single line over the grid. setBeat, assignData and deserializeData fill
 * the same fields, and drawContent only reads them. serializeData and deserializeData must name
 * the values in the same order, since the reader takes them one after another.
 */
#include "reports/views/SingleBeatView.h"

#include <algorithm>
#include <cstdint>

#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"
#include "trace/Traza.h"

namespace {

// A beat of the averages is 0.8 s; anything near a minute at the highest rate is not one.
constexpr std::size_t kMaxSamples = 1'000'000;

}  // namespace

void TfrxSingleBeatView::setBeat(const double* samples, int count, int sampleRate, int bits, double minValue,
                                 double maxValue, double amplitudeScale)
{
    // A null pointer or a count of 0 or less gives an empty range, so the old samples go and no
    // pointer arithmetic is done on null.
    samples_.assign(samples, samples && count > 0 ? samples + count : samples);
    sampleRate_ = sampleRate;
    bits_ = bits;
    minValue_ = minValue;
    maxValue_ = maxValue;
    amplitudeScale_ = amplitudeScale;
}

std::unique_ptr<TfrxCustomGraphicView> TfrxSingleBeatView::create() const
{
    return std::make_unique<TfrxSingleBeatView>(nullptr);
}

void TfrxSingleBeatView::assignData(const TfrxCustomGraphicView& source)
{
    // The cast is unchecked: the source must really be a TfrxSingleBeatView.
    const auto& beat = static_cast<const TfrxSingleBeatView&>(source);
    samples_ = beat.samples_;
    sampleRate_ = beat.sampleRate_;
    bits_ = beat.bits_;
    minValue_ = beat.minValue_;
    maxValue_ = beat.maxValue_;
    amplitudeScale_ = beat.amplitudeScale_;
}

std::string TfrxSingleBeatView::serializeData() const
{
    DrawingDataWriter out;
    out.integer(static_cast<std::int64_t>(samples_.size()));
    for (double sample : samples_)
        out.real(sample);
    out.integer(sampleRate_);
    out.integer(bits_);
    out.real(minValue_);
    out.real(maxValue_);
    out.real(amplitudeScale_);
    return out.bytes();
}

void TfrxSingleBeatView::deserializeData()
{
    if (Persistidor.empty()) return;
    DrawingDataReader in(Persistidor);
    // Everything is read into locals and reaches the fields only after in.ok(), so a malformed
    // text gives the empty beat and not a mixture of old and new values.
    std::vector<double> samples(in.count(2, kMaxSamples));
    for (double& sample : samples)
        sample = in.real();
    const int sampleRate = in.integer();
    const int bits = in.integer();
    const double minValue = in.real();
    const double maxValue = in.real();
    const double amplitudeScale = in.real();
    if (!in.ok()) {
        Traza::instancia()->imprimir("TfrxSingleBeatView '" + name.toStdString() + "': datos de dibujo mal formados");
        setBeat(nullptr, 0, 0, 0, 0, 0, 1);
        return;
    }
    samples_ = std::move(samples);
    sampleRate_ = sampleRate;
    bits_ = bits;
    minValue_ = minValue;
    maxValue_ = maxValue;
    amplitudeScale_ = amplitudeScale;
}

void TfrxSingleBeatView::drawContent(Canvas& canvas)
{
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));
    const int n = static_cast<int>(samples_.size());
    // Without a rate the beat has no duration to lay out: the frame stays white.
    if (n == 0 || sampleRate_ <= 0 || W <= 0 || H <= 0) return;

    const double T = static_cast<double>(n) / sampleRate_;
    // S is the pixels that 0.2 s takes: 400 samples at 500 per second last 0.8 s, so a W of 400
    // gives 100. The dots, a fifth of that apart, are drawn only if at least 4 pixels separate
    // them.
    const double S = 0.2 * W / T;
    const int m = std::max(1, truncated(W * 0.1 / mmWidth));
    if (S >= 20) drawGridDots(canvas, S / 5, m);
    if (S >= 10) {
        canvas.setPen({Qt::black, m, PenStyle::Dot});
        drawGridLines(canvas, S);
    }

    const int A = truncated(2 * S);
    const double f = A * (maxValue_ - minValue_) / amplitudeScale_;
    // A shift by a negative count or by 64 and more is undefined, hence the clamp.
    const int bits = std::clamp(bits_, 0, 62);
    const auto point = [&](int i) {
        // With A = 200, a range of 10 and an amplitude scale of 1, f is 2000; a sample of 100 at
        // 12 bits gives 200000 >> 12 = 48 pixels above the middle.
        const std::int64_t scaled = static_cast<std::int64_t>(truncated(f * samples_[i])) >> bits;
        return QPoint(X + static_cast<int>(static_cast<std::int64_t>(W) * i / n), Y + H / 2 - static_cast<int>(scaled));
    };
    canvas.setPen({Qt::black, std::max(1, truncated(W * 0.2 / mmWidth)), PenStyle::Solid});
    canvas.moveTo(point(0));
    for (int i = 1; i < n; ++i)
        canvas.lineTo(point(i));
}
