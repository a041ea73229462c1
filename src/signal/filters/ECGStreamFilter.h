#pragma once
// The on-line display filter of the live 500 Hz display signal: up to three
// stream stages, each switched on or off, in the order mains notch, low-pass,
// baseline high-pass, each writing into a ring-buffered signal of its own (100
// of the source's blocks) that the next stage reads. process runs the stages
// in that order after every append to the source. Output sample n of every
// stage is its input sample n.
//
// Tables by the notch type, the low-pass type and the source's rate:
// ECGFilterStages, on-line column; "AdaptiveGaussian" is the adaptive Gaussian
// stream filter over the live beat list and averager (500 Hz only: it throws
// on its first process at any other rate). A notch type other than "50hz" and
// "60hz", or a rate the notch has no table for, adds no notch. A low-pass or
// baseline stage without a table is left out and traced, so the chain shows
// the ECG without that stage rather than a flat line.
//
// The chain is rebuilt over a new, empty display signal whenever the display
// filters change; a stage built over a longer source starts 5 s before its
// end. The source, the beat list and the averager are not owned and must
// outlive the chain.

#include <memory>
#include <string>

#include "signal/core/BufferedSignal.h"
#include "signal/filters/ConvolutionStreamFilter.h"
#include "signal/filters/StreamFilter.h"

class TBeatAverager;
class TBeatList;
class TSignal;

class TECGStreamFilter {
public:
    // Types "50hz" and "40hz", every stage off: the output is the source.
    TECGStreamFilter(TSignal* source, TBeatList* beats, TBeatAverager* averager);
    ~TECGStreamFilter();
    TECGStreamFilter(const TECGStreamFilter&) = delete;
    TECGStreamFilter& operator=(const TECGStreamFilter&) = delete;

    // The texts take effect at the next configure (null is the empty text).
    void setLineNotchOptions(const char* type);
    void setLowPassOptions(const char* type);

    // Rebuilds the chain with the stages switched on; each new stage starts
    // the display span before the source's end, a convolution stage catching
    // up from there at once, the adaptive stage at the next process. Throws
    // nothing itself.
    void configure(bool notch, bool lowPass, bool baseline);
    // Runs the stages that exist, in chain order.
    void process();

    // The last stage's output, or the source; a signal obtained before a
    // configure must not be used after it.
    TSignal* getOutputSignal() const { return output_; }
    // Deletes every stage; the output becomes the source.
    void clear();

    const std::string& getLineNotchType() const { return notchType_; }
    const std::string& getLowPassType() const { return lowPassType_; }
    // The stages' filters, null when the stage is absent.
    TConvolutionStreamFilter<short, short>* getNotchFilter() const { return notchFilter_.get(); }
    TStreamFilter* getLowPassFilter() const { return lowPassFilter_.get(); }
    TConvolutionStreamFilter<short, short>* getBaselineFilter() const { return baselineFilter_.get(); }

private:
    // Connects filter from the current output to a new output signal, which
    // becomes the current output; both start the display span before the
    // source's end.
    void addStage(TStreamFilter& filter, std::unique_ptr<TBufferedSignal<short>>& stageOutput);
    // addStage, then the stage filters what its input already holds.
    void addCatchingUpStage(TStreamFilter& filter, std::unique_ptr<TBufferedSignal<short>>& stageOutput);
    void addNotchStage(int rateHz);
    void addLowPassStage(int rateHz);
    void addBaselineStage(int rateHz);

    TSignal* source_;
    TBeatList* beats_;
    TBeatAverager* averager_;
    std::unique_ptr<TConvolutionStreamFilter<short, short>> notchFilter_;
    std::unique_ptr<TStreamFilter> lowPassFilter_;
    std::unique_ptr<TConvolutionStreamFilter<short, short>> baselineFilter_;
    std::unique_ptr<TBufferedSignal<short>> notchOutput_;
    std::unique_ptr<TBufferedSignal<short>> lowPassOutput_;
    std::unique_ptr<TBufferedSignal<short>> baselineOutput_;
    TSignal* output_;
    std::string notchType_ = "50hz";
    std::string lowPassType_ = "40hz";
    bool notchOn_ = false;
    bool lowPassOn_ = false;
    bool baselineOn_ = false;
    double displaySpanSec_ = 5.0;
};
