/*
 * Wires a test's live signal path. Appended samples pass from the raw ring through the downsampler
 * to the detector, whose beats come back through beatDetected, inside the detector's own step, to
 * be refined, averaged and handed on. The raw ring is shared: the downsampler, the low-pass and
 * the refinement read it.
 */
#include "session/LiveBeatChain.h"

#include "platform/Exception.h"
#include "session/BeatRefinement.h"

namespace {

// The raw signal's rate, refused before anything is built on it.
int supportedRate(int rateHz)
{
    if (rateHz != LiveBeatChain::kRateHz) throw Exception("Error: Frecuencia de muestreo no soportada");
    return rateHz;
}

}  // namespace

// Members are built in the order the class declares them: raw_ has to precede beatList_ and
// lowPass_, which take its address, and averager_ comes last because it reads the low-pass output.
LiveBeatChain::LiveBeatChain(const LiveSignalFormat& format, LiveBeatObserver* observer)
    : observer_(observer),
      raw_(kBlockSize, kRingSize, format.channelCount, supportedRate(format.sampleRateHz)),
      detectionSignal_(kBlockSize, kRingSize, format.channelCount, kDetectionRateHz),
      downsampler_(kRateHz / kDetectionRateHz),
      beatList_(&raw_, kBeatListCapacity),
      lowPass_(&raw_),
      averager_(lowPass_.getOutputSignal(), &beatList_, kAveragedSec)
{
    format.describe(raw_);
    format.describe(detectionSignal_);
    // The low-pass output copied the raw signal's description when it was
    // built, before the raw signal had it.
    format.describe(*lowPass_.getOutputSignal());
    downsampler_.setInput(&raw_, 0);
    downsampler_.setOutput(&detectionSignal_);
    detector_.setBeatList(&beatList_);
    detector_.addObserver(this);
}

void LiveBeatChain::startDetection()
{
    detector_.start(&detectionSignal_, 0, 0);
    detecting_ = true;
}

void LiveBeatChain::stopDetection()
{
    detector_.stop();
    detecting_ = false;
}

void LiveBeatChain::process()
{
    downsampler_.process();
    // At most one step per call. With the detector at 10 s and a delay of 1 s, say, the default
    // step makes it wait for 11.2 s of signal.
    if (detecting_ &&
        detectionSignal_.getDuration() >= detector_.getCurrentTime() + detector_.getDelay() + detectionStepSec_)
        detector_.process();
    lowPass_.process();
}

void LiveBeatChain::append(const short* const* perChannel, int count)
{
    raw_.appendChannelData(perChannel, count);
    process();
}

void LiveBeatChain::beatDetected(TOnlineQRSDetector*, const TBeat& beat)
{
    TBeat refined = beat;
    BeatRefinement::refineBeat(refined, raw_);
    averager_.addBeat(refined);
    if (observer_ != nullptr) observer_->beatAveraged(*this, refined);
}
