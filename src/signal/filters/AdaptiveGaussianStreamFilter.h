#pragma once
// On-line adaptive Gaussian smoothing of the live 500 Hz display signal: the
// smoothing of TAdaptiveGaussianFilter, with the QRS regions taken from the
// live beat list as the detector fills it and the reference power of each
// lead from the live beat averager.
//
// A sample can only be smoothed once the beats around it are known, so the
// output runs behind the input: to the end of the last valid beat, never
// closer than 4 s to the input's end, and only once the averager holds a
// beat; when no beat has come for more than 5 s, to 5 s behind the input with
// every sample counted as inside a QRS. Output sample n is input sample n.
//
// process:
//  1. First call: the input must be at 500 Hz; the mark signal (per channel
//     and input sample 1 inside a QRS region, 0 outside; a ring of 20 input
//     blocks) and one TChannelProcessor per channel are set up.
//  2. markNextBeat until it answers false.
//  3. lag = input duration − mark duration. Over 5 s, rows of 1 are marked up
//     to 5 s behind the input, the target is the mark signal's end and the
//     reference powers are to be taken again. Otherwise the target is
//     trunc(500 × min(end of the last valid beat, input duration − 4 s))
//     (nothing while the averager holds no beat, the last valid beat has not
//     ended inside the input, or the input is shorter than 4 s), the
//     reference powers being taken first when due.
//  4. The samples from the position to the target are smoothed by the
//     processors and appended, in chunks of at most 10000 samples per channel
//     (the output rows; less when the input's blocks are small) so that a long
//     backlog (a sustained rhythm the averager does not admit) goes through
//     the same processors with the same result. When the position has fallen
//     behind what the 20-block rings still hold, the samples that have left
//     them are output as the input reads them (0 once it no longer holds
//     them) and smoothing goes on from the oldest sample still held with
//     everything it needs.
//
// The beats are taken in time order: each markNextBeat finds the first beat
// after the time of the last beat marked, so it goes on finding new beats
// once the live list is full and drops its oldest beat at every new one.
//
// The input, the beat list, the averager and the output must outlive the
// filter. The input is expected to keep at least 20 of its blocks, like the
// rings here. Main thread only.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "signal/core/BufferedSignal.h"
#include "signal/filters/AdaptiveGaussianSmoother.h"
#include "signal/filters/ParabolaFit.h"
#include "signal/filters/StreamFilter.h"
#include "signal/filters/VarianceLowPass.h"

class TBeat;
class TBeatAverager;
class TBeatList;
class TChannel;

template <typename In, typename Out>
class TAdaptiveGaussianStreamFilter : public TStreamFilter {
public:
    static constexpr int kRowLength = 10000;
    static constexpr int kRateHz = 500;
    // Blocks of the mark signal's and the smoothed signals' rings.
    static constexpr int kRingBlocks = 20;

    // The state of one channel: its square-fit reference (the smoothed
    // signal, a ring of 20 input blocks), its reference power, its running
    // noise sum and its variance low-pass.
    class TChannelProcessor {
    public:
        TChannelProcessor() = default;
        TChannelProcessor(const TChannelProcessor&) = delete;
        TChannelProcessor& operator=(const TChannelProcessor&) = delete;

        // N = rate / 25 − 1 (19), L = rate / 10 (50), the smoother of the
        // input's rate (not owned; it outlives the processor); the smoothed
        // signal empty; reference power, running sum and histories zero.
        void init(TSignal* input, TBeatAverager* averager, TSignal* markSignal, int channel,
                  const TAdaptiveGaussianSmoother& smoother);
        // The reference power from the averager's current average
        // (AdaptiveGaussian::referencePower).
        void resetReference();
        // Appends the square-fit value of every input sample from the
        // smoothed signal's count up to end (exclusive).
        void extendSmoothed(int end);
        // out[i − from] for every input sample i in [from, to): the input
        // sample, smoothed when i >= L and the reference power is at least
        // 433. The noise estimate of a smoothed sample is the sum of
        // (input − smoothed)² over i − L/2 … i + L/2, / (L − 1), / 36 when the
        // mark is set; it advances the low-pass, whose histories carry over
        // from call to call.
        void processRange(int from, int to, short* out);
        // Leaves the samples before position behind: the smoothed signal
        // skips forward to what the samples from position on read.
        void skipTo(int position);

