#include "signal/beats/BeatAverager.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>

#include "signal/core/ExtendedPrecision.h"
#include "signal/core/Signal.h"

namespace {

constexpr double kMinRrSec = 0.2;
constexpr double kMaxRrSec = 2.0;
constexpr double kMinRrRatio = 0.85;
constexpr double kMaxRrRatio = 1.2;

bool hasUprightR(const TBeat& beat, int lead)
{
    return beat.hasLeadValue(lead, TBeat::rWaveColumn) && beat.getLeadValue(lead, TBeat::qrsPolarityColumn) == 1;
}

// f(i, lane) for i in [0, n): four at a time in lanes 0 to 3, so that the
// compiler pairs them in vector registers, the rest in lane 0. The loops over
// windows below stay out of line: inlined, they lose what __restrict tells
// the compiler, and with it the vector registers.
template <typename F>
void inFours(int n, F f)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        f(i, 0);
        f(i + 1, 1);
        f(i + 2, 2);
        f(i + 3, 3);
    }
    for (; i < n; ++i)
        f(i, 0);
}

// A window's mean, summed in four interleaved partial sums so that the sum
// does not wait on one long chain of additions. It differs from the plain
// index-order mean by rounding only (far below 1e-12 relative for windows of
// converter counts).
[[gnu::noinline]] double windowMean(const double* window, int n)
{
    double partial[4] = {0, 0, 0, 0};
    inFours(n, [window, &partial](int i, int lane) { partial[lane] += window[i]; });
    return ((partial[0] + partial[1]) + (partial[2] + partial[3])) / n;
}

// Adds the window to the sums (exact for whole-number samples) and returns
// its mean, in one pass.
[[gnu::noinline]] double addWindow(double* __restrict sums, const double* __restrict window, int n)
{
    double partial[4] = {0, 0, 0, 0};
    inFours(n, [sums, window, &partial](int i, int lane) {
        sums[i] += window[i];
        partial[lane] += window[i];
    });
    return ((partial[0] + partial[1]) + (partial[2] + partial[3])) / n;
}

[[gnu::noinline]] void subtractWindow(double* __restrict sums, const double* __restrict window, int n)
{
    inFours(n, [=](int i, int) { sums[i] -= window[i]; });
}

// average = (sums + window - offset) × factor; without a window, (sums - offset) × factor.
[[gnu::noinline]] void averageOf(double* __restrict average, const double* __restrict sums,
                                 const double* __restrict window, int n, double offset, double factor)
{
    if (window == nullptr)
        inFours(n, [=](int i, int) { average[i] = (sums[i] - offset) * factor; });
    else
        inFours(n, [=](int i, int) { average[i] = (sums[i] + window[i] - offset) * factor; });
}

[[gnu::noinline]] void addScaled(double* __restrict average, const double* __restrict window, int n, double factor)
{
    inFours(n, [=](int i, int) { average[i] += window[i] * factor; });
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
    settledSums_.assign(static_cast<std::size_t>(channelCount_),
                        std::vector<double>(static_cast<std::size_t>(windowLength_)));
    leavingSamples_.resize(static_cast<std::size_t>(windowLength_));
}

bool TBeatAverager::addBeat(const TBeat& beat)
{
    recentBeats_.emplace_back(beat);
    const bool sumsHold = dropAgedOutBeats(beat);
    const int referenceLead = chooseReferenceLead();
    if (sumsHold && referenceLead == referenceLead_) {
        // The new beat is the newest recent beat unless it aged out itself,
        // which takes every other beat with it.
        if (!recentBeats_.empty()) admit(recentBeats_.back());
    } else {
        referenceLead_ = referenceLead;
        unsettleAll();
    }
    markSettlingWindows();
    spanFreshWindows();

    windowStarts_.clear();
    for (const RecentBeat& recent : recentBeats_)
        if (recent.window != Window::refused) windowStarts_.push_back(recent.windowStart);
    averagedBeatCount_ = static_cast<int>(windowStarts_.size());
    for (int lead = 0; lead < channelCount_; ++lead)
        updateLead(lead);
    for (RecentBeat& recent : recentBeats_)
        if (recent.window == Window::settling) recent.window = Window::settled;
    return averagedBeatCount_ > 0;
}

bool TBeatAverager::isAgedOut(const RecentBeat& recent, const TBeat& newest) const
{
    // Without a positive maximal age the new beat ages out too. The age is
    // taken with the extended precision of the system's arithmetic: a double
    // difference can round an age just under the maximal age up to it.
    return static_cast<long double>(newest.getTime()) - static_cast<long double>(recent.beat.getTime()) >=
           maximalAgeSec_;
}

