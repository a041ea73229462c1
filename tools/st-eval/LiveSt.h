#pragma once
// The ST side of the live chain of a stress test, fed from a recording: the
// chain of qrs-eval (detection, refinement, the averaging low-pass and the
// beat averager over the last 20 s) and, for every valid beat it finishes,
// the automatic ST measurement of every lead on the averaged beat the beat
// has just joined.

#include <vector>

#include "qrs-eval/LiveDetection.h"
#include "signal/beats/AutomaticSt.h"

class TBeat;
class TBeatAverager;

namespace steval {

struct MeasuredBeat {
    double fiducialSec = 0;  // lead column 0
    double heartRateBpm = 0;
    // One per lead in signal order: levels in microvolts, slopes in microvolts per second.
    std::vector<AutomaticSt::Measurement> leads;
};

// Told of every measured beat while the averages are still those it was measured on.
class MeasurementObserver {
public:
    virtual void beatMeasured(const TBeat& beat, const TBeatAverager& averager, const MeasuredBeat& measured) = 0;

protected:
    ~MeasurementObserver() = default;
};

// Runs the leads (1 to 16, 1000 Hz unit counts) through the chain; the
// measured beats in order.
std::vector<MeasuredBeat> runLiveSt(const qrseval::UnitLeads& leads, MeasurementObserver* observer = nullptr);

}  // namespace steval