        double getReferencePower() const { return referencePower_; }
        TBufferedSignal<short>& getSmoothedSignal() { return *smoothed_; }
        // How far before a sample processRange reads the input.
        int getBackwardReach() const;

    private:
        // The exact noise sum of sample i from the scratch runs.
        long long noiseSum(int i);

        TSignal* input_ = nullptr;
        int channel_ = 0;
        TBeatAverager* averager_ = nullptr;
        TSignal* markSignal_ = nullptr;
        std::unique_ptr<TBufferedSignal<short>> smoothed_;
        std::optional<TParabolaFit> fit_;
        int varianceWindow_ = 0;
        double referencePower_ = 0.0;
        // The smoother of the input's rate, shared by every channel.
        const TAdaptiveGaussianSmoother* smoother_ = nullptr;
        // The running noise sum and the sample it belongs to (−1: none).
        long long noiseSum_ = 0;
        int noiseSample_ = -1;
        TVarianceLowPass lowPass_{kRateHz};
        // Scratch of one call: input, smoothed and marks from their first
        // positions read.
        std::vector<double> inputs_;
        std::vector<double> smoothedValues_;
        std::vector<double> marks_;
        std::vector<double> noise_;
        std::vector<double> fitInputs_;
        std::vector<short> fitValues_;
        int inputsFirst_ = 0;
        int smoothedFirst_ = 0;
    };

    // startTimeSec: the time on the beat list's signal of input sample 0.
    TAdaptiveGaussianStreamFilter(TBeatList* beats, double startTimeSec, TBeatAverager* averager);
    ~TAdaptiveGaussianStreamFilter() override;

    // Throws Exception "TAdaptiveGaussianStreamFilter : unsupported input
    // signal sampling rate (should be 500 hz)" on the first call when the
    // input's rate is another.
    void process() override;
    // Does nothing; returns the position.
    int processRange(int from, int to) override;

    // Marks the next valid beat after the last one marked (the first one
    // after the start time at first): rows of 0 up to its start, then its
    // samples by their leads' QRS regions (AdaptiveGaussian::isInQrs at
    // 500 Hz), from the mark signal's end on. False when there is none.
    bool markNextBeat();

    // Null before the first process.
    TBufferedSignal<short>* getMarkSignal() const { return markSignal_.get(); }
    TChannelProcessor* getProcessor(int channel) const { return processors_[static_cast<std::size_t>(channel)].get(); }
    int getLastBeat() const { return lastBeat_; }

private:
    void setUp();
    // The target of this call, or −1 when nothing is to be output.
    int findTarget();
    // Appends count rows to the mark signal, row i of channel c being
    // mark(i, c).
    template <typename Mark>
    void appendMarks(int count, Mark mark);
    // Samples per channel of one processRange call.
    int chunkLength() const;
    // Appends input samples [from, to) unchanged (0 where the input no longer
    // holds them).
    void copyInput(int from, int to);

    bool firstCall_ = true;
    TBeatList* beats_;
    TBeatAverager* averager_;
    double startTimeSec_;
    bool resetNeeded_ = false;
    std::array<std::unique_ptr<TChannelProcessor>, TSignal::kMaxChannels> processors_;
    std::unique_ptr<TBufferedSignal<short>> markSignal_;
    int lastBeat_ = -1;
    double lastBeatTimeSec_ = 0.0;
    std::vector<short> rows_;  // kMaxChannels rows of kRowLength
    std::array<const short*, TSignal::kMaxChannels> rowTable_{};
    std::vector<short> markRows_;
};

extern template class TAdaptiveGaussianStreamFilter<short, short>;
