/*
 * Collects a stretch of the selected leads into data_ and supplies the arithmetic and drawing
 * steps for it. startSignal takes the header values, beats and pulses at once and notes the leads
 * in reading_; each readPart then appends one lead's samples and flags, until reading_ is empty.
 * drawable compares the sizes of both arrays with the lead count, so a half-read strip does not
 * pass it. The methods that work on samples rely on that check having succeeded.
 */
#include "reports/views/StripView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/NumberFormat.h"
#include "platform/Saturate.h"
#include "reports/layer/ReportFormat.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "study/ValueArray.h"

namespace {

// Raw counts outside this range are a clipped stretch.
constexpr int kRawLow = -1916;
constexpr int kRawHigh = 1916;
// Bounds the list labelSeconds builds when the two ends lie very far apart.
constexpr int kMaxLabels = 100'000;
const QColor kSilver(0xC0, 0xC0, 0xC0);

}  // namespace

void StripView::setDuration(double seconds)
{
    // A NaN fails this comparison too and leaves the old duration; an infinite one passes and is
    // caught by drawable.
    if (seconds >= 0.1) data_.duration = seconds;
}

void StripView::clearData()
{
    // The start time and duration stay as they are, because startSignal calls this first and then
    // turns them into sample positions.
    data_.samples.clear();
    data_.saturated.clear();
    data_.beats.clear();
    data_.leadNames.clear();
    data_.channelCount = 0;
    data_.sampleCount = 0;
    data_.hasSaturation = false;
    reading_.reset();
}

void StripView::setSignal(TSignal* filtered, TSignal* raw, const TBeatList* beats,
                          const TBeatClassification* classification, const TValueArray* pacemakerPulses,
                          const std::vector<std::uint8_t>& leadMask)
{
    startSignal(filtered, raw, beats, classification, pacemakerPulses, leadMask);
    // The loop ends because readPart moves on by one lead per call and drops reading_ with the
    // last one.
    while (hasPartToRead())
        readPart();
}

void StripView::startSignal(TSignal* filtered, TSignal* raw, const TBeatList* beats,
                            const TBeatClassification* /*classification*/, const TValueArray* pacemakerPulses,
                            const std::vector<std::uint8_t>& leadMask)
{
    clearData();
    if (!filtered) return;
    std::vector<int> leads;
    const int channels = std::min<int>(filtered->getChannelCount(), StripData::kMaxChannels);
    // A mask shorter than the channel count leaves the remaining channels unselected.
    for (int i = 0; i < channels && i < static_cast<int>(leadMask.size()); ++i)
        if (leadMask[i] != 0) leads.push_back(i);
    const int n = std::max(0, filtered->timeToSample(data_.duration));
    const int first = filtered->timeToSample(data_.startTime);
    data_.channelCount = static_cast<int>(leads.size());
    data_.sampleCount = n;
    data_.sampleRate = filtered->getSampleRate();
    data_.bits = filtered->getBits();
    data_.minValue = filtered->getMinValue();
    data_.maxValue = filtered->getMaxValue();
    for (int lead : leads)
        data_.leadNames.push_back(
            std::string(filtered->getChannel(lead)->getName()).substr(0, StripData::kLeadNameLength));

    if (beats) {
        TBeat beat;
        // The walk starts at the beat found at the start time, or else at the next one. Beats that
        // are not valid are skipped without ending it, and a beat exactly at the end of the window
        // is left out.
        bool found = beats->findBeatAt(data_.startTime, beat) || beats->findNextBeat(data_.startTime, beat);
        while (found && beat.getTime() < data_.startTime + data_.duration) {
            if (beat.isValid()) data_.beats.push_back({beat.getLeadValue(0, 0), beat.getBeatValue(0)});
            found = beats->getNextBeat(beat.getId(), beat);
        }
    }

    data_.pacemakerPulses = pulsesUpTo(pacemakerPulses, data_.startTime, data_.startTime + data_.duration);
    // With no lead selected reading_ stays empty, which readPart needs: it indexes the lead list
    // without checking its size.
    if (!leads.empty()) reading_ = LeadReading{filtered, raw, std::move(leads), 0, first};
}

