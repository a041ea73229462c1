/*
 * Builds a display filter for a stored recording as a chain of lazily evaluated signals. configure
 * drops the old chain and calls build, which adds the requested stages in a fixed order. The link
 * between them is output_: a stage takes it as its source and then replaces it with itself, so a
 * stage left out simply passes the previous signal on. The option setters only store texts, which
 * the next configure reads.
 */
#include "signal/filters/ECGFilter.h"

#include <span>

#include "platform/Exception.h"
#include "signal/filters/AdaptiveGaussianFilter.h"
#include "signal/filters/ECGFilterStages.h"

namespace {

constexpr const char* kAdaptiveGaussian = "AdaptiveGaussian";
constexpr const char* kConfigure = "TECGFilter::configure";

bool isChainRate(int rateHz)
{
    return rateHz == 250 || rateHz == 500 || rateHz == 800 || rateHz == 1000;
}

std::unique_ptr<TConvolutionFilter<short, short>> convolutionFilter(std::span<const double> table)
{
    const int length = static_cast<int>(table.size());
    return std::make_unique<TConvolutionFilter<short, short>>(table.data(), length, length / 2);
}

}  // namespace

TECGFilter::TECGFilter(TSignal* source, TBeatList* beats) : source_(source), beats_(beats), output_(source)
{
    configure(false, false, false);
}

TECGFilter::~TECGFilter()
{
    clear();
}

void TECGFilter::setLineNotchOptions(const char* type)
{
    // A std::string cannot be made from a null pointer, hence the test.
    notchType_ = type != nullptr ? type : "";
}

void TECGFilter::setLowPassOptions(const char* type)
{
    lowPassType_ = type != nullptr ? type : "";
}

void TECGFilter::clear()
{
    // Stages go before filters and the last stage first, because a stage is handed bare pointers
    // to its source signal and its filter. output_ must return to the source as well, or it would
    // point at a deleted stage.
    baselineStage_.reset();
    lowPassStage_.reset();
    referenceStage_.reset();
    notchStage_.reset();
    baselineFilter_.reset();
    lowPassFilter_.reset();
    squareFitFilter_.reset();
    notchFilter_.reset();
    output_ = source_;
}

void TECGFilter::configure(bool notch, bool lowPass, bool baseline)
{
    // Needed before building, since addFirStage adds nothing while a notch stage exists.
    clear();
    notchOn_ = notch;
    lowPassOn_ = lowPass;
    baselineOn_ = baseline;
    try {
        // build can throw halfway: with the notch on and "AdaptiveGaussian" at 500 Hz, the notch
        // stage already exists when the rate check fails. Clearing again removes such a partial
        // chain before the exception goes on to the caller.
        build();
    } catch (...) {
        clear();
        throw;
    }
}

void TECGFilter::build()
{
    const int rateHz = source_->getSampleRate();
    if (notchOn_ && (notchType_ == "50hz" || notchType_ == "60hz")) {
        // Only the notch refuses a rate by throwing here; the table-driven low-pass and the
        // baseline skip their stage instead.
        if (!isChainRate(rateHz)) throw Exception("Error: Frecuencia de muestreo no soportada");
        const auto table = ECGFilterStages::notch(notchType_, rateHz, ECGFilterStages::Chain::offLine);
        output_ = addFirStage(static_cast<int>(table.size()), table.data());
    }
    if (lowPassOn_) addLowPassStage(rateHz);
    if (baselineOn_) addBaselineStage(rateHz);
}

TSignal* TECGFilter::addFirStage(int length, const double* coefficients)
{
    if (length <= 0 || coefficients == nullptr || notchStage_ != nullptr) return output_;
    notchFilter_ = std::make_unique<TConvolutionFilter<short, short>>(coefficients, length, length / 2);
    notchStage_ = std::make_unique<TGeneratedSignal<short, short>>(output_, notchFilter_.get());
    return notchStage_.get();
}

void TECGFilter::addLowPassStage(int rateHz)
{
    if (lowPassType_ == kAdaptiveGaussian) {
        // Checked before anything is created for this stage, as it throws at an unsupported rate.
        TAdaptiveGaussianFilter<short, short>::checkRate(rateHz);
        // The window parameter follows the rate: 250 Hz gives 9 and 1000 Hz gives 39.
        squareFitFilter_ = std::make_unique<TSquareFitFilter<short, short>>(rateHz / 25 - 1);
        referenceStage_ = std::make_unique<TGeneratedSignal<short, short>>(output_, squareFitFilter_.get());
        lowPassFilter_ = std::make_unique<TAdaptiveGaussianFilter<short, short>>(referenceStage_.get(), beats_);
    } else {
        const auto table = ECGFilterStages::lowPass(lowPassType_, rateHz, ECGFilterStages::Chain::offLine);
        if (table.empty()) {
            ECGFilterStages::traceSkippedStage(kConfigure, "low-pass", lowPassType_, rateHz);
            // output_ is untouched, so the baseline stage then reads the notch stage or the source
            // directly.
            return;
        }
        lowPassFilter_ = convolutionFilter(table);
    }
    // The adaptive reference above and this stage read the same output_, so it may be replaced
    // only once both are built.
    lowPassStage_ = std::make_unique<TGeneratedSignal<short, short>>(output_, lowPassFilter_.get());
    output_ = lowPassStage_.get();
}

void TECGFilter::addBaselineStage(int rateHz)
{
    // The table depends on the rate alone, which is why the trace below passes an empty type.
    const auto table = ECGFilterStages::baseline(rateHz);
    if (table.empty()) {
        ECGFilterStages::traceSkippedStage(kConfigure, "baseline", "", rateHz);
        return;
    }
    baselineFilter_ = convolutionFilter(table);
    baselineStage_ = std::make_unique<TGeneratedSignal<short, short>>(output_, baselineFilter_.get());
    output_ = baselineStage_.get();
}
