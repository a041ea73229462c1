#include "signal/filters/AdaptiveGaussianFilter.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "platform/Exception.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatList.h"
#include "signal/filters/AdaptiveGaussian.h"
#include "signal/filters/VarianceLowPass.h"

namespace {

constexpr double kReferenceSpanSec = 10.0;
constexpr double kMarkLookBackSec = 1.0;
// How far findNextBeat walks from the beat it found last, either way.
constexpr int kBeatsWalked = 64;

}  // namespace

template <typename In, typename Out>
int TAdaptiveGaussianFilter<In, Out>::checkRate(int rateHz)
{
    if (rateHz != 250 && rateHz != 1000)
        throw Exception("TAdaptiveGaussianFilter : unsupported input signal sampling rate (should be 250 or 1000 hz)");
    return rateHz;
}

template <typename In, typename Out>
TAdaptiveGaussianFilter<In, Out>::TAdaptiveGaussianFilter(TSignal* reference, TBeatList* beats)
    : beats_(beats),
      rateHz_(checkRate(reference->getSampleRate())),
      varianceWindow_(rateHz_ / 10),
      reference_(reference),
      smoother_(rateHz_ * 0.002)
{
    assert(beats != nullptr);
    measureReferencePowers();
}

template <typename In, typename Out>
void TAdaptiveGaussianFilter<In, Out>::measureReferencePowers()
{
    TBeatAverager averager(reference_, beats_, kReferenceSpanSec);
    TBeat beat;
    for (bool more = beats_->getFirstBeat(beat); more && beat.getTime() <= kReferenceSpanSec;
         more = beats_->getNextBeat(beat.getId(), beat))
        if (beat.isValid()) averager.addBeat(beat);
    for (int lead = 0; lead < reference_->getChannelCount(); ++lead)
        referencePower_[static_cast<std::size_t>(lead)] = AdaptiveGaussian::referencePower(averager, lead);
}

template <typename In, typename Out>
bool TAdaptiveGaussianFilter<In, Out>::isInQrs(const TBeat& beat, int sample, int lead) const
{
    return AdaptiveGaussian::isInQrs(beat, sample, lead, beats_->getSignal()->getSampleRate());
}

template <typename In, typename Out>
bool TAdaptiveGaussianFilter<In, Out>::findNextBeat(double t, TBeat& beat) const
{
    // The leads of a block look for the same beat, the neighbouring blocks
    // for one a few beats away: walking from the beat found last reads the
    // beat file in order, in few reads, where the search reads it in
    // scattered single records. In a list in time order the beat reached is
    // the search's: the first one after t, once the one before it is not.
    const auto search = [&] {
        if (!beats_->findNextBeat(t, beat)) return false;
        lastFound_ = beat.getId();
        return true;
    };
    int index = lastFound_;
    TBeat before;
    for (int steps = 0; index > 0; ++steps, --index) {
        if (steps == kBeatsWalked || !beats_->getBeat(index - 1, before)) return search();
        if (before.getTime() <= t) break;
    }
    for (int steps = 0; steps < kBeatsWalked && beats_->getBeat(index, beat); ++steps, ++index)
        if (t < beat.getTime()) {
            lastFound_ = index;
            return true;
        }
    return search();
}

template <typename In, typename Out>
void TAdaptiveGaussianFilter<In, Out>::markQrsSamples(int lead, int first, int count, int* marks) const
{
    std::fill_n(marks, count, 0);
    TSignal* signal = beats_->getSignal();
    const double t0 = signal->sampleToTime(first);
    const double t1 = signal->sampleToTime(first + count);
    TBeat beat;
    if (!findNextBeat(t0 - kMarkLookBackSec, beat) || !AdaptiveGaussian::skipInvalid(*beats_, beat)) return;
    while (beat.getTime() < t1) {
        // On the axis that starts at first, as shiftTime(−t0) would put the
        // beat, without copying it and moving every lead's waves.
        const double start = beat.getTime() + -t0;
        const int i0 = std::max(0, signal->timeToSample(start));
        const int i1 = std::min(count, signal->timeToSample(start + beat.getDuration()));
        const AdaptiveGaussian::QrsRegion region = AdaptiveGaussian::qrsRegion(beat, lead, -t0);
        const int rateHz = signal->getSampleRate();
        for (int i = i0; i < i1; ++i)
            marks[i] = region.holds(i, rateHz) ? 1 : 0;
        if (!beats_->getNextBeat(beat.getId(), beat) || !AdaptiveGaussian::skipInvalid(*beats_, beat)) return;
    }
}

