/*
 * Smooths a growing 500 Hz signal with the adaptive Gaussian kernel, staying seconds behind the
 * input so that beats are known before the samples around them go out. Each process call turns new
 * beats into QRS marks, works out how far the output may advance, and has one processor per
 * channel fit, estimate noise and smooth up to there. The processors share the input, the averager
 * and the mark ring, and carry a running noise sum and low-pass state, so ranges must reach them
 * in ascending order. Samples too old for the rings and channels of low reference power pass
 * unsmoothed.
 */
#include "signal/filters/AdaptiveGaussianStreamFilter.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "platform/Exception.h"
#include "platform/Saturate.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatList.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/filters/AdaptiveGaussian.h"
#include "signal/filters/FilterKernel.h"

namespace {

// Once the marks trail the input by more than this, findTarget stops waiting for beats and fills
// them in itself.
constexpr double kMaxMarkLagSec = 5.0;
// At 500 Hz this leaves 2000 samples ahead of the last output, far more than the fit, the noise
// window and the kernel read forward.
constexpr double kMinOutputLagSec = 4.0;
// Samples per channel of one append of computed values.
constexpr int kRun = 4096;

}  // namespace

// ---- TChannelProcessor ------------------------------------------------------

template <typename In, typename Out>
void TAdaptiveGaussianStreamFilter<In, Out>::TChannelProcessor::init(TSignal* input, TBeatAverager* averager,
                                                                     TSignal* markSignal, int channel,
                                                                     const TAdaptiveGaussianSmoother& smoother)
{
    input_ = input;
    channel_ = channel;
    averager_ = averager;
    markSignal_ = markSignal;
    const int rateHz = input->getSampleRate();
    const int block = input->getBlockSize();
    smoothed_ = std::make_unique<TBufferedSignal<short>>(block, kRingBlocks * block, 1, rateHz);
    fit_.emplace(rateHz / 25 - 1);
    varianceWindow_ = rateHz / 10;
    smoother_ = &smoother;
    // Zero lies below the smoothing threshold, so the channel is copied until resetReference has
    // measured a power.
    referencePower_ = 0.0;
    noiseSum_ = 0;
    // noiseSum is first called at sample 50, one variance window in, so −1 cannot pass for its
    // predecessor and the first window is added up in full.
    noiseSample_ = -1;
    lowPass_.reset();
}

// The power is a snapshot: it stays as measured here until the next call, whatever beats the
// averager takes in meanwhile.
template <typename In, typename Out>
void TAdaptiveGaussianStreamFilter<In, Out>::TChannelProcessor::resetReference()
{
    referencePower_ = AdaptiveGaussian::referencePower(*averager_, channel_);
}

template <typename In, typename Out>
int TAdaptiveGaussianStreamFilter<In, Out>::TChannelProcessor::getBackwardReach() const
{
    // The noise sum reads the smoothed signal from L/2 + 1 before the sample,
    // whose fit reads the input N/2 further back; the kernel reads m back.
    return std::max(varianceWindow_ / 2 + 1 + fit_->getHalf(), smoother_->getMaxHalfWidth());
}

// Continues from the ring's present end up to end (exclusive), so a range already fitted costs
// nothing and no sample is fitted twice.
template <typename In, typename Out>
void TAdaptiveGaussianStreamFilter<In, Out>::TChannelProcessor::extendSmoothed(int end)
{
    const int length = fit_->getLength();
    fitInputs_.resize(static_cast<std::size_t>(kRun + length - 1));
    fitValues_.resize(static_cast<std::size_t>(kRun));
    const short* table[] = {fitValues_.data()};
    for (int s = smoothed_->getSampleCount(); s < end;) {
        const int run = std::min(end - s, kRun);
        // The fit slides along the run in exact integer sums instead of
        // summing N samples anew for every one.
        FilterKernel::readSamples(*input_, channel_, s - fit_->getHalf(), run + length - 1, fitInputs_.data());
        fit_->centres(fitInputs_.data(), run, fitValues_.data());
        smoothed_->appendChannelData(table, run);
        s += run;
    }
}

// Moves the fitted signal's end forward, never back, to the first sample the noise sum at position
// needs: 974 for position 1000. The samples jumped over are not fitted. The jump also breaks the
// sequence noiseSum slides along, so its next call adds a whole window, while the low-pass keeps
// its state.
template <typename In, typename Out>
void TAdaptiveGaussianStreamFilter<In, Out>::TChannelProcessor::skipTo(int position)
{
    const int firstRead = position - varianceWindow_ / 2 - 1;
    if (smoothed_->getSampleCount() < firstRead) smoothed_->setSampleCount(firstRead);
}

