/*
 * Drives a live test block by block: the driver's newData leads to processBlock, which feeds the
 * display path and the detecting chain, copies raw samples into the study while recording, and
 * then tells the observers. Finished beats come back through beatAveraged while the chain is still
 * processing, so they are handled before their block is copied to the study. recordingStart_ ties
 * the two time scales together: raw positions and times minus it are study positions and times.
 * start with detection must come before startProtocol.
 */
#include "session/ErgoManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "devices/Source.h"
#include "platform/Exception.h"
#include "platform/Translator.h"
#include "session/SessionTrace.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "study/DisplayFilterTypes.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

namespace {

// The live signals' description: the source's unit, the channels' names and
// the study channels' attributes. A study signal that does not take the
// source's blocks as they come (13 channels at its rate) is refused.
LiveSignalFormat formatFor(Source& source, TErgoStudy& study)
{
    const TSignal* studySignal = study.getSignal();
    if (studySignal == nullptr || studySignal->getChannelCount() != TErgoManager::kLeadCount ||
        studySignal->getSampleRate() != source.getSampleRate())
        throw Exception("TErgoManager::TErgoManager : la señal del estudio no corresponde a la fuente");
    LiveSignalFormat format;
    format.channelCount = TErgoManager::kLeadCount;
    format.sampleRateHz = source.getSampleRate();
    format.bits = source.getResolution();
    format.minValue = source.getMinValue();
    format.maxValue = source.getMaxValue();
    format.channelNames = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "CM5"};
    format.attributesFrom = studySignal;
    return format;
}

std::string failureText(const char* what, const std::exception& failure)
{
    return translated(what) + " (" + failure.what() + ")";
}

}  // namespace

// Members are initialised in the order the class declares them, and that order matters: the
// driver, the measurement and the protocol take references into chain_, and beatWriter_ takes
// beatAppend_. formatFor throws before the chain or the driver exists.
TErgoManager::TErgoManager(Source* source, TErgoStudy* study, const TErgoProtocol& protocol, TErgoDatabase& database,
                           std::unique_ptr<MachineWorker> machine, ErgoDriverTiming driverTiming)
    : study_(*study),
      database_(database),
      format_(formatFor(*source, *study)),
      chain_(format_, this),
      driver_(source, &chain_.getRawSignal(), driverTiming),
      measurement_(*study, chain_.getBeatAverager(), BeatMeasurement::automaticStChosen(database)),
      protocol_(*study, protocol, std::move(machine), measurement_, chain_.getBeatAverager(), database, *this,
                writeFailures_),
      beatWriter_(*study->getBeatList(), beatAppend_)
{
    traceSession("Entrando a TErgoManager->TErgoManager ()");
    driver_.addObserver(this);
    // processBlock uses the display objects without checking them, so they must exist before the
    // first block arrives.
    setDisplayFilter(false, false, false);
    traceSession("Saliendo de TErgoManager->TErgoManager ()");
}

TErgoManager::~TErgoManager()
{
    traceSession("Entrando a TErgoManager->~TErgoManager ()");
    // An owner that forgot reset would leave the driver's thread appending
    // into the signals destroyed below.
    if (running_) reset();
    traceSession("Saliendo deTErgoManager->~TErgoManager ()");
}

void TErgoManager::start(bool qrsProcessing)
{
    traceSession("Entrando a TErgoManager::start ()");
    qrsProcessing_ = qrsProcessing;
    // Detection is on before the driver runs, so it sees the acquisition from its first block.
    if (qrsProcessing_) chain_.startDetection();
    // Set before the driver starts, so that the destructor still calls reset if starting it
    // throws.
    running_ = true;
    driver_.start();
    traceSession("Saliendo de TErgoManager::start ()");
}

void TErgoManager::reset()
{
    traceSession("Entrando a TErgoManager::reset ()");
    // The driver goes first because stopping it may still deliver blocks, and those pass through
    // the chain and the protocol.
    driver_.stop();
    if (chain_.isDetecting()) chain_.stopDetection();
    protocol_.finishMachine();
    running_ = false;
    traceSession("Saliendo de TErgoManager::reset ()");
}

