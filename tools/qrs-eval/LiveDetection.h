#pragma once
// The live chain of a stress test (LiveBeatChain), fed from a recording: the
// leads in the acquisition unit's counts at 1000 Hz (12 bits over
// -5.34..5.34 mV) are appended to the chain block by block, with detection
// running from time 0; the detector takes a step whenever the 250 Hz signal
// has grown a step (0.2 s, as in a test) past its current time plus its
// delay. Every beat is refined and averaged as a test records it.

#include <vector>

#include "session/LiveBeatChain.h"
#include "wfdb/Record.h"

namespace qrseval {

inline constexpr int kUnitRateHz = LiveBeatChain::kRateHz;

struct DetectedBeat {
    double fiducialSec = 0;  // lead column 0: the beat's fiducial time
    bool valid = true;       // false for an early beat appended as discarded
};

struct LiveRun {
    std::vector<DetectedBeat> beats;  // every beat appended, in order
    double processedSec = 0;          // the detector's current time at the end
};

struct LiveOptions {
    double stepSec = LiveBeatChain::kDetectionStepSec;  // signal past current time + delay that triggers a step
    int blockSamples = 100;                             // samples per lead of each append (a driver block)
    LiveBeatObserver* observer = nullptr;               // told of every beat, after the run's own record
};

// channels of the acquisition unit's scale (12 bits over -5.34..5.34 mV) at 1000 Hz.
LiveSignalFormat unitFormat(int channels);

// One vector per lead of 1000 Hz unit counts, all of the same length.
using UnitLeads = std::vector<std::vector<short>>;

// Every signal of the record resampled to 1000 Hz by linear interpolation up
// to its last sample, in unit counts (rounded, saturated at the 12-bit
// limits; a missing sample counts 0).
UnitLeads unitLeads(const wfdb::Record& record);

// Runs the leads (1 to 16) through the chain.
LiveRun runLive(const UnitLeads& leads, const LiveOptions& options = {});

}  // namespace qrseval
