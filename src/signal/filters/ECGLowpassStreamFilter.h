#pragma once
// The low-pass of the averaging path: the live acquisition signal through a
// FIR low-pass (about 41 Hz at 1000 Hz) into a ring-buffered signal of 100 of
// the source's blocks, which the beat averager reads. Tables by the source's
// rate: ECGFilterStages::averagingLowPass. Output sample n is source sample n;
// built over a source longer than 5 s, filtering starts 5 s before its end.
// The source is not owned and must outlive the filter.

#include <memory>

#include "signal/core/BufferedSignal.h"
#include "signal/filters/ConvolutionStreamFilter.h"

class TECGLowpassStreamFilter {
public:
    // Throws Exception "TECGLowpassStreamFilter::TECGLowpassStreamFilter :
    // unsupported signal sampling rate (should be 250 or 1000)" for a rate
    // other than 250, 500, 800 and 1000 Hz.
    explicit TECGLowpassStreamFilter(TSignal* source);
    TECGLowpassStreamFilter(const TECGLowpassStreamFilter&) = delete;
    TECGLowpassStreamFilter& operator=(const TECGLowpassStreamFilter&) = delete;

    void process() { stage_->process(); }
    TSignal* getOutputSignal() const { return output_.get(); }
    const TConvolutionStreamFilter<short, short>& getStage() const { return *stage_; }

private:
    std::unique_ptr<TConvolutionStreamFilter<short, short>> stage_;
    std::unique_ptr<TBufferedSignal<short>> output_;
};
