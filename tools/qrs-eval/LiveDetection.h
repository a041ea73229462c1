#pragma once
// The live detection chain of a stress test, fed from a recording: the leads
// in the acquisition unit's counts at 1000 Hz (12 bits over -5.34..5.34 mV)
// are appended block by block to a ring-buffered signal, brought to 250 Hz by
// the integrating downsampler, and the wavelet QRS detector processes the
// 250 Hz signal whenever it has grown a step (0.2 s, as in a test) past the
// detector's current time plus its delay, starting at time 0.

#include <vector>

#include "wfdb/Record.h"

class TBeat;
class TBeatList;
class TSignal;

namespace qrseval {

inline constexpr int kUnitRateHz = 1000;
inline constexpr int kDetectionRateHz = 250;

struct DetectedBeat {
    double fiducialSec = 0;  // lead column 0: the beat's fiducial time
    bool valid = true;       // false for an early beat appended as discarded
};

struct LiveRun {
    std::vector<DetectedBeat> beats;  // every beat appended, in order
    double processedSec = 0;          // the detector's current time at the end
};

// What an evaluator that builds on the chain (the ST side) is told.
class LiveListener {
public:
    // The chain is built: its 1000 Hz signal and the live beat list.
    virtual void chainBuilt(TSignal& raw, TBeatList& beats) = 0;
    // Every beat the detector appends, just after the append.
    virtual void beatDetected(const TBeat& beat) = 0;
    // A block has been appended, downsampled and, when due, detected.
    virtual void blockProcessed() = 0;

protected:
    ~LiveListener() = default;
};

struct LiveOptions {
    double stepSec = 0.2;    // signal past current time + delay that triggers a detection step
    int blockSamples = 100;  // samples per lead of each append (a driver block)
    LiveListener* listener = nullptr;
};

// Gives a signal the acquisition unit's scale: 12 bits over -5.34..5.34 mV.
void setUnitScale(TSignal& signal);

// One vector per lead of 1000 Hz unit counts, all of the same length.
using UnitLeads = std::vector<std::vector<short>>;

// Every signal of the record resampled to 1000 Hz by linear interpolation up
// to its last sample, in unit counts (rounded, saturated at the 12-bit
// limits; a missing sample counts 0).
UnitLeads unitLeads(const wfdb::Record& record);

// Runs the leads (1 to 16) through the chain.
LiveRun runLive(const UnitLeads& leads, const LiveOptions& options = {});

}  // namespace qrseval