// Sum of squared differences between input and fit over the 51 samples from i − 25 to i + 25. When
// the previous call was for i − 1, only the sample entering (i + 25) and the one leaving (i − 26)
// are touched. processRange must have loaded both buffers around i first.
template <typename In, typename Out>
long long TAdaptiveGaussianStreamFilter<In, Out>::TChannelProcessor::noiseSum(int i)
{
    const auto term = [this](int s) {
        // Whole-number arithmetic makes the leaving term cancel exactly what was once added, so
        // the sliding sum never drifts. Two 16-bit values can differ by 65535, whose square no
        // longer fits 32 signed bits.
        const auto difference = static_cast<long long>(inputs_[static_cast<std::size_t>(s - inputsFirst_)]) -
                                static_cast<long long>(smoothedValues_[static_cast<std::size_t>(s - smoothedFirst_)]);
        return difference * difference;
    };
    const int half = varianceWindow_ / 2;
    if (noiseSample_ == i - 1) {
        noiseSum_ += term(i - half + varianceWindow_) - term(i - half - 1);
    } else {
        noiseSum_ = 0;
        for (int s = i - half; s <= i - half + varianceWindow_; ++s)
            noiseSum_ += term(s);
    }
    noiseSample_ = i;
    return noiseSum_;
}

// Writes the outputs of samples from to to − 1 into out. The noise sum and the low-pass continue
// from the previous range, so a range must not be repeated or taken out of order.
template <typename In, typename Out>
void TAdaptiveGaussianStreamFilter<In, Out>::TChannelProcessor::processRange(int from, int to, short* out)
{
    const int length = varianceWindow_;
    const int half = length / 2;
    // Done even when the channel is only copied below: the fitted signal then has no gap if a
    // later reference power switches smoothing on.
    extendSmoothed(to + half);
    if (from >= to) return;
    const int count = to - from;
    // One input buffer serves both readers: the noise sum goes back half + 1 samples, the kernel
    // up to the largest half-width on either side.
    const int reach = std::max(half + 1, smoother_->getMaxHalfWidth());
    inputsFirst_ = from - reach;
    inputs_.resize(static_cast<std::size_t>(count + 2 * reach));
    FilterKernel::readSamples(*input_, channel_, inputsFirst_, count + 2 * reach, inputs_.data());
    // For from = 1000 and to = 1100 this holds samples 974 to 1124: the term leaving the first
    // window through the last term of the window around 1099.
    smoothedFirst_ = from - half - 1;
    smoothedValues_.resize(static_cast<std::size_t>(count + 2 * half + 1));
    FilterKernel::readSamples(*smoothed_, 0, smoothedFirst_, count + 2 * half + 1, smoothedValues_.data());
    marks_.resize(static_cast<std::size_t>(count));
    FilterKernel::readSamples(*markSignal_, channel_, from, count, marks_.data());

    const double* x = inputs_.data() + (from - inputsFirst_);
    if (referencePower_ < AdaptiveGaussian::kMinReferencePower) {
        for (int k = 0; k < count; ++k)
            out[k] = saturatingCast<short>(x[k]);
        return;
    }
    // The noise estimates first, as the low-pass steps through them; a noise
    // of 0 keeps its sample as it is. The run is then smoothed many samples
    // at a time.
    noise_.resize(static_cast<std::size_t>(count));
    for (int i = from; i < to; ++i) {
        double& s = noise_[static_cast<std::size_t>(i - from)];
        s = 0.0;
        // The first 50 samples of the signal have no full history; their noise stays 0 and the
        // low-pass is not stepped for them.
        if (i < length) continue;
        double v = static_cast<double>(noiseSum(i)) / (length - 1);
        // A smaller noise estimate inside the QRS gives a narrower kernel, which spares the steep
        // waves.
        if (marks_[static_cast<std::size_t>(i - from)] != 0)
            v = v / (AdaptiveGaussian::kQrsFactor * AdaptiveGaussian::kQrsFactor);
        s = lowPass_.step(v);
    }
    smoother_->smoothRun(x, noise_.data(), count, referencePower_, out);
}

// ---- TAdaptiveGaussianStreamFilter -------------------------------------------

template <typename In, typename Out>
TAdaptiveGaussianStreamFilter<In, Out>::TAdaptiveGaussianStreamFilter(TBeatList* beats, double startTimeSec,
                                                                      TBeatAverager* averager)
    : beats_(beats),
      averager_(averager),
      startTimeSec_(startTimeSec),
      rows_(static_cast<std::size_t>(TSignal::kMaxChannels) * kRowLength)
{
    // The row pointers are set once and reused for every append, so rows_ must not be resized
    // afterwards.
    for (std::size_t c = 0; c < rowTable_.size(); ++c)
        rowTable_[c] = rows_.data() + c * kRowLength;
}