TSignal* TErgoManager::setDisplayFilter(bool lineNotch, bool lowPass, bool baseline)
{
    // Released from the output backwards, since the filter and the downsampler both hold pointers
    // to displayInput_.
    displayFilter_.reset();
    displayDownsampler_.reset();
    displayInput_.reset();

    TBufferedSignal<short>& raw = chain_.getRawSignal();
    displayInput_ = std::make_unique<TBufferedSignal<short>>(
        raw.getBlockSize(), raw.getBlockSize() * kDisplayRingBlocks, raw.getChannelCount(), kDisplayRateHz);
    format_.describe(*displayInput_);
    displayDownsampler_ = std::make_unique<TAntialiasDownsamplerStreamFilter<short, short>>(
        TAntialiasDownsamplerStreamFilter<short, short>::displayWindow(), kDisplayFactor);
    displayDownsampler_->setInput(&raw, raw.getSampleCount());
    displayDownsampler_->setOutput(displayInput_.get());

    // The manager's own protocol: the study's keeps its default type until
    // the protocol starts.
    const DisplayFilterTypes types(database_, protocol_.getProtocol().getType());
    displayFilter_ = types.liveChain(displayInput_.get(), &chain_.getBeatList(), &chain_.getBeatAverager());
    // The adaptive low-pass follows detected beats: without detection it would have none.
    if (types.lowPass() == "AdaptiveGaussian" && !qrsProcessing_) lowPass = false;
    displayFilter_->configure(lineNotch, lowPass, baseline);
    return displayFilter_->getOutputSignal();
}

void TErgoManager::notifyNewData()
{
    observers_.notify([](IErgoManagerObserver& o) { o.newData(); });
}

void TErgoManager::notifyNewBeat(const TBeat& beat)
{
    observers_.notify([&beat](IErgoManagerObserver& o) { o.newBeat(beat); });
}

void TErgoManager::notifyProtocolStart()
{
    observers_.notify([](IErgoManagerObserver& o) { o.protocolStart(); });
}

void TErgoManager::notifyStageChange()
{
    observers_.notify([](IErgoManagerObserver& o) { o.stageChange(); });
}

void TErgoManager::notifyProtocolEnd()
{
    observers_.notify([](IErgoManagerObserver& o) { o.protocolEnd(); });
}

void TErgoManager::notifyErrorMessage(const char* text)
{
    observers_.notify([text](IErgoManagerObserver& o) { o.errorMessage(text); });
}

void TErgoManager::newData(ErgoDriver*)
{
    // A failure here would go back into the driver's thread and end the
    // acquisition as if the ECG unit had failed.
    try {
        processBlock();
        // A block that throws skips this, so a failure repeated block after block stays one run.
        unexpected_.succeeded();
    } catch (const std::exception& failure) {
        unexpected_.failed(failure.what());
    }
}

void TErgoManager::processBlock()
{
    // The order matters: the display filter reads what the downsampler writes, and it was given
    // the chain's beat list and averager, so both run before it. Observers come last and find the
    // block already displayed and recorded.
    displayDownsampler_->process();
    chain_.process();
    displayFilter_->process();
    if (protocol_.isRecording()) recordBlock();
    notifyNewData();
}

void TErgoManager::recordBlock()
{
    // A stage ends on its own sample, however many samples the driver handed
    // over at once: its recorded duration and its end event do not depend on
    // how loaded the machine was.
    for (;;) {
        // For example, with a stage ending at 180 s, 179950 samples in the study and 100 waiting
        // at 1000 Hz, the first pass appends 50 and changes stage, and the second appends the
        // other 50 under the new stage. The loop ends when the stage index stays the same or the
        // recording is over.
        const int stage = protocol_.getCurrentStageIndex();
        appendToStudy(protocol_.stageClockEnd());
        protocol_.runStageClock();
        if (!protocol_.isRecording() || protocol_.getCurrentStageIndex() == stage) return;
    }
}

void TErgoManager::appendToStudy(double untilSeconds)
{
    TSignal& studySignal = *study_.getSignal();
    TBufferedSignal<short>& raw = chain_.getRawSignal();
    // The study's own count is the only record of progress. With the recording begun at raw sample
    // 5000 and 2000 samples stored, copying resumes at 7000.
    const int from = recordingStart_ + studySignal.getSampleCount();
    int count = raw.getSampleCount() - from;
    // Rounds up to whole samples, while the small subtraction absorbs floating-point noise:
    // 180000.0000001 gives 180000, not 180001.
    const double untilSamples = std::ceil(untilSeconds * studySignal.getSampleRate() - 1e-6);
    // Compared as doubles, so a very large or infinite limit is never converted to int.
    if (untilSamples < static_cast<double>(studySignal.getSampleCount()) + count)
        count = static_cast<int>(untilSamples) - studySignal.getSampleCount();
    if (count <= 0) return;
    // The ring's oldest sample is its count less its size. With 100000 samples acquired, a ring of
    // 82000 and from at 17500, the oldest is 18000 and 500 are lost; a negative result means none
    // are.
    const int lost = std::min(count, raw.getSampleCount() - raw.getBufferSize() - from);
    if (lost > 0)
        traceSession("TErgoManager::newData : " + std::to_string(lost) +
                     " muestras salieron del búfer antes de grabarse; el estudio las guarda en cero");

    // One run of count samples per channel: with 50 samples, channel 2 begins at index 100. Sizing
    // the block before the pointers are taken keeps them valid.
    studyBlock_.resize(static_cast<std::size_t>(count) * kLeadCount);
    std::array<const double*, kLeadCount> channels{};
    for (int c = 0; c < kLeadCount; ++c) {
        double* channel = studyBlock_.data() + static_cast<std::size_t>(c) * count;
        raw.getSamples(c, from, count, channel);
        channels[static_cast<std::size_t>(c)] = channel;
    }
    try {
        studySignal.appendChannelData(channels.data(), count);
        signalAppend_.succeeded();
    } catch (const std::exception& failure) {
        // Reported but not rethrown, so the stage clock and the observers still get their turn in
        // this block.
        signalAppend_.failed(failureText("no se pudo grabar la señal del estudio", failure));
    }
}

