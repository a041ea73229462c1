#include "st-eval/LiveSt.h"

#include <memory>
#include <span>

#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatDelineator.h"
#include "signal/core/BufferedSignal.h"
#include "signal/filters/ConvolutionStreamFilter.h"
#include "signal/filters/ECGFilterCoefficients.h"

namespace steval {

namespace {

constexpr int kLowPassBufferBlocks = 100;

class StChain final : public qrseval::LiveListener {
public:
    explicit StChain(MeasurementObserver* observer) : observer_(observer) {}

    void chainBuilt(TSignal& raw, TBeatList& beats) override
    {
        lowPassed_ = std::make_unique<TBufferedSignal<short>>(
            raw.getBlockSize(), kLowPassBufferBlocks * raw.getBlockSize(), raw.getChannelCount(), raw.getSampleRate());
        lowPassed_->setBits(raw.getBits());
        lowPassed_->setRange(raw.getMinValue(), raw.getMaxValue());
        const std::span<const double> taps = ECGFilterCoefficients::table("LP22");
        const int length = static_cast<int>(taps.size());
        lowPass_ = std::make_unique<TConvolutionStreamFilter<short, short>>(taps.data(), length, length / 2);
        lowPass_->setInput(&raw, 0);
        lowPass_->setOutput(lowPassed_.get());
        averager_ = std::make_unique<TBeatAverager>(lowPassed_.get(), &beats, kMaximalAgeSec);
        gainUv_ = lowPassed_->getGain() * 1000;
    }

    void beatDetected(const TBeat& beat) override
    {
        averager_->addBeat(beat);
        if (!beat.isValid()) return;
        MeasuredBeat measured;
        measured.fiducialSec = beat.getLeadValue(0, TBeat::fiducialColumn);
        measured.heartRateBpm = beat.getBeatValue(TBeat::heartRateValue);
        for (int lead = 0; lead < lowPassed_->getChannelCount(); ++lead) {
            measured.leads.push_back(
                AutomaticSt::measure(*averager_, delineator_, lead, beat.getBeatValue(TBeat::rrValue), gainUv_));
        }
        if (observer_ != nullptr) observer_->beatMeasured(beat, *averager_, measured);
        beats.push_back(std::move(measured));
    }

    void blockProcessed() override { lowPass_->process(); }

    std::vector<MeasuredBeat> beats;

private:
    MeasurementObserver* observer_;
    std::unique_ptr<TBufferedSignal<short>> lowPassed_;
    std::unique_ptr<TConvolutionStreamFilter<short, short>> lowPass_;
    std::unique_ptr<TBeatAverager> averager_;
    TBeatDelineator delineator_;
    double gainUv_ = 0;
};

}  // namespace

std::vector<MeasuredBeat> runLiveSt(const qrseval::UnitLeads& leads, MeasurementObserver* observer)
{
    StChain chain(observer);
    qrseval::LiveOptions options;
    options.listener = &chain;
    qrseval::runLive(leads, options);
    return std::move(chain.beats);
}

}  // namespace steval
