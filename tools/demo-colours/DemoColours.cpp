/*
 * Builds a short synthetic ECG and writes its signal, beat list and classes, all derived from one
 * SyntheticEcg. A search over seeds picks the recording, its samples go to the signal file, and
 * that file is opened again so that the beats and classes can be built on it. Each true beat then
 * gets a basic type, the class made when that type first occurred, and its wave points. The order
 * matters, because the beat list and the classification take pointers to the reopened signal.
 */
#include "DemoColours.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/FrameCodec.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"

namespace democolours {

namespace {

using namespace ecgsynth;

constexpr int kHeaderBytes = 4096;
constexpr int kBits = 12;
constexpr double kShownSeconds = 3;
// The basic types the colour sets name: "Normal", "Ventricular", "Supra ventricular", "Indeterminado".
constexpr int kNormal = 0;
// These values index both labels and codes in write(), so they must keep to the order of the
// labels there. Type 2 is labelled too, but basicTypeOf never returns it.
constexpr int kVentricular = 1;
constexpr int kSupraventricular = 3;
constexpr int kIndeterminate = 4;

SynthOptions optionsWithSeed(std::uint64_t seed)
{
    SynthOptions synth;
    synth.seed = seed;
    synth.sampleRateHz = kRateHz;
    // At 110 beats a minute the RR interval is about 0.55 s, so only about five beats fall into
    // the stretch that showsEveryType examines, and four of them have to be of the right types.
    synth.course = RateCourse::constant(110, kSeconds);
    synth.rrJitter = 0.02;
    synth.ectopy.ventricularProbability = 0.2;
    synth.ectopy.supraventricularProbability = 0.2;
    return synth;
}

bool showsEveryType(const SyntheticEcg& ecg)
{
    int normal = 0;
    bool ventricular = false;
    bool supraventricular = false;
    for (const BeatTruth& beat : ecg.beats) {
        // Stopping at the first late beat relies on the beats being in time order. A beat at
        // sample 700 lies at 2.8 s, past the limit of 2.7 s, and does not count.
        if (static_cast<double>(beat.sample) / kRateHz >= kShownSeconds - 0.3) break;
        normal += beat.type == BeatType::Normal;
        ventricular |= beat.type == BeatType::Ventricular;
        supraventricular |= beat.type == BeatType::Supraventricular;
    }
    // Two normal beats: one of them is shown as indeterminate.
    return normal >= 2 && ventricular && supraventricular;
}

// The first seed whose first seconds hold every beat type, so the recording is the same at every build.
SyntheticEcg synthesize()
{
    // The search has no upper limit, so the options and showsEveryType must stay satisfiable
    // together. Changing either can select another seed and so another recording.
    for (std::uint64_t seed = 1;; ++seed) {
        SyntheticEcg ecg = EcgSynthesizer::synthesize(optionsWithSeed(seed));
        if (showsEveryType(ecg)) return ecg;
    }
}

// The local file object is destroyed on return, before write() opens the same path again.
void writeSignal(const std::string& path, const SyntheticEcg& ecg)
{
    TRawFileSignal<short> file(path.c_str(), kLeadCount, kRateHz, kHeaderBytes, 1);
    // The unit's counts are rescaled to the recording's wider range.
    const double scale = kCountUv / 1000 / (2 * kRangeMv / (1 << kBits));
    const auto count = static_cast<std::size_t>(ecg.sampleCount);
    std::vector<std::vector<short>> leads(kLeadCount, std::vector<short>(count));
    // The synthesized samples are interleaved by frame, while the file takes one array per lead:
    // with 13 leads, sample 2 of lead 1 is at index 27. One count of the recording is 30 / 4096
    // mV, so 1 mV becomes about 137 counts.
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t c = 0; c < kLeadCount; ++c)
            leads[c][k] = static_cast<short>(std::lround(ecg.leads[k * kLeadCount + c] * scale));
    std::vector<const short*> pointers;
    for (const auto& lead : leads)
        pointers.push_back(lead.data());
    file.appendChannelData(pointers.data(), static_cast<int>(count));
}

// The caller keeps indeterminateGiven for the whole recording, so at most one normal beat is
// turned into an indeterminate one. Types without a case of their own become indeterminate as
// well.
int basicTypeOf(const BeatTruth& truth, bool& indeterminateGiven)
{
    switch (truth.type) {
        case BeatType::Ventricular:
            return kVentricular;
        case BeatType::Supraventricular:
            return kSupraventricular;
        case BeatType::Normal:
            // The second normal beat stands for the beats the classification could not name.
            if (!indeterminateGiven && truth.rrMs > 0) {
                indeterminateGiven = true;
                return kIndeterminate;
            }
            return kNormal;
        default:
            return kIndeterminate;
    }
}

}  // namespace

