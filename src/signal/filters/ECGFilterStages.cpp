/*
 * Picks the coefficient table for a filter stage from the setting's text, the sample rate and the
 * chain, and gives on-line stages their output signal and starting sample. The selectors map their
 * inputs to a table name and look it up; an unsupported combination comes back as an empty span,
 * which callers test before building a filter. No state is kept between calls.
 */
#include "signal/filters/ECGFilterStages.h"

#include <string>

#include "signal/core/ExtendedPrecision.h"
#include "signal/filters/ECGFilterCoefficients.h"
#include "trace/Traza.h"

namespace ECGFilterStages {

using ECGFilterCoefficients::table;

std::span<const double> notch(std::string_view type, int rateHz, Chain chain)
{
    const bool is50 = type == "50hz";
    // Other texts, the empty one included, stop here, so from now on a false is50 means 60 Hz.
    if (!is50 && type != "60hz") return {};
    switch (rateHz) {
        case 250:
            return table(is50 ? "N50-250" : "N60-250");
        case 500:
            return table(is50 ? "N50-500" : "N60-500");
        case 800:
            return table(is50 ? "N50-800" : "N60-800");
        case 1000:
            if (chain == Chain::offLine) return table(is50 ? "N50-1000L" : "N60-1000L");
            return table(is50 ? "N50-1000S" : "N60-1000S");
        default:
            return {};
    }
}

std::span<const double> lowPass(std::string_view type, int rateHz, Chain chain)
{
    if (rateHz == 250) return table("LP62");
    // This shortcut and the one above come before the type check, so an unknown type still gets a
    // table: "" at 800 Hz gives LP21 on line but an empty span off line.
    if (rateHz == 800 && chain == Chain::onLine) return table("LP21");
    const bool is25 = type == "25hz";
    if (!is25 && type != "40hz") return {};
    switch (rateHz) {
        case 500:
            return table(is25 && chain == Chain::onLine ? "LP19" : "LP12");
        case 800:
            return table("LP21");
        case 1000:
            return table(is25 ? "LP34" : "LP22");
        default:
            return {};
    }
}

std::span<const double> baseline(int rateHz)
{
    switch (rateHz) {
        case 250:
            return table("B382");
        case 500:
            return table("B679");
        case 800:
            return table("B1103");
        case 1000:
            return table("B1355");
        default:
            return {};
    }
}

std::span<const double> averagingLowPass(int rateHz)
{
    switch (rateHz) {
        case 250:
            return table("LP62");
        case 800:
            return table("LP21");
        case 500:
        case 1000:
            return table("LP22");
        default:
            return {};
    }
}

std::unique_ptr<TBufferedSignal<short>> streamStageOutput(TSignal& source)
{
    constexpr int kRingBlocks = 100;
    const int block = source.getBlockSize();
    // The time the ring covers follows the block size: blocks of 50 samples at 500 Hz give 5000
    // samples, or 10 s.
    auto output = std::make_unique<TBufferedSignal<short>>(block, kRingBlocks * block, source.getChannelCount(),
                                                           source.getSampleRate());
    output->setBits(source.getBits());
    output->setRange(source.getMinValue(), source.getMaxValue());
    for (int c = 0; c < source.getChannelCount(); ++c)
        output->getChannel(c)->setName(source.getChannel(c)->getName());
    return output;
}

int streamStart(TSignal& source, double spanSec)
{
    // Keeps the start from going negative for a short or empty source. With a 5 s span, 10000
    // samples at 500 Hz start at 7500.
    if (source.getDuration() <= spanSec) return 0;
    return ExtendedPrecision::offsetPosition(source.getSampleCount(), -spanSec, source.getSampleRate());
}

void traceSkippedStage(const char* operation, const char* stage, std::string_view type, int rateHz)
{
    // The text is copied into a string below because %s needs a terminating null, which a
    // string_view does not promise.
    if (type.empty())
        Traza::instancia()->imprimir(0, "%s : no %s table at %d Hz, stage skipped", operation, stage, rateHz);
    else
        Traza::instancia()->imprimir(0, "%s : no %s table for \"%s\" at %d Hz, stage skipped", operation, stage,
                                     std::string(type).c_str(), rateHz);
}

}  // namespace ECGFilterStages
