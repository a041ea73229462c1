#pragma once
// What a study holds once the live test window has closed, for the evaluators,
// tests and benchmarks that run the post-test steps: the whole recording as
// its signal file serves it, and the beats the live chain detected.

#include <memory>

#include "ecgsynth/SyntheticEcg.h"
#include "qrs-eval/LiveDetection.h"
#include "signal/core/BufferedSignal.h"

class TBeatList;

namespace qrseval {

// The generator's 13 leads in unit counts, as the chain takes them.
UnitLeads unitLeads(const ecgsynth::SyntheticEcg& ecg);

// The whole recording in one signal: 1000 Hz unit counts, 12 bits over
// -5.34..5.34 mV.
std::unique_ptr<TBufferedSignal<short>> storedRecording(const UnitLeads& leads);

// Appends every beat the chain finishes, refined, to a beat list, as the
// study's beat file receives them.
class BeatListFiller final : public LiveBeatObserver {
public:
    explicit BeatListFiller(TBeatList& beats) : beats_(beats) {}

    void beatAveraged(LiveBeatChain& chain, const TBeat& beat) override;

private:
    TBeatList& beats_;
};

}  // namespace qrseval