template <typename In, typename Out>
TAdaptiveGaussianStreamFilter<In, Out>::~TAdaptiveGaussianStreamFilter() = default;

// Computes nothing for the range asked for; it only reports how far process has taken the output.
template <typename In, typename Out>
int TAdaptiveGaussianStreamFilter<In, Out>::processRange(int, int)
{
    return position_;
}

// Runs on the first process call, when the input is connected. The mark ring must exist before the
// processors, which keep a plain pointer to it.
template <typename In, typename Out>
void TAdaptiveGaussianStreamFilter<In, Out>::setUp()
{
    if (input_->getSampleRate() != kRateHz)
        throw Exception("TAdaptiveGaussianStreamFilter : unsupported input signal sampling rate (should be 500 hz)");
    const int block = input_->getBlockSize();
    markSignal_ = std::make_unique<TBufferedSignal<short>>(block, kRingBlocks * block, input_->getChannelCount(),
                                                           input_->getSampleRate());
    // Makes markNextBeat search from the start time rather than from a previous beat.
    lastBeat_ = -1;
    // One smoother's step-up table serves every channel and every filter: it
    // depends on the rate alone, and searching it out takes a few thousand
    // logarithms and powers.
    static const TAdaptiveGaussianSmoother smoother(kRateHz * 0.002);
    for (int c = 0; c < input_->getChannelCount(); ++c) {
        auto& processor = processors_[static_cast<std::size_t>(c)];
        processor = std::make_unique<TChannelProcessor>();
        processor->init(input_, averager_, markSignal_.get(), c, smoother);
    }
    resetNeeded_ = true;
    firstCall_ = false;
}

// Appends count marks per channel; mark(i, c) gets i counted from the ring's end at the time of
// the call. A zero or negative count appends nothing, which markNextBeat relies on.
template <typename In, typename Out>
template <typename Mark>
void TAdaptiveGaussianStreamFilter<In, Out>::appendMarks(int count, Mark mark)
{
    const int channels = input_->getChannelCount();
    markRows_.resize(static_cast<std::size_t>(channels) * kRun);
    // Filled only after the resize, which may move the rows.
    std::array<const short*, TSignal::kMaxChannels> table{};
    for (int c = 0; c < channels; ++c)
        table[static_cast<std::size_t>(c)] = markRows_.data() + static_cast<std::size_t>(c) * kRun;
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(count - first, kRun);
        for (int c = 0; c < channels; ++c) {
            short* row = markRows_.data() + static_cast<std::size_t>(c) * kRun;
            for (int i = 0; i < run; ++i)
                row[i] = mark(first + i, c) ? 1 : 0;
        }
        markSignal_->appendChannelData(table.data(), run);
    }
}

// Extends the marks to the end of the next valid beat: 0 up to its start, then the QRS test of
// each channel. Returns false when no such beat is there yet.
template <typename In, typename Out>
bool TAdaptiveGaussianStreamFilter<In, Out>::markNextBeat()
{
    TBeat beat;
    const double after = lastBeat_ < 0 ? startTimeSec_ : lastBeatTimeSec_;
    if (!beats_->findNextBeat(after, beat) || !AdaptiveGaussian::skipInvalid(*beats_, beat)) return false;
    const int id = beat.getId();
    const double timeSec = beat.getTime();
    // Sample positions count from the signal's start, while the search goes by the list's own
    // times; hence timeSec is saved before the shift.
    beat.shiftTime(-startTimeSec_);
    const int marked = markSignal_->getSampleCount();
    // Marks already written stand. A beat from 2.5 s to 3 s covers samples 1250 to 1500: with 1300
    // marks present only 200 are added, with 1600 none.
    const int i0 = std::max(ExtendedPrecision::truncatedProduct(beat.getTime(), kRateHz), marked);
    const int i1 = ExtendedPrecision::truncatedProduct(beat.getTime() + beat.getDuration(), kRateHz);
    appendMarks(i0 - marked, [](int, int) { return false; });
    std::array<AdaptiveGaussian::QrsRegion, TSignal::kMaxChannels> regions;
    for (int c = 0; c < input_->getChannelCount(); ++c)
        regions[static_cast<std::size_t>(c)] = AdaptiveGaussian::qrsRegion(beat, c);
    appendMarks(i1 - i0, [&](int i, int c) { return regions[static_cast<std::size_t>(c)].holds(i0 + i, kRateHz); });
    lastBeat_ = id;
    lastBeatTimeSec_ = timeSec;
    return true;
}

