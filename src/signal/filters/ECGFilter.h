#pragma once
// The off-line display filter of a stored recording: up to three stages, each
// switched on or off, always in the order mains notch, low-pass, baseline
// high-pass, each a generated signal (TGeneratedSignal) over the previous
// stage's output, so nothing is computed until the output is read and then
// only the blocks read. Every stage is centred (delay = length / 2), so the
// output stays aligned in time with the source.
//
// Tables by the notch type ("50hz", "60hz"), the low-pass type ("25hz",
// "40hz", "AdaptiveGaussian") and the source's rate: ECGFilterStages, off-line
// column. "AdaptiveGaussian" builds the square-fit reference over the stage's
// input and the adaptive Gaussian filter over it and the beats.
//
// A low-pass or baseline stage for which there is no table (a low-pass type
// the rate has no table for, a rate other than 250, 500, 800 and 1000 Hz) is
// left out and traced, so the chain shows the ECG without that stage rather
// than a flat line. A notch type other than "50hz" and "60hz" adds no notch.
//
// The source and the beat list are not owned and must outlive the chain.

#include <memory>
#include <string>

#include "signal/core/GeneratedSignal.h"
#include "signal/filters/ConvolutionFilter.h"
#include "signal/filters/SquareFitFilter.h"

class TBeatList;
class TSignal;

class TECGFilter {
public:
    // Types "50hz" and "40hz", display span 5.0 s, every stage off: the
    // output is the source.
    TECGFilter(TSignal* source, TBeatList* beats);
    ~TECGFilter();
    TECGFilter(const TECGFilter&) = delete;
    TECGFilter& operator=(const TECGFilter&) = delete;

    // The texts take effect at the next configure (null is the empty text).
    void setLineNotchOptions(const char* type);
    void setLowPassOptions(const char* type);

    // Rebuilds the chain with the stages switched on. Throws Exception
    // "Error: Frecuencia de muestreo no soportada" when the notch ("50hz" or
    // "60hz") is on and the rate is not 250, 500, 800 or 1000 Hz, and the
    // adaptive filter's text for "AdaptiveGaussian" at a rate other than 250
    // or 1000 Hz; the chain is then empty (the output is the source).
    void configure(bool notch, bool lowPass, bool baseline);

    // The last stage, or the source; a signal obtained before a configure
    // must not be used after it.
    TSignal* getOutputSignal() const { return output_; }

    // Adds a FIR stage (coefficients, length, delay length / 2) over the
    // current output as the notch stage and returns it; configure makes it
    // the output. Nothing is added, and the current output is returned, for a
    // length of 0, null coefficients, or when the notch stage is there already.
    TSignal* addFirStage(int length, const double* coefficients);

    // The visible time span of the display the chain serves; the chain does
    // not use it.
    void setDisplayScale(double seconds) { displaySpanSec_ = seconds; }
    double getDisplayScale() const { return displaySpanSec_; }

    // Deletes every stage; the output becomes the source.
    void clear();

    const std::string& getLineNotchType() const { return notchType_; }
    const std::string& getLowPassType() const { return lowPassType_; }
    // The stages' filters, null when the stage is absent.
    TConvolutionFilter<short, short>* getNotchFilter() const { return notchFilter_.get(); }
    TFilter<short, short>* getLowPassFilter() const { return lowPassFilter_.get(); }
    TConvolutionFilter<short, short>* getBaselineFilter() const { return baselineFilter_.get(); }

private:
    void build();
    void addLowPassStage(int rateHz);
    void addBaselineStage(int rateHz);

    TSignal* source_;
    TBeatList* beats_;
    std::unique_ptr<TConvolutionFilter<short, short>> notchFilter_;
    std::unique_ptr<TSquareFitFilter<short, short>> squareFitFilter_;
    std::unique_ptr<TFilter<short, short>> lowPassFilter_;
    std::unique_ptr<TConvolutionFilter<short, short>> baselineFilter_;
    // Declared after the filters they use and each after its source, so that
    // they go first, the last stage first.
    std::unique_ptr<TGeneratedSignal<short, short>> notchStage_;
    std::unique_ptr<TGeneratedSignal<short, short>> referenceStage_;
    std::unique_ptr<TGeneratedSignal<short, short>> lowPassStage_;
    std::unique_ptr<TGeneratedSignal<short, short>> baselineStage_;
    TSignal* output_;
    std::string notchType_ = "50hz";
    std::string lowPassType_ = "40hz";
    bool notchOn_ = false;
    bool lowPassOn_ = false;
    bool baselineOn_ = false;
    double displaySpanSec_ = 5.0;
};