bool TBeatAverager::dropAgedOutBeats(const TBeat& newest)
{
    const auto first = recentBeats_.begin();
    auto last = first;
    while (last != recentBeats_.end() && isAgedOut(*last, newest))
        ++last;
    const auto isSettled = [](const RecentBeat& recent) { return recent.window == Window::settled; };
    const auto leaving = std::count_if(first, last, isSettled);
    const auto staying = std::count_if(last, recentBeats_.end(), isSettled);
    // Taking a window out costs as much as adding one, and needs its samples
    // still in the signal, which a ring may have lost after a long gap between
    // beats; when as many settled windows leave as stay, those that stay are
    // summed again instead.
    const bool subtract = leaving == 0 || leaving < staying;
    leavingStarts_.clear();
    if (subtract)
        for (auto recent = first; recent != last; ++recent)
            if (isSettled(*recent)) leavingStarts_.push_back(recent->windowStart);
    recentBeats_.erase(first, last);
    return subtract;
}

const VectorPropio& TBeatAverager::getAverage(int lead) const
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

void TBeatAverager::admit(RecentBeat& recent) const
{
    if (!isAdmitted(recent.beat)) {
        recent.window = Window::refused;
        return;
    }
    recent.window = Window::unsettled;
    recent.windowStart = windowStart(recent.beat.getLeadValue(referenceLead_, TBeat::rWaveColumn));
}

void TBeatAverager::unsettleAll()
{
    for (std::vector<double>& sums : settledSums_)
        std::fill(sums.begin(), sums.end(), 0.0);
    leavingStarts_.clear();
    for (RecentBeat& recent : recentBeats_)
        admit(recent);
}

void TBeatAverager::markSettlingWindows()
{
    const long long settledCount = signal_->getSettledSampleCount();
    for (RecentBeat& recent : recentBeats_) {
        if (recent.window == Window::unsettled &&
            static_cast<long long>(recent.windowStart) + windowLength_ <= settledCount) {
            recent.window = Window::settling;
            recent.leadMeans.resize(static_cast<std::size_t>(channelCount_));
        }
    }
}

void TBeatAverager::spanFreshWindows()
{
    long long first = std::numeric_limits<long long>::max();
    long long last = std::numeric_limits<long long>::min();
    long long count = 0;
    for (const RecentBeat& recent : recentBeats_) {
        if (!isFresh(recent)) continue;
        first = std::min<long long>(first, recent.windowStart);
        last = std::max<long long>(last, recent.windowStart);
        ++count;
    }
    const long long spanLength = count > 0 ? last - first + windowLength_ : 0;
    freshSpanned_ = count > 0 && spanLength <= count * windowLength_ && spanLength <= std::numeric_limits<int>::max();
    freshSpanStart_ = freshSpanned_ ? static_cast<int>(first) : 0;
    freshSamples_.resize(static_cast<std::size_t>(freshSpanned_ ? spanLength : windowLength_));
}

const double* TBeatAverager::freshWindow(int lead, const RecentBeat& recent)
{
    if (freshSpanned_) return freshSamples_.data() + (recent.windowStart - freshSpanStart_);
    signal_->getSamples(lead, recent.windowStart, windowLength_, freshSamples_.data());
    return freshSamples_.data();
}

void TBeatAverager::updateLead(int lead)
{
    const auto leadIndex = static_cast<std::size_t>(lead);
    double* const sums = settledSums_[leadIndex].data();
    for (int start : leavingStarts_) {
        signal_->getSamples(lead, start, windowLength_, leavingSamples_.data());
        subtractWindow(sums, leavingSamples_.data(), windowLength_);
    }
    double* const average = averages_[leadIndex].getData();
    if (averagedBeatCount_ == 0) {
        std::fill_n(average, windowLength_, 0.0);
        return;
    }

    // The sum of the windows less the sum of their means, over the count: the
    // samples summed exactly, the means in the order of the beats.
    if (freshSpanned_)
        signal_->getSamples(lead, freshSpanStart_, static_cast<int>(freshSamples_.size()), freshSamples_.data());
    double meanSum = 0;
    for (RecentBeat& recent : recentBeats_) {
        if (recent.window == Window::settled) meanSum += recent.leadMeans[leadIndex];
        if (recent.window == Window::unsettled) meanSum += windowMean(freshWindow(lead, recent), windowLength_);
        if (recent.window == Window::settling) {
            recent.leadMeans[leadIndex] = addWindow(sums, freshWindow(lead, recent), windowLength_);
            meanSum += recent.leadMeans[leadIndex];
        }
    }
    // The first unsettled window (the newest beat's, in the live chain) joins
    // the pass over the sums; any other is added after it.
    const double weight = 1.0 / averagedBeatCount_;
    bool first = true;
    for (const RecentBeat& recent : recentBeats_) {
        if (recent.window != Window::unsettled) continue;
        if (first)
            averageOf(average, sums, freshWindow(lead, recent), windowLength_, meanSum, weight);
        else
            addScaled(average, freshWindow(lead, recent), windowLength_, weight);
        first = false;
    }
    if (first) averageOf(average, sums, nullptr, windowLength_, meanSum, weight);
}

int TBeatAverager::chooseReferenceLead() const
{
    int best = 0;
    int bestCount = -1;
    for (int lead = 0; lead < channelCount_; ++lead) {
        int count = 0;
        for (const RecentBeat& recent : recentBeats_)
            if (hasUprightR(recent.beat, lead)) ++count;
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
