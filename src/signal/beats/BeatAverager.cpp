#include "signal/beats/BeatAverager.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>

#include "signal/core/ExtendedPrecision.h"
#include "signal/core/Signal.h"

namespace {

constexpr double kWindowSec = 3.8;
constexpr double kSegmentSec = 0.8;
constexpr double kPreFiducialSec = 1.8;
constexpr double kFiducialInSegmentSec = 0.3;
constexpr double kSegmentStartSec = 1.5;

constexpr double kMinRrSec = 0.2;
constexpr double kMaxRrSec = 2.0;
constexpr double kMinRrRatio = 0.85;
constexpr double kMaxRrRatio = 1.2;

bool hasUprightR(const TBeat& beat, int lead)
{
    return beat.hasLeadValue(lead, TBeat::rWaveColumn) && beat.getLeadValue(lead, TBeat::qrsPolarityColumn) == 1;
}

// Mean of the window summed in four interleaved partial sums, so that the sum
// does not wait on one long chain of additions. It differs from the plain
// index-order mean by rounding only (far below 1e-12 relative for windows of
// converter counts).
double windowMean(const double* x, int n)
{
    double sums[4] = {0, 0, 0, 0};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        sums[0] += x[i];
        sums[1] += x[i + 1];
        sums[2] += x[i + 2];
        sums[3] += x[i + 3];
    }
    for (; i < n; ++i)
        sums[0] += x[i];
    return ((sums[0] + sums[1]) + (sums[2] + sums[3])) / n;
}

}  // namespace

TBeatAverager::TBeatAverager(TSignal* signal, TBeatList* beats, double maximalAgeSec)
    : maximalAgeSec_(maximalAgeSec),
      signal_(signal),
      beats_(beats),
      sampleRateHz_(signal->getSampleRate()),
      channelCount_(signal->getChannelCount()),
      windowLength_(ExtendedPrecision::truncatedProduct(kWindowSec, sampleRateHz_)),
      segmentLength_(ExtendedPrecision::truncatedProduct(kSegmentSec, sampleRateHz_)),
      preFiducialLength_(ExtendedPrecision::truncatedProduct(kPreFiducialSec, sampleRateHz_)),
      fiducialIndex_(ExtendedPrecision::truncatedProduct(kFiducialInSegmentSec, sampleRateHz_)),
      segmentStart_(ExtendedPrecision::truncatedProduct(kSegmentStartSec, sampleRateHz_))
{
    reset();
}

void TBeatAverager::reset()
{
    recentBeats_.clear();
    windowStarts_.clear();
    averagedBeatCount_ = 0;
    averages_.assign(static_cast<std::size_t>(channelCount_), VectorPropio(windowLength_));
}

bool TBeatAverager::addBeat(const TBeat& beat)
{
    recentBeats_.push_back(beat);
    // Without a positive maximal age the new beat ages out too: the loop must
    // stop at an empty list rather than read its missing oldest beat. The age
    // is taken with the extended precision of the system's arithmetic: a
    // double difference can round an age just under the maximal age up to it.
    while (!recentBeats_.empty() &&
           static_cast<long double>(beat.getTime()) - static_cast<long double>(recentBeats_.front().getTime()) >=
               maximalAgeSec_)
        recentBeats_.pop_front();
    return recompute();
}

VectorPropio TBeatAverager::getAverage(int lead) const
{
    assert(lead >= 0 && lead < channelCount_);
    return averages_[static_cast<std::size_t>(lead)];
}

VectorPropio TBeatAverager::getAverageSegment(int lead) const
{
    assert(lead >= 0 && lead < channelCount_);
    return VectorPropio(averages_[static_cast<std::size_t>(lead)].getData() + segmentStart_, segmentLength_);
}

VectorPropio TBeatAverager::extractBeat(const TBeat&, int lead, double t) const
{
    assert(lead >= 0 && lead < channelCount_);
    VectorPropio window(windowLength_);
    signal_->getSamples(lead, windowStart(t), windowLength_, window.getData());
    window.subtract(window.mean());
    return window;
}

