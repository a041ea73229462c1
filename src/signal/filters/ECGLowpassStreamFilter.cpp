/*
 * Builds a single convolution stage between a source signal and a ring-buffered output that this
 * object owns. The constructor picks the table by rate, then gives input and output the same
 * starting sample; nothing is filtered until process is called.
 */
#include "signal/filters/ECGLowpassStreamFilter.h"

#include "platform/Exception.h"
#include "signal/filters/ECGFilterStages.h"

namespace {

constexpr double kStartSpanSec = 5.0;

}  // namespace

TECGLowpassStreamFilter::TECGLowpassStreamFilter(TSignal* source)
{
    const auto table = ECGFilterStages::averagingLowPass(source->getSampleRate());
    // Checked before the stage and the output are made, since an empty table has no taps to
    // convolve with.
    if (table.empty())
        throw Exception(
            "TECGLowpassStreamFilter::TECGLowpassStreamFilter : unsupported signal sampling rate (should be 250 or "
            "1000)");
    const int length = static_cast<int>(table.size());
    stage_ = std::make_unique<TConvolutionStreamFilter<short, short>>(table.data(), length, length / 2);
    output_ = ECGFilterStages::streamStageOutput(*source);
    const int start = ECGFilterStages::streamStart(*source, kStartSpanSec);
    // Output n stays source n from the start on.
    output_->setSampleCount(start);
    stage_->setInput(source, start);
    stage_->setOutput(output_.get());
}