void StripView::readPart()
{
    if (!reading_) return;
    const int lead = reading_->leads[reading_->next++];
    TSignal* filtered = reading_->filtered;
    TSignal* raw = reading_->raw;
    const int first = reading_->first;
    const int n = data_.sampleCount;
    // The reset destroys the lead list and the pointers beside it, so what this call needs has
    // been copied out above.
    if (reading_->next == reading_->leads.size()) reading_.reset();
    std::vector<double> buffer(n);
    filtered->getChannel(lead)->getSamples(first, n, buffer.data());
    std::vector<std::int16_t>& samples = data_.samples.emplace_back(n);
    for (int j = 0; j < n; ++j)
        samples[j] = saturatingCast<std::int16_t>(buffer[j]);
    // The flags are appended before the early return, so that samples and saturated grow together;
    // drawable needs one entry per lead in both.
    std::vector<std::uint8_t>& flags = data_.saturated.emplace_back(n, 0);
    if (filtered->getBits() <= 11 || !raw || lead >= raw->getChannelCount()) return;
    // A clipped stretch is marked also when it runs to the end of the strip: the trace is clipped there too.
    const std::int64_t end = static_cast<std::int64_t>(first) + n;
    int from = first, runStart = 0, runEnd = 0;
    while (from < end && raw->getChannel(lead)->findOutOfRange(from, saturatingCast<int>(end), kRawLow, kRawHigh,
                                                               &runStart, &runEnd)) {
        data_.hasSaturation = true;
        // Run positions count from the start of the signal, flags from the start of the strip:
        // with first = 1000, a run from 1010 to 1015 sets flags 10 to 14, and the search goes on
        // at 1016.
        for (std::int64_t j = runStart; j < std::min<std::int64_t>(runEnd, end); ++j)
            flags[j - first] = 1;
        if (runEnd >= end) break;
        from = runEnd + 1;
    }
}

bool StripView::drawable() const
{
    return data_.channelCount > 0 && data_.sampleCount > 0 && std::isfinite(data_.duration) && data_.duration >= 0.1 &&
           static_cast<int>(data_.samples.size()) == data_.channelCount &&
           static_cast<int>(data_.saturated.size()) == data_.channelCount;
}

int StripView::mean(int lead) const
{
    std::int64_t sum = 0;
    for (std::int16_t sample : data_.samples[lead])
        sum += sample;
    // The sample count must not be 0 here. The division truncates toward zero, so a sum of -7 over
    // 2 samples gives -3.
    return static_cast<int>(sum / data_.sampleCount);
}

int StripView::gain() const
{
    // The factor 256 keeps eight fractional bits in an integer; offset takes them out again with
    // its shift by 8.
    return truncated((data_.maxValue - data_.minValue) * 256 / data_.amplitudeScale);
}

int StripView::offset(int sample, int mean, int a, int g, int divisor) const
{
    const int bits = std::clamp(data_.bits, 0, 62);
    // With g = 2560 and a sample 100 above the mean, scaled is 1000; a = 200, 12 bits and a
    // divisor of 1 then give 200000 >> 12 = 48. The shifts round negative values down, while the
    // division truncates toward zero.
    const std::int64_t scaled = (static_cast<std::int64_t>(g) * (sample - mean)) >> 8;
    return std::clamp(saturatingCast<int>(((a * scaled) >> bits) / divisor), -kFar, kFar);
}

int StripView::labelStep(double f)
{
    // Picks the smallest step not below f, so 7 gives 10; above 30 it is 60 however large f is.
    if (f <= 1) return 1;
    if (f <= 5) return 5;
    if (f <= 10) return 10;
    if (f <= 30) return 30;
    return 60;
}

