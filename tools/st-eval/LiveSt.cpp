/*
 * Runs a recording through the live beat chain and collects an ST measurement for each valid beat.
 * The chain calls the measurer back during the run, and the measurer reads the chain's averager
 * and low-passed signal at that moment. The collected beats are handed over once the run returns.
 */
#include "st-eval/LiveSt.h"

#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatDelineator.h"

namespace steval {

namespace {

class StMeasurer final : public LiveBeatObserver {
public:
    explicit StMeasurer(MeasurementObserver* observer) : observer_(observer) {}

    void beatAveraged(LiveBeatChain& chain, const TBeat& beat) override
    {
        // An invalid beat leaves no entry and the observer is not told of it.
        if (!beat.isValid()) return;
        const TBeatAverager& averager = chain.getBeatAverager();
        const TSignal& lowPassed = chain.getLowPassSignal();
        // The factor 1000 turns a gain in millivolts into microvolts, the unit of the reported
        // levels.
        const double gainUv = lowPassed.getGain() * 1000;
        MeasuredBeat measured;
        measured.fiducialSec = beat.getLeadValue(0, TBeat::fiducialColumn);
        measured.heartRateBpm = beat.getBeatValue(TBeat::heartRateValue);
        for (int lead = 0; lead < lowPassed.getChannelCount(); ++lead) {
            measured.leads.push_back(
                AutomaticSt::measure(averager, delineator_, lead, beat.getBeatValue(TBeat::rrValue), gainUv));
        }
        // The observer must be told before the move below, which empties the measured leads.
        if (observer_ != nullptr) observer_->beatMeasured(beat, averager, measured);
        beats.push_back(std::move(measured));
    }

    std::vector<MeasuredBeat> beats;

private:
    MeasurementObserver* observer_;
    TBeatDelineator delineator_;
};

}  // namespace

std::vector<MeasuredBeat> runLiveSt(const qrseval::UnitLeads& leads, MeasurementObserver* observer)
{
    StMeasurer measurer(observer);
    qrseval::LiveOptions options;
    // The options hold only a pointer, so the measurer has to outlive the run.
    options.observer = &measurer;
    qrseval::runLive(leads, options);
    // A member is not moved out implicitly on return; without the move the beats would be copied.
    return std::move(measurer.beats);
}

}  // namespace steval
