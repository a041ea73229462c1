#pragma once
// The detecting and averaging half of a test's live chain, for 1 to 16
// channels at 1000 Hz. The owner appends each block of samples to the raw
// signal (in a test the acquisition driver does, on the main thread) and then
// calls process, which
//   1. brings the new samples to 250 Hz (the integrating downsampler, factor 4);
//   2. while detection runs, lets the wavelet QRS detector take a step once
//      the 250 Hz signal reaches the detector's current time plus its delay
//      plus the detection step (0.2 s); every beat the detector finishes is
//      appended, as found, to the live beat list, then refined on the raw
//      signal (BeatRefinement), added to the averager and handed to the
//      observer;
//   3. runs the averaging low-pass over the raw signal. It runs after the
//      detector, so a beat is averaged on the low-pass output of the earlier
//      blocks, which covers every point the ST measurement reads.
// The live signals are rings of 81920 samples (82 s at 1000 Hz); the averager
// keeps the beats of the last 20 s on the low-pass output, a ring of 409.6 s.
//
// Main thread only. The observer is not owned and must not throw: the
// detector would be left half way through its step.

#include <memory>

#include "session/LiveSignalFormat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/detection/OnlineQRSDetectorObserver.h"
#include "signal/detection/OnlineWaveletQRSDetector.h"
#include "signal/filters/ECGLowpassStreamFilter.h"
#include "signal/filters/IntegralDownsamplerStreamFilter.h"

class LiveBeatChain;

// Told of every beat the chain finishes, valid or not.
class LiveBeatObserver {
public:
    // The beat is refined and already in the averages.
    virtual void beatAveraged(LiveBeatChain& chain, const TBeat& beat) = 0;

protected:
    ~LiveBeatObserver() = default;
};

class LiveBeatChain final : private IOnlineQRSDetectorObserver {
public:
    static constexpr int kRateHz = 1000;
    static constexpr int kDetectionRateHz = 250;
    static constexpr int kBlockSize = 4096;
    static constexpr int kRingSize = 81920;
    static constexpr int kBeatListCapacity = 10000;
    static constexpr double kAveragedSec = 20.0;
    static constexpr double kDetectionStepSec = 0.2;

    // Builds the chain for signals of the format (the 250 Hz signal takes it
    // too, at its own rate), detection stopped. Throws Exception "Error:
    // Frecuencia de muestreo no soportada" for a rate other than 1000 Hz, and
    // TSignal's text for a channel count outside 1 to 16. The observer may be
    // null.
    LiveBeatChain(const LiveSignalFormat& format, LiveBeatObserver* observer);
    LiveBeatChain(const LiveBeatChain&) = delete;
    LiveBeatChain& operator=(const LiveBeatChain&) = delete;

    // Starts the detector on the 250 Hz signal from time 0, without end.
    void startDetection();
    // Stops the detector; harmless when it is not running.
    void stopDetection();
    bool isDetecting() const { return detecting_; }
    // The 250 Hz signal that must lie past the detector's current time plus
    // its delay before it takes a step (kDetectionStepSec unless set).
    void setDetectionStep(double seconds) { detectionStepSec_ = seconds; }

    // Takes in what was appended to the raw signal since the last call.
    void process();
    // Appends count samples of every channel (one array per channel) to the raw
    // signal, then processes them.
    void append(const short* const* perChannel, int count);

    TBufferedSignal<short>& getRawSignal() { return raw_; }
    TBufferedSignal<short>& getDetectionSignal() { return detectionSignal_; }
    TBufferedBeatList& getBeatList() { return beatList_; }
    TBeatAverager& getBeatAverager() { return averager_; }
    TSignal& getLowPassSignal() { return *lowPass_.getOutputSignal(); }
    const TOnlineQRSDetector& getDetector() const { return detector_; }

private:
    void beatDetected(TOnlineQRSDetector* detector, const TBeat& beat) override;

    LiveBeatObserver* observer_;
    TBufferedSignal<short> raw_;
    TBufferedSignal<short> detectionSignal_;
    TIntegralDownsamplerStreamFilter<short, short> downsampler_;
    TBufferedBeatList beatList_;
    TOnlineWaveletQRSDetector<short> detector_;
    TECGLowpassStreamFilter lowPass_;
    TBeatAverager averager_;
    double detectionStepSec_ = kDetectionStepSec;
    bool detecting_ = false;
};