void TErgoManager::pacemakerPulse(ErgoDriver*, int sample)
{
    // Kept whether recording or not, as a raw position; the study gets only the pulses that arrive
    // while recording.
    pacemakerPulses_.push_back(sample);
    if (!protocol_.isRecording()) return;
    const TSignal& raw = chain_.getRawSignal();
    TValueArray& pulses = study_.getResultSet()->pacemakerPulses();
    const int n = pulses.getCount();
    pulses.resize(n + 1);
    // A pulse at raw sample 12500 with the recording begun at 5000 is stored as 7.5 s.
    pulses.setValue(n, raw.sampleToTime(sample) - raw.sampleToTime(recordingStart_));
}

void TErgoManager::communicationError(ErgoDriver*)
{
    notifyErrorMessage(translated(kCommunicationErrorText).c_str());
}

void TErgoManager::errorMessage(ErgoDriver*, const std::string& text)
{
    notifyErrorMessage(text.c_str());
}

std::array<bool, TErgoManager::kLeadCount> TErgoManager::getClearLeads() const
{
    const std::vector<bool> flags = driver_.getClearLeads();
    std::array<bool, kLeadCount> copy{};
    // The driver must not return more than kLeadCount flags, as the copy is bounded by its vector
    // and not by the array; leads it does not cover stay false.
    std::copy(flags.begin(), flags.end(), copy.begin());
    return copy;
}

void TErgoManager::beatAveraged(LiveBeatChain&, const TBeat& beat)
{
    // Inside the detector's step: a failure leaving here would leave the
    // detector half way through it.
    try {
        // While recording, invalid beats are passed on too, because the study stores them;
        // otherwise only valid beats are announced.
        if (protocol_.isRecording())
            recordBeat(beat);
        else if (beat.isValid())
            notifyNewBeat(beat);
    } catch (const std::exception& failure) {
        unexpected_.failed(failure.what());
    }
}

void TErgoManager::recordBeat(const TBeat& beat)
{
    const double recordingStartTime = chain_.getRawSignal().sampleToTime(recordingStart_);
    // A beat can be finished after the recording began and yet lie before it; its study time would
    // be negative, so it is neither stored nor announced.
    if (beat.getTime() < recordingStartTime) return;
    // The shift to study time is made on a copy, leaving the chain's beat on the raw time scale.
    TBeat recorded = beat;
    recorded.setSource(beatWriter_.nextIndex(), study_.getSignal());
    recorded.shiftTime(-recordingStartTime);
    beatWriter_.add(recorded);
    // An invalid beat stays in the study's list but adds nothing to the trends, the heart rate or
    // the stage means.
    if (!recorded.isValid()) return;
    // Measured before it is announced, so observers that ask for the heart rate get one that
    // includes this beat.
    updateTrends(recorded);
    notifyNewBeat(recorded);
}

void TErgoManager::updateTrends(const TBeat& beat)
{
    measurement_.measure(beat, protocol_.getStageMETs(protocol_.getCurrentStageIndex()));
}

void TErgoManager::startProtocol(const char* dateTime)
{
    if (!qrsProcessing_) throw Exception("TErgoManager::startProtocol : QRSProcessing not enabled");
    // A second start changes nothing (the run traces it): it must not move the recording's start.
    if (!protocol_.isRecording()) recordingStart_ = chain_.getRawSignal().getSampleCount();
    // Called after recordingStart_ is set, since copying, pulses and beats all count from it once
    // recording is on.
    protocol_.start(dateTime);
}