void write(const std::string& folder)
{
    // The classes are labelled with the types' source texts, as the program labels them before translating.
    const char* labels[] = {"Normal", "Ventricular", "Fusión", "Supra ventricular", "Indeterminado"};
    // labels has five entries, so basicTypeCount must not exceed 5.
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        TBeatClassification::setBasicTypeLabel(type, labels[type]);
    const SyntheticEcg ecg = synthesize();
    const std::string signalPath = folder + "/demoColores.ecg";
    writeSignal(signalPath, ecg);
    // The bits and the range set below must match the scale in writeSignal, or the amplitudes
    // would come out wrong. signal is declared before beats and classes so that it is destroyed
    // after them.
    TRawFileSignal<short> signal(signalPath.c_str(), kLeadCount, kRateHz, kHeaderBytes, 0);
    signal.setBits(kBits);
    signal.setRange(-kRangeMv, kRangeMv);
    TRawFileBeatList beats(&signal, (folder + "/demoColores.beats").c_str(), 1);
    TRawFileBeatClassification classes(&signal, &beats, (folder + "/demoColores.class").c_str(),
                                       TRawFileBeatClassification::createMode);
    // The class code of each basic type, where 0 means that no class has been made yet. This
    // relies on createClass giving codes other than 0.
    int codes[TBeatClassification::basicTypeCount] = {};
    bool indeterminateGiven = false;
    for (const BeatTruth& truth : ecg.beats) {
        const int type = basicTypeOf(truth, indeterminateGiven);
        if (codes[type] == 0) {
            TBeatClass* beatClass = classes.createClass();
            beatClass->setLabel(type, nullptr);
            codes[type] = beatClass->getCode();
        }
        // A beat at sample 250 has its fiducial at 1 s and spans 0.88 s to 1.38 s.
        const double fiducial = static_cast<double>(truth.sample) / kRateHz;
        TBeat beat(0, &signal);
        beat.setTime(fiducial - 0.12);
        beat.setDuration(0.5);
        beat.setClassId(codes[type]);
        for (int lead = 0; lead < kLeadCount; ++lead) {
            // Q and S follow the lead's own QRS onset and J point, while P, R and T sit at fixed
            // offsets from the common fiducial and are the same in every lead.
            const LeadTruth& l = truth.leads[static_cast<std::size_t>(lead)];
            beat.setLeadValue(lead, TBeat::fiducialColumn, fiducial);
            beat.setLeadValue(lead, TBeat::pWaveColumn, fiducial - 0.16);
            beat.setLeadValue(lead, TBeat::qWaveColumn, static_cast<double>(l.qrsOnsetSample) / kRateHz);
            beat.setLeadValue(lead, TBeat::rWaveColumn, fiducial);
            beat.setLeadValue(lead, TBeat::sWaveColumn, static_cast<double>(l.jPointSample) / kRateHz);
            beat.setLeadValue(lead, TBeat::tWaveColumn, fiducial + 0.28);
        }
        classes.getClass(codes[type])->addBeat(beats.addBeat(beat));
    }
}

}  // namespace democolours
