/*
 * Generates an ECG and stores it as the signal, beat and class files of a recording. The signal
 * file is written and reopened first, because the beat list and the classes are built on that
 * signal and writeBeats reads samples back from it to decide QRS polarity. Beat times and types
 * come from the generator's own truth, not from a detector.
 */
#include "sample-studies/DisplayRecording.h"

#include <algorithm>

#include "classification/classes/BeatClass.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/FrameCodec.h"
#include "signal/beats/Beat.h"
#include "signal/core/Channel.h"

namespace displayrecording {

namespace {

using namespace ecgsynth;

// writeSignal and openSignal both pass these two values, so a file is reopened with the layout it
// was written with.
constexpr int headerBytes = 4096;
constexpr int rateHz = 1000;

SynthOptions synthOptions(const Options& options)
{
    SynthOptions synth;
    synth.seed = 21;
    synth.sampleRateHz = rateHz;
    synth.course = RateCourse::constant(options.bpm, options.seconds);
    synth.rrJitter = 0.03;
    synth.amplitudeJitter = 0.03;
    synth.wander = {0.25, 60};
    synth.muscle = {4, 4};
    synth.ectopy.ventricularProbability = options.ventricularProbability;
    synth.ectopy.supraventricularProbability = options.supraventricularProbability;
    return synth;
}

void writeSignal(const std::string& path, const SyntheticEcg& ecg, const Options& options)
{
    TRawFileSignal<short> file(path.c_str(), kLeadCount, rateHz, headerBytes, 1);
    const auto count = static_cast<std::size_t>(ecg.sampleCount);
    std::vector<std::vector<short>> leads(kLeadCount, std::vector<short>(count));
    // The generator interleaves its leads, with sample k of lead c at k * kLeadCount + c, while
    // appendChannelData takes one pointer per channel.
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t c = 0; c < kLeadCount; ++c)
            leads[c][k] = ecg.leads[k * kLeadCount + c];
    // The start is held at 0 and the end at the recording's length: a stretch from 2.0 to 3.5 s
    // fills samples 2000 to 3499. The value 2047 lies beyond clippingLimit, so LimitClippingFinder
    // can find the stretch.
    for (const auto& [from, to] : options.clipped)
        for (auto& lead : leads)
            for (std::size_t k = static_cast<std::size_t>(std::max(from, 0.0) * rateHz);
                 k < std::min(count, static_cast<std::size_t>(to * rateHz)); ++k)
                lead[k] = 2047;
    std::vector<const short*> pointers;
    for (const auto& lead : leads)
        pointers.push_back(lead.data());
    file.appendChannelData(pointers.data(), static_cast<int>(count));
}

// The numbers index the label table in installTypeLabels. Paced beats share 4, "Indeterminado",
// and no type maps to 2, "Fusión". The return after the switch covers values outside the
// enumerators.
int basicTypeOf(BeatType type)
{
    switch (type) {
        case BeatType::Normal:
            return 0;
        case BeatType::Ventricular:
            return 1;
        case BeatType::Supraventricular:
            return 3;
        case BeatType::Paced:
            return 4;
    }
    return 4;
}

void writeBeats(Recording& recording, const SyntheticEcg& ecg)
{
    // The class code for each basic type, where 0 means no class yet: a class is created at the
    // first beat of its type, so types that do not occur get none. This counts on getCode not
    // answering 0.
    int codes[TBeatClassification::basicTypeCount] = {};
    double meanRR = -1;
    for (const BeatTruth& truth : ecg.beats) {
        const int type = basicTypeOf(truth.type);
        if (codes[type] == 0) {
            TBeatClass* beatClass = recording.classes->createClass();
            beatClass->setLabel(type, type == 1 ? "ectópico" : nullptr);
            codes[type] = beatClass->getCode();
        }
        const double fiducial = static_cast<double>(truth.sample) / rateHz;
        TBeat beat(0, recording.signal.get());
        // The beat runs from 120 ms before its fiducial to 380 ms after it: a fiducial at 2.0 s
        // gives 1.88 to 2.38 s.
        beat.setTime(fiducial - 0.12);
        beat.setDuration(0.5);
        beat.setClassId(codes[type]);
        if (truth.rrMs > 0) {
            const double rr = truth.rrMs / 1000;
            // The first interval starts the mean and later ones weigh an eighth: 0.8 s followed by
            // 0.88 s gives 0.81 s. A beat without a positive rrMs gets neither value and leaves
            // the mean as it was.
            meanRR = meanRR < 0 ? rr : 0.875 * meanRR + 0.125 * rr;
            beat.setBeatValue(TBeat::rrValue, rr);
            beat.setBeatValue(TBeat::meanRRValue, meanRR);
        }
        for (int lead = 0; lead < kLeadCount; ++lead) {
            const LeadTruth& l = truth.leads[static_cast<std::size_t>(lead)];
            beat.setLeadValue(lead, TBeat::fiducialColumn, fiducial);
            beat.setLeadValue(lead, TBeat::pWaveColumn, fiducial - 0.16);
            beat.setLeadValue(lead, TBeat::qWaveColumn, static_cast<double>(l.qrsOnsetSample) / rateHz);
            beat.setLeadValue(lead, TBeat::rWaveColumn, fiducial);
            beat.setLeadValue(lead, TBeat::sWaveColumn, static_cast<double>(l.jPointSample) / rateHz);
            beat.setLeadValue(lead, TBeat::tWaveColumn, fiducial + 0.3);
            // Upright where the main wave peaks above the level the QRS leaves, as the
            // detector marks it: the averager takes only beats with an upright R.
            const int peak = recording.signal->getSample(lead, static_cast<int>(truth.sample));
            const int onset = recording.signal->getSample(lead, static_cast<int>(l.qrsOnsetSample));
            beat.setLeadValue(lead, TBeat::qrsPolarityColumn, peak > onset ? 1 : -1);
        }
        // The list takes the beat first, since the class is given what the list's addBeat returns,
        // not the local beat.
        recording.classes->getClass(codes[type])->addBeat(recording.beats->addBeat(beat));
    }
}

}  // namespace