double StripView::startSecond() const
{
    // The fraction of the date-time is the time of day: 0.5 gives 43200, and a start time of 30
    // makes it 43230. The sum may pass 86400; clockText wraps the hours.
    return (data_.timeOrigin - std::trunc(data_.timeOrigin)) * 86400 + data_.startTime;
}

QString StripView::clockText(std::int64_t s)
{
    return QString::fromStdString(numberformat::formatPrintf(".", "%2.2i:%2.2i:%2.2i", static_cast<int>(s / 3600 % 24),
                                                             static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)));
}

std::vector<std::int64_t> StripView::labelSeconds(double o, double last, int step)
{
    std::vector<std::int64_t> seconds;
    if (!std::isfinite(o) || !std::isfinite(last)) return seconds;
    const std::int64_t from = saturatingCast<std::int64_t>(std::floor(o));
    const std::int64_t to = saturatingCast<std::int64_t>(std::floor(last));
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // Division truncates toward zero: the multiple below `from` moves up a step, unless none is left above it.
    std::int64_t s = from / step * step;
    if (s < from) {
        if (s > largest - step) return seconds;
        s += step;
    }
    for (; s <= to && seconds.size() < kMaxLabels; s += step) {
        seconds.push_back(s);
        // Tested before the loop adds the step, because signed overflow is undefined.
        if (s > largest - step) break;
    }
    return seconds;
}

double StripView::drawTrace(Canvas& canvas, int lead, int first, double limit, double x, double v, int baseline,
                            const std::function<int(int)>& offsetOf, const CanvasPen& black) const
{
    const CanvasPen silver{kSilver, black.width, PenStyle::Solid};
    const int n = data_.sampleCount;
    const std::vector<std::int16_t>& s = data_.samples[lead];
    // The line runs one step past its last sample, so j can equal n; a count of 0 stands in there
    // instead of a read beyond the array. The limit itself must not exceed n, as the flags are
    // read unchecked.
    const auto yAt = [&](int j) { return baseline - offsetOf(j < n ? s[j] : 0); };
    canvas.setPen(black);
    canvas.moveTo({X + truncated(x), yAt(first)});
    for (int j = first; j < limit;) {
        // The flag of the sample where a segment starts decides its colour.
        canvas.setPen(data_.saturated[lead][j] ? silver : black);
        ++j;
        x += v;
        canvas.lineTo({X + truncated(x), yAt(j)});
    }
    canvas.setPen(black);
    return x;
}

void StripView::drawCalibrationPulse(Canvas& canvas, double x, double v, double wc, int baseline, int hc) const
{
    int level = baseline + hc;
    // For wc = 40 and v = 1 the pulse takes 40 steps, rising at step 10 and falling at step 30.
    // Larger y is lower on the canvas, so baseline + hc is the low level.
    const int rise = truncated(0.25 * wc / v), fall = truncated(0.75 * wc / v);
    for (int q = 0; q < wc / v; ++q) {
        x += v;
        const int px = X + truncated(x);
        canvas.setPixel({px, level}, Qt::black);
        if (q == rise) {
            canvas.moveTo({px, level});
            canvas.lineTo({px, baseline - hc});
            level = baseline - hc;
        }
        if (q == fall) {
            canvas.moveTo({px, level});
            canvas.lineTo({px, baseline + hc});
            level = baseline + hc;
        }
    }
}

QString StripView::heartRateText() const
{
    double sum = 0;
    for (const StripBeat& beat : data_.beats)
        sum += beat.rr;
    // Written as a negation so that NaN is refused as well as zero. Five beats with RR intervals
    // of 0.8 s sum to 4, which gives 5 * 60 / 4 = 75.
    if (!(sum > 0) || !std::isfinite(sum)) return {};
    return ReportFormat().number(data_.beatCount() * 60 / sum, "0 'bpm'");
}