template <typename In, typename Out>
TFilterSpan TAdaptiveGaussianFilter<In, Out>::inputSpan(int channel, int from, int to, int) const
{
    if (referencePower_[static_cast<std::size_t>(channel)] < AdaptiveGaussian::kMinReferencePower) return {from, to};
    // The variance terms k − half … k − half + length for k >= −warmUp, and
    // the smoother's k − m … k + m for k < to.
    const int half = varianceWindow_ / 2;
    return {-rateHz_ / 4 - half, std::max(to - half + varianceWindow_, to + smoother_.getMaxHalfWidth())};
}

template <typename In, typename Out>
void TAdaptiveGaussianFilter<In, Out>::filterWindow(const TFilterWindow<In>& window, Out* out)
{
    filterPart(window, 0, window.getCount(), out);
}

template <typename In, typename Out>
void TAdaptiveGaussianFilter<In, Out>::filterPart(const TFilterWindow<In>& window, int from, int to, Out* out)
{
    const int n = window.getCount();
    const int channel = window.getChannel();
    const double power = referencePower_[static_cast<std::size_t>(channel)];
    if (power < AdaptiveGaussian::kMinReferencePower) {
        for (int k = from; k < to; ++k)
            out[k - from] = window.at(k);
        return;
    }
    const int warmUp = rateHz_ / 4;
    const int length = varianceWindow_;
    const int half = length / 2;
    // Marks up to the last output only: a beat that starts past them marks
    // none of them (its marks begin at its start), so they are those of the
    // whole block.
    marks_.resize(static_cast<std::size_t>(warmUp + to));
    markQrsSamples(channel, n * window.getBlock() - warmUp, warmUp + to, marks_.data());

    const TFilterSpan reach = inputSpan(channel, from, to, n);
    const int first = reach.first;
    const auto span = static_cast<std::size_t>(reach.end - first);
    samples_.resize(span);
    references_.resize(span);
    squares_.resize(span);
    window.read(first, static_cast<int>(span), samples_.data());
    {
        const TFilterWindow<In> references(reference_, channel, window.getBlock(), reach);
        references.read(first, static_cast<int>(span), references_.data());
    }
    for (std::size_t t = 0; t < span; ++t) {
        const auto difference = static_cast<long long>(samples_[t]) - static_cast<long long>(references_[t]);
        squares_[t] = difference * difference;
    }
    const auto term = [&](int k) { return squares_[static_cast<std::size_t>(k - first)]; };

    TVarianceLowPass lowPass(rateHz_);
    noise_.resize(static_cast<std::size_t>(to - from));
    long long sum = 0;  // exact: at most 101 squares of 17-bit differences
    for (int k = -warmUp - half; k <= -warmUp - half + length; ++k)
        sum += term(k);
    for (int k = -warmUp; k < to; ++k) {
        if (k > -warmUp) sum += term(k - half + length) - term(k - half - 1);
        double v = static_cast<double>(sum) / (length - 1);
        if (marks_[static_cast<std::size_t>(k + warmUp)] != 0)
            v = v / (AdaptiveGaussian::kQrsFactor * AdaptiveGaussian::kQrsFactor);
        const double s = lowPass.step(v);
        if (k >= from) noise_[static_cast<std::size_t>(k - from)] = s;
    }
    smoother_.smoothRun(samples_.data() + (from - first), noise_.data(), to - from, power, out);
}

template class TAdaptiveGaussianFilter<short, short>;
