// The post-test classification of a 30-minute 13-lead recording of the
// synthetic generator (an exercise test from 90 to 190 bpm with noise and
// ventricular and supraventricular beats, about 4000 beats): the recording
// goes once through the live detection chain, its beats are stored with the
// whole 1000 Hz recording, and one iteration is one classifyRecordedBeats on
// a new class file (250 Hz view, wavelet, clusters, classes, labelling and
// both saves). The budget is 1 s on one core.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BasicTypeLabels.h"
#include "TempFile.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/PostTestClassification.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "qrs-eval/StoredRecording.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"

namespace {

using namespace ecgsynth;

// Room for every beat of 30 minutes up to 190 bpm.
constexpr int kBeatCapacity = 10000;

SynthOptions thirtyMinutes()
{
    SynthOptions options;
    options.seed = 30;
    options.course = RateCourse::exerciseTest(240, 1140, 420, 90, 190);
    options.rrJitter = 0.02;
    options.amplitudeJitter = 0.03;
    options.wander = {0.25, 100};
    options.muscle = {5, 15};
    options.ectopy.ventricularProbability = 0.03;
    options.ectopy.supraventricularProbability = 0.03;
    return options;
}

// The study when the live test window closes: the stored recording and the detected beats.
struct Study {
    Study()
    {
        const qrseval::UnitLeads leads = qrseval::unitLeads(EcgSynthesizer::synthesize(thirtyMinutes()));
        signal = qrseval::storedRecording(leads);
        beats = std::make_unique<TBufferedBeatList>(signal.get(), kBeatCapacity);
        qrseval::BeatListFiller filler(*beats);
        qrseval::LiveOptions live;
        live.observer = &filler;
        qrseval::runLive(leads, live);
        durationSec = static_cast<double>(leads.front().size()) / qrseval::kUnitRateHz;
    }

    std::unique_ptr<TBufferedSignal<short>> signal;
    std::unique_ptr<TBufferedBeatList> beats;
    double durationSec = 0;
};

void classifyThirtyMinuteRecording(benchmark::State& state)
{
    installBasicTypeLabels();
    Study study;
    const TempFile classFile;
    int classes = 0;
    for (auto _ : state) {
        TRawFileBeatClassification classification(study.signal.get(), study.beats.get(), classFile.path(),
                                                  TRawFileBeatClassification::createMode);
        classifyRecordedBeats(*study.signal, *study.beats, classification, true);
        classes = classification.getClassCount();
    }
    state.counters["beats"] = study.beats->getCount();
    state.counters["classes"] = classes;
    state.counters["minutes"] = study.durationSec / 60;
}

}  // namespace

BENCHMARK(classifyThirtyMinuteRecording)->Unit(benchmark::kMillisecond)->UseRealTime();
