// The study's analysis run: the six analyses, in the order the study adds
// them, over 100000 classified beats of 13 leads (about 24 hours at 70 bpm),
// once held in memory in a beat list of packed records and once read through
// a study's beat file (in the page cache). One iteration is one whole
// analyze; the budgets are 20 ms in memory and 100 ms through the file.
// The beats mix normal rhythm with ventricular pairs, runs, bigeminy,
// trigeminy, supraventricular beats, pauses and slow and fast stretches.

#include <benchmark/benchmark.h>

#include <vector>

#include "BasicTypeLabels.h"
#include "TempFile.h"
#include "classification/analyses/AbnormalBeatAnalysis.h"
#include "classification/analyses/ArrhythmiaAnalysis.h"
#include "classification/analyses/BigeminyAnalysis.h"
#include "classification/analyses/ErgoAnalyzer.h"
#include "classification/analyses/PauseAnalysis.h"
#include "classification/analyses/TrigeminyAnalysis.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/files/RawFileBeatList.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kBeats = 100000;

// Class codes 1 to 5 are labelled with basic types 0 to 4.
constexpr const char kRhythm[] = "NNNNNNNNVNNNNVVNNNNNVVVVNNNNVNVNVNVNNNNNNVNNVNNVNNVNNNSNNNSSSNNNNFNNNQNNNN";

int classCode(char letter)
{
    switch (letter) {
        case 'V':
            return 2;
        case 'F':
            return 3;
        case 'S':
            return 4;
        case 'Q':
            return 5;
        default:
            return 1;
    }
}

void storeBeats(TBeatList& list, TSignal* signal)
{
    double fiducialSec = 1.0;
    for (int i = 0; i < kBeats; ++i) {
        const char letter = kRhythm[static_cast<std::size_t>(i) % (sizeof(kRhythm) - 1)];
        // Slow and fast stretches of a few hundred beats, and a pause now and then.
        const int stretch = (i / 400) % 5;
        double rrSec = stretch == 1 ? 1.2 : stretch == 3 ? 0.45 : 0.85;
        if (letter == 'V') rrSec *= 0.7;
        if (i % 997 == 0) rrSec = 2.6;
        fiducialSec += rrSec;
        TBeat beat(i, signal);
        beat.setTime(fiducialSec - 0.2);
        beat.setDuration(0.45);
        for (int lead = 0; lead < kLeads; ++lead)
            beat.setLeadValue(lead, 0, fiducialSec);
        beat.setBeatValue(0, rrSec);
        beat.setBeatValue(1, rrSec);
        beat.setBeatValue(2, 60.0 / rrSec);
        beat.setClassId(i % 211 == 0 ? -1 : classCode(letter));
        beat.setValid(i % 211 != 0);
        list.addBeat(beat);
    }
}

// The signal of every study here; it holds no samples, its leads fix the record size.
TBufferedSignal<short> studySignal(kRateHz, 10 * kRateHz, kLeads, kRateHz);

// A beat list's classification, as a study holds it, one class per basic type.
struct Study {
    explicit Study(TBeatList& list)
        : classes((installBasicTypeLabels(), &studySignal), &list, classFile.path(),
                  TRawFileBeatClassification::createMode)
    {
        for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
            classes.createClass(type + 1)->setLabel(type, nullptr);
    }

    TempFile classFile;
    TRawFileBeatClassification classes;
};

void analyzeStudy(benchmark::State& state, TBeatClassification& classes)
{
    TArrhythmiaAnalysis arrhythmia(60, 120);
    TBigeminyAnalysis bigeminy;
    TPauseAnalysis pause(2.0);
    TAbnormalBeatAnalysis psvc(3);
    TAbnormalBeatAnalysis pvc(1);
    TTrigeminyAnalysis trigeminy;
    for (auto _ : state) {
        TErgoAnalyzer analyzer;
        for (TErgoAnalysis* analysis :
             std::initializer_list<TErgoAnalysis*>{&arrhythmia, &bigeminy, &pause, &psvc, &pvc, &trigeminy})
            analyzer.addAnalysis(analysis);
        analyzer.analyze(&classes);
    }
    state.counters["pvc"] = dynamic_cast<TValue*>(pvc.getResult("TOTAL_COUNT"))->getValue();
    state.counters["bigeminy"] = dynamic_cast<TValue*>(bigeminy.getResult("BIGEMINY_COUNT"))->getValue();
    state.counters["pauses"] = dynamic_cast<TValue*>(pause.getResult("PAUSE_COUNT"))->getValue();
    state.counters["beats_per_second"] = benchmark::Counter(kBeats, benchmark::Counter::kIsIterationInvariantRate);
}

void sixAnalysesInMemory(benchmark::State& state)
{
    TBufferedBeatList list(&studySignal, kBeats);
    storeBeats(list, &studySignal);
    Study study(list);
    analyzeStudy(state, study.classes);
}

void sixAnalysesThroughBeatFile(benchmark::State& state)
{
    const TempFile beatFile;
    {
        TRawFileBeatList written(&studySignal, beatFile.path(), 1);
        storeBeats(written, &studySignal);
        written.flush();
    }
    TRawFileBeatList list(&studySignal, beatFile.path(), 0);
    Study study(list);
    analyzeStudy(state, study.classes);
    state.counters["file_errors"] = list.hasFileError() ? 1 : 0;
}

}  // namespace

BENCHMARK(sixAnalysesInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(sixAnalysesThroughBeatFile)->Unit(benchmark::kMillisecond)->UseRealTime();