bool LimitClippingFinder::find(int channel, int fromSample, int toSample, int& runStart, int& runEnd)
{
    return signal_.getChannel(channel)->findOutOfRange(fromSample, toSample, -clippingLimit, clippingLimit, &runStart,
                                                       &runEnd);
}

void installTypeLabels()
{
    // The table is the process's: labels already there (set by the program or by a test) are kept.
    const auto current = TBeatClassification::basicTypeLabels();
    // Follows the numbering of basicTypeOf and needs an entry for each of the basicTypeCount
    // types, as the loop indexes it by type.
    const char* labels[] = {"Normal", "Ventricular", "Fusión", "Supra ventricular", "Indeterminado"};
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        if (current[static_cast<std::size_t>(type)].empty()) TBeatClassification::setBasicTypeLabel(type, labels[type]);
}

std::unique_ptr<TRawFileSignal<short>> openSignal(const std::string& path)
{
    auto signal = std::make_unique<TRawFileSignal<short>>(path.c_str(), kLeadCount, rateHz, headerBytes, 0);
    signal->setBits(kResolutionBits);
    signal->setRange(-kRangeMv, kRangeMv);
    for (int lead = 0; lead < kLeadCount; ++lead)
        signal->getChannel(lead)->setName(std::string(leadName(static_cast<Lead>(lead))).c_str());
    return signal;
}

// Recording declares signal, beats and classes in that order, so when it is destroyed the classes
// go first and the signal, whose pointer the other two were given, goes last.
Recording write(const std::string& folder, const Options& options)
{
    installTypeLabels();
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(synthOptions(options));
    Recording recording;
    recording.signalPath = folder + "/recording.ecg";
    writeSignal(recording.signalPath, ecg, options);
    recording.signal = openSignal(recording.signalPath);
    recording.beats =
        std::make_unique<TRawFileBeatList>(recording.signal.get(), (folder + "/recording.beats").c_str(), 1);
    recording.classes = std::make_unique<TRawFileBeatClassification>(recording.signal.get(), recording.beats.get(),
                                                                     (folder + "/recording.classes").c_str(),
                                                                     TRawFileBeatClassification::createMode);
    writeBeats(recording, ecg);
    recording.pacemakerPulses = options.pacemakerPulses;
    return recording;
}

}  // namespace displayrecording