int TBeatAverager::windowStart(double t) const
{
    return ExtendedPrecision::truncate((static_cast<long double>(t) - static_cast<long double>(kPreFiducialSec)) *
                                       sampleRateHz_);
}

bool TBeatAverager::recompute()
{
    for (VectorPropio& average : averages_)
        std::fill_n(average.getData(), windowLength_, 0.0);
    referenceLead_ = chooseReferenceLead();
    windowStarts_.clear();
    for (const TBeat& beat : recentBeats_)
        if (isAdmitted(beat))
            windowStarts_.push_back(windowStart(beat.getLeadValue(referenceLead_, TBeat::rWaveColumn)));
    averagedBeatCount_ = static_cast<int>(windowStarts_.size());
    if (averagedBeatCount_ == 0) return false;

    // The windows overlap (3.8 s long, beats less than 2 s apart), so each
    // lead is read once over the span of all of them, unless that span would
    // hold more than the windows themselves.
    const auto [first, last] = std::minmax_element(windowStarts_.begin(), windowStarts_.end());
    const long long spanLength = static_cast<long long>(*last) - *first + windowLength_;
    const bool readSpan = spanLength <= static_cast<long long>(averagedBeatCount_) * windowLength_ &&
                          spanLength <= std::numeric_limits<int>::max();
    const int spanStart = *first;
    scratch_.resize(static_cast<std::size_t>(readSpan ? spanLength : windowLength_));

    const double weight = 1.0 / averagedBeatCount_;
    // Lead by lead, so that each average stays in the cache while every beat
    // is added to it; each element still sums the beats in list order.
    for (int lead = 0; lead < channelCount_; ++lead) {
        double* const average = averages_[static_cast<std::size_t>(lead)].getData();
        if (readSpan) signal_->getSamples(lead, spanStart, static_cast<int>(spanLength), scratch_.data());
        for (int start : windowStarts_) {
            if (!readSpan) signal_->getSamples(lead, start, windowLength_, scratch_.data());
            addWindow(average, scratch_.data() + (readSpan ? start - spanStart : 0), weight);
        }
    }
    return true;
}

int TBeatAverager::chooseReferenceLead() const
{
    int best = 0;
    int bestCount = -1;
    for (int lead = 0; lead < channelCount_; ++lead) {
        int count = 0;
        for (const TBeat& beat : recentBeats_)
            if (hasUprightR(beat, lead)) ++count;
        if (count > bestCount) {
            best = lead;
            bestCount = count;
        }
    }
    return best;
}

bool TBeatAverager::isAdmitted(const TBeat& beat) const
{
    if (!hasUprightR(beat, referenceLead_)) return false;
    const double rr = beat.getBeatValue(TBeat::rrValue);
    const double meanRr = beat.getBeatValue(TBeat::meanRRValue);
    // The ratio is taken with the extended precision of the system's arithmetic.
    const long double ratio =
        rr > 0 && meanRr > 0 ? static_cast<long double>(rr) / static_cast<long double>(meanRr) : 0.0L;
    return rr > kMinRrSec && rr < kMaxRrSec && ratio > kMinRrRatio && ratio < kMaxRrRatio;
}

void TBeatAverager::addWindow(double* __restrict average, const double* __restrict window, double weight) const
{
    const double mean = windowMean(window, windowLength_);
    // average + weight × (window - mean), element by element as the add of
    // the scaled window does, without building the two intermediate vectors.
    int i = 0;
    for (; i + 4 <= windowLength_; i += 4) {
        average[i] += weight * (window[i] - mean);
        average[i + 1] += weight * (window[i + 1] - mean);
        average[i + 2] += weight * (window[i + 2] - mean);
        average[i + 3] += weight * (window[i + 3] - mean);
    }
    for (; i < windowLength_; ++i)
        average[i] += weight * (window[i] - mean);
}
