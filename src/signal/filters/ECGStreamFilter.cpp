/*
 * Chains up to three optional filter stages behind a live signal, with output_ marking the current
 * end of the chain. configure tears the old chain down and appends the requested stages one by
 * one; each reads the signal output_ points to and then moves output_ to its own. A stage that is
 * left out does not touch output_, so the next one reads from whatever came before it. process
 * then runs the existing stages over newly arrived samples.
 */
#include "signal/filters/ECGStreamFilter.h"

#include "signal/beats/BeatList.h"
#include "signal/filters/AdaptiveGaussianStreamFilter.h"
#include "signal/filters/ECGFilterStages.h"

namespace {

constexpr const char* kConfigure = "TECGStreamFilter::configure";

std::unique_ptr<TConvolutionStreamFilter<short, short>> convolutionStage(std::span<const double> table)
{
    const int length = static_cast<int>(table.size());
    return std::make_unique<TConvolutionStreamFilter<short, short>>(table.data(), length, length / 2);
}

}  // namespace

TECGStreamFilter::TECGStreamFilter(TSignal* source, TBeatList* beats, TBeatAverager* averager)
    : source_(source), beats_(beats), averager_(averager), output_(source)
{
    configure(false, false, false);
}

TECGStreamFilter::~TECGStreamFilter()
{
    // Left to the members' own destruction, the output signals, declared later, would go before
    // the filters connected to them; clear deletes the filters first.
    clear();
}

void TECGStreamFilter::setLineNotchOptions(const char* type)
{
    notchType_ = type != nullptr ? type : "";
}

void TECGStreamFilter::setLowPassOptions(const char* type)
{
    lowPassType_ = type != nullptr ? type : "";
}

void TECGStreamFilter::clear()
{
    notchFilter_.reset();
    lowPassFilter_.reset();
    baselineFilter_.reset();
    baselineOutput_.reset();
    lowPassOutput_.reset();
    notchOutput_.reset();
    // The signal output_ pointed to may just have been deleted, and the next stage added takes its
    // input from here.
    output_ = source_;
}

void TECGStreamFilter::configure(bool notch, bool lowPass, bool baseline)
{
    clear();
    notchOn_ = notch;
    lowPassOn_ = lowPass;
    baselineOn_ = baseline;
    const int rateHz = source_->getSampleRate();
    // The order of these three calls sets the order of the chain, and process must run the stages
    // in the same order so that each finds its input already up to date.
    if (notchOn_) addNotchStage(rateHz);
    if (lowPassOn_) addLowPassStage(rateHz);
    if (baselineOn_) addBaselineStage(rateHz);
}

void TECGStreamFilter::process()
{
    if (notchFilter_) notchFilter_->process();
    if (lowPassFilter_) lowPassFilter_->process();
    if (baselineFilter_) baselineFilter_->process();
}

void TECGStreamFilter::addStage(TStreamFilter& filter, std::unique_ptr<TBufferedSignal<short>>& stageOutput)
{
    // Of what the source held before the stage existed only the display span
    // is ever shown again, so the stage starts there instead of filtering the
    // whole test on the main thread; output n stays input n.
    const int start = ECGFilterStages::streamStart(*source_, displaySpanSec_);
    stageOutput = ECGFilterStages::streamStageOutput(*source_);
    stageOutput->setSampleCount(start);
    // Must come before output_ is moved below, or the stage would read its own output. The start
    // is taken from source_ for every stage, so all of them share one sample numbering.
    filter.setInput(output_, start);
    filter.setOutput(stageOutput.get());
    output_ = stageOutput.get();
}

void TECGStreamFilter::addCatchingUpStage(TStreamFilter& filter, std::unique_ptr<TBufferedSignal<short>>& stageOutput)
{
    addStage(filter, stageOutput);
    // Filling this output now gives the next convolution stage, which catches up in its turn,
    // samples to read.
    filter.process();
}

void TECGStreamFilter::addNotchStage(int rateHz)
{
    const auto table = ECGFilterStages::notch(notchType_, rateHz, ECGFilterStages::Chain::onLine);
    if (table.empty()) return;
    notchFilter_ = convolutionStage(table);
    addCatchingUpStage(*notchFilter_, notchOutput_);
}

void TECGStreamFilter::addLowPassStage(int rateHz)
{
    // Tested before the table lookup, which ignores the type at 250 and 800 Hz on line and would
    // return a fixed low-pass instead. Only this branch dereferences beats_.
    if (lowPassType_ == "AdaptiveGaussian") {
        lowPassFilter_ = std::make_unique<TAdaptiveGaussianStreamFilter<short, short>>(
            beats_, beats_->getSignal()->getDuration(), averager_);
        // It catches up at the next process, as far as the beats found by
        // then allow; that first process also checks the rate.
        addStage(*lowPassFilter_, lowPassOutput_);
        return;
    }
    const auto table = ECGFilterStages::lowPass(lowPassType_, rateHz, ECGFilterStages::Chain::onLine);
    // Reached, for example, by an unknown type at 500 Hz; a baseline stage then reads the notch
    // output, or the source if there is no notch.
    if (table.empty()) {
        ECGFilterStages::traceSkippedStage(kConfigure, "low-pass", lowPassType_, rateHz);
        return;
    }
    lowPassFilter_ = convolutionStage(table);
    addCatchingUpStage(*lowPassFilter_, lowPassOutput_);
}

void TECGStreamFilter::addBaselineStage(int rateHz)
{
    const auto table = ECGFilterStages::baseline(rateHz);
    if (table.empty()) {
        ECGFilterStages::traceSkippedStage(kConfigure, "baseline", "", rateHz);
        return;
    }
    baselineFilter_ = convolutionStage(table);
    addCatchingUpStage(*baselineFilter_, baselineOutput_);
}
