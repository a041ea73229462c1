#pragma once
// Counts the beats of one basic type (1 ventricular for "PVC", 3
// supraventricular for "PSVC") and groups consecutive ones into runs: a
// single beat, a pair (exactly two) or a run of three or more (a tachycardia
// in the result names). A run is closed by the first beat that is not of the
// type (an unclassified beat, a code without a class, an unlabelled class or a
// class of any other basic type) and lasts from its first beat's time to the
// closing beat's time; finish closes a run still open at the last beat's time.
//
// Results (tag 0, key: Spanish name):
//   "TOTAL_COUNT" (TValue): "Cantidad total de latidos", beats of the type
//   "PAIR_COUNT" (TValue): "Cantidad de pares"
//   "RUN_COUNT" (TValue): "Cantidad de taquicardias", runs of 3 or more
//   "MAX_RUN" (TEvent): "Taquicardia más larga", the first longest run
//     (start, duration, beats); all 0 when there is none
//   "TOTAL_COUNT_PER_HOUR": "Cantidad total de latidos por hora", each beat at its time
//   "PAIR_COUNT_PER_HOUR": "Cantidad de pares por hora", each pair at its start
//   "RUN_COUNT_PER_HOUR": "Cantidad de taquicardias por hora", each run at its start
//   "EVENTS_PER_MINUTE" (1440 groups of 60 s): "Cantidad de eventos por
//     minuto", closed runs of any length, single beats included, at their start
//   "PAIR_EVENTS": "Eventos de par", (start, duration, 2) per pair
//   "RUN_EVENTS": "Eventos de taquicardia", (start, duration, beats) per run

#include "classification/analyses/ErgoAnalysis.h"
#include "signal/results/Event.h"

class TAbnormalBeatAnalysis : public TErgoAnalysis {
public:
    explicit TAbnormalBeatAnalysis(int basicType);

    int getBasicType() const { return basicType_; }

    void reset() override;
    void processBeat(const TBeat& beat) override;
    void finish() override;

private:
    void closeRun(double endSec);

    TValue* totalCount_;
    TCountGroupTrend* totalCountPerHour_;
    EpisodeResults pairs_;
    EpisodeResults runs_;
    TEvent* maxRun_;
    TCountGroupTrend* eventsPerMinute_;

    int basicType_;
    int runLength_ = 0;
    double runStartSec_ = 0.0;
    double lastBeatSec_ = 0.0;
};
