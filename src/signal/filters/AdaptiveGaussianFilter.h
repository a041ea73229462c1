#pragma once
// Off-line adaptive Gaussian smoothing of a stored ECG: each sample is
// smoothed with a Gaussian-like kernel that is wide where the lead is flat and
// noisy, narrow where it bends sharply (the QRS) and absent where the lead is
// too weak or the noise out of proportion (TAdaptiveGaussianSmoother).
//
// The chain builds, over the signal S to smooth: the reference
// R = TGeneratedSignal(S, TSquareFitFilter), this filter over R and the beats
// of S, and the output TGeneratedSignal(S, this filter). For each block of S:
//  - a lead whose reference power is below 433 is copied;
//  - otherwise, from q = rate / 4 samples before the block on (a warm-up that
//    gives no output), the noise estimate of sample k is
//      v = Σ over the L + 1 samples centred on k of (S − R)², / (L − 1),
//    L = rate / 10, divided by 36 inside a QRS region (markQrsSamples); it
//    passes the variance low-pass of the rate (TVarianceLowPass, fresh for
//    every block) and s = max(output, 1) smooths the sample.
// Samples outside the three blocks of S and of R read as 0.
//
// Reference power of each lead: the beats of the first 10 s of the list are
// averaged over R (a TBeatAverager with a maximal age of 10 s) and
// AdaptiveGaussian::referencePower is taken on the average; with no beat
// admitted every lead is copied unchanged. The powers are fixed at
// construction.
//
// The beat list belongs to S: sample positions and beat times convert with
// its signal's rate. Only filterWindow and filterPart filter; filterBlocks does nothing.
// The reference signal and the beat list must outlive the filter.

#include <array>
#include <vector>

#include "signal/core/Signal.h"
#include "signal/filters/AdaptiveGaussianSmoother.h"
#include "signal/filters/Filter.h"

class TBeat;
class TBeatList;

template <typename In, typename Out>
class TAdaptiveGaussianFilter : public TFilter<In, Out> {
public:
    // Throws Exception "TAdaptiveGaussianFilter : unsupported input signal
    // sampling rate (should be 250 or 1000 hz)" when the reference's rate is
    // another. beats is not null (asserted).
    TAdaptiveGaussianFilter(TSignal* reference, TBeatList* beats);

    // rateHz when it is 250 or 1000; throws the constructor's text otherwise.
    static int checkRate(int rateHz);

    void filterBlocks(const In*, Out*, const In*, const In*, int) override {}
    void filterWindow(const TFilterWindow<In>& window, Out* out) override;
    // The noise estimate runs from the warm-up before the block whatever
    // from is, so a part reads the block from its start; only the outputs of
    // the part are smoothed.
    void filterPart(const TFilterWindow<In>& window, int from, int to, Out* out) override;
    // A copied lead reads its outputs' own offsets; any other the warm-up
    // before the block up to the variance and smoothing reach past to.
    TFilterSpan inputSpan(int channel, int from, int to, int count) const override;

    // marks[i] for i in [0, count): 1 when sample first + i lies in the QRS
    // region of the lead in a valid beat, else 0. Beats are taken from the
    // first one after (first's time − 1 s) on, while they start before
    // first + count.
    void markQrsSamples(int lead, int first, int count, int* marks) const;
    // The QRS-region test at the beat list's rate (AdaptiveGaussian::isInQrs).
    bool isInQrs(const TBeat& beat, int sample, int lead) const;

    int getRate() const { return rateHz_; }
    int getVarianceWindow() const { return varianceWindow_; }
    double getReferencePower(int lead) const { return referencePower_[static_cast<std::size_t>(lead)]; }

private:
    void measureReferencePowers();
    // The first beat after t, as TBeatList::findNextBeat finds it.
    bool findNextBeat(double t, TBeat& beat) const;

    TBeatList* beats_;
    int rateHz_;
    int varianceWindow_;
    std::array<double, TSignal::kMaxChannels> referencePower_{};
    TSignal* reference_;
    TAdaptiveGaussianSmoother smoother_;
    // The index of the beat findNextBeat found last.
    mutable int lastFound_ = 0;
    // Scratch of the last block: S and R from the first offset read, the
    // squared differences S − R there, the QRS marks, the low-passed noise
    // estimates of the outputs.
    std::vector<double> samples_;
    std::vector<double> references_;
    std::vector<long long> squares_;
    std::vector<int> marks_;
    std::vector<double> noise_;
};

extern template class TAdaptiveGaussianFilter<short, short>;
