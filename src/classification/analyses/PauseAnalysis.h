#pragma once
// Counts and lists the pauses: every beat whose RR interval (beat value 0, s)
// is strictly longer than the pause interval ends one. The event spans the
// interval that ended at the beat's lead-0 fiducial time; the per-hour count
// takes the beat's time. No state is kept from one beat to the next and beat
// classes are not used.
//
// Results (tag 0, key: Spanish name):
//   "PAUSE_COUNT" (TValue): "Cantidad total de pausas"
//   "PAUSE_COUNT_PER_HOUR": "Cantidad total de pausas por hora"
//   "PAUSE_EVENTS": "Pausas", (fiducial time - RR, RR, RR) per pause

#include "classification/analyses/ErgoAnalysis.h"

class TPauseAnalysis : public TErgoAnalysis {
public:
    // The pause interval in seconds, given back unchanged by getPauseInterval.
    explicit TPauseAnalysis(double pauseIntervalSec);

    double getPauseInterval() const { return pauseIntervalSec_; }

    void reset() override;
    void processBeat(const TBeat& beat) override;
    void finish() override {}

private:
    double pauseIntervalSec_;
    EpisodeResults pauses_;
};