// Returns the sample the output may advance to (exclusive), or −1 to wait. The pending beats must
// have been marked first, so that the marks reach the end of the last valid beat used here.
template <typename In, typename Out>
int TAdaptiveGaussianStreamFilter<In, Out>::findTarget()
{
    const double inputSec = input_->getDuration();
    const double lagSec = inputSec - markSignal_->getDuration();
    if (lagSec > kMaxMarkLagSec) {
        // With 12 s of input and 6 s of marks, 1 s is marked as QRS in every channel, which
        // smooths cautiously where no beat is known, and the target becomes 7 s. The reference is
        // measured anew once beats resume.
        appendMarks(input_->timeToSample(lagSec - kMaxMarkLagSec), [](int, int) { return true; });
        resetNeeded_ = true;
        return markSignal_->getSampleCount();
    }
    if (averager_->getAveragedBeatCount() == 0) return -1;
    TBeat beat;
    if (!beats_->getLastBeat(beat)) return -1;
    while (!beat.isValid())
        if (!beats_->getPreviousBeat(beat.getId(), beat)) return -1;
    beat.shiftTime(-startTimeSec_);
    if (beat.getTime() < 0) return -1;
    const double beatEndSec = beat.getTime() + beat.getDuration();
    // The last valid beat must lie wholly inside the input before it can release any output.
    if (inputSec < beatEndSec) return -1;
    if (resetNeeded_) {
        for (int c = 0; c < input_->getChannelCount(); ++c)
            processors_[static_cast<std::size_t>(c)]->resetReference();
        resetNeeded_ = false;
    }
    if (inputSec < kMinOutputLagSec) return -1;
    // A beat ending at 9.5 s with 12 s of input gives min(9.5, 8) = 8 s, sample 4000.
    return ExtendedPrecision::truncatedProduct(std::min(beatEndSec, inputSec - kMinOutputLagSec), kRateHz);
}

// Half a ring at most, so that a chunk and the samples read around it fit the rings together.
template <typename In, typename Out>
int TAdaptiveGaussianStreamFilter<In, Out>::chunkLength() const
{
    return std::min(kRowLength, kRingBlocks * input_->getBlockSize() / 2);
}

template <typename In, typename Out>
void TAdaptiveGaussianStreamFilter<In, Out>::copyInput(int from, int to)
{
    const int channels = input_->getChannelCount();
    std::vector<double> values(static_cast<std::size_t>(kRowLength));
    for (int done = from; done < to; done += kRowLength) {
        const int count = std::min(to - done, kRowLength);
        for (int c = 0; c < channels; ++c) {
            FilterKernel::readSamples(*input_, c, done, count, values.data());
            short* row = rows_.data() + static_cast<std::size_t>(c) * kRowLength;
            for (int i = 0; i < count; ++i)
                row[i] = saturatingCast<short>(values[static_cast<std::size_t>(i)]);
        }
        output_->appendChannelData(rowTable_.data(), count);
    }
}

template <typename In, typename Out>
void TAdaptiveGaussianStreamFilter<In, Out>::process()
{
    assertConnected();
    if (firstCall_) setUp();
    while (markNextBeat()) {
    }
    const int target = findTarget();
    if (position_ >= target) return;
    const int channels = input_->getChannelCount();
    // Samples whose marks or reference have left the rings go out as the
    // input reads them, like every sample not smoothed; smoothing goes on
    // from the oldest sample still held with all it reads.
    const int newest = std::max(input_->getSampleCount(), markSignal_->getSampleCount());
    // All channels share one rate and so one reach; the first processor answers for them.
    const int usable = newest - kRingBlocks * input_->getBlockSize() + processors_[0]->getBackwardReach();
    if (position_ < usable) {
        // Capped at the target, since even copied samples must not run ahead of it.
        const int resume = std::min(usable, target);
        copyInput(position_, resume);
        for (int c = 0; c < channels; ++c)
            processors_[static_cast<std::size_t>(c)]->skipTo(resume);
        position_ = resume;
    }
    while (position_ < target) {
        const int count = std::min(target - position_, chunkLength());
        for (int c = 0; c < channels; ++c)
            processors_[static_cast<std::size_t>(c)]->processRange(
                position_, position_ + count, rows_.data() + static_cast<std::size_t>(c) * kRowLength);
        output_->appendChannelData(rowTable_.data(), count);
        position_ += count;
    }
}

template class TAdaptiveGaussianStreamFilter<short, short>;
