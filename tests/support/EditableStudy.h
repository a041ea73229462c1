#pragma once
// A study with a real beat list and classification in a temporary folder:
// six beats, unclassified, and one analysis that writes a trace line each time
// it runs, so window tests can edit beats and see the analyses run in order
// with their own trace lines.

#include <string>

#include "classification/analyses/ErgoAnalysis.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoStudy.h"
#include "support/TempFolder.h"
#include "trace/Traza.h"

class TracingAnalysis final : public TErgoAnalysis {
public:
    static constexpr const char* kLine = "analisis ejecutado";
    void reset() override { Traza::instancia()->imprimir(0, kLine); }
    void processBeat(const TBeat&) override {}
    void finish() override {}
};

class EditableStudy {
public:
    EditableStudy()
    {
        study.setSignal(&signal);
        study.setBeatList(&beats);
        study.setBeatClassification(&classes);
        study.registerAnalysis("tracing", &analysis);
        for (int i = 0; i < 6; ++i) {
            TBeat beat(0, &signal);
            for (int lead = 0; lead < 2; ++lead) {
                beat.setLeadValue(lead, TBeat::fiducialColumn, 1.0005 + i * 0.8);
                beat.setLeadValue(lead, TBeat::rWaveColumn, 1.0005 + i * 0.8);
            }
            beat.setBeatValue(TBeat::rrValue, i == 0 ? 0.0 : 0.8);
            classes.getUnclassifiedClass()->addBeat(beats.addBeat(beat));
        }
    }

    // Deletes the beat: the analyses are then out of date and the study's observers told once.
    void editBeat(int beatId) { study.deleteBeat(beatId); }

    TempFolder folder;
    TBufferedSignal<double> signal{20, 200, 2, 20};
    TRawFileBeatList beats{&signal, folder.file("00000001.beats").c_str(), 1};
    TRawFileBeatClassification classes{&signal, &beats, folder.file("00000001.class").c_str(),
                                       TRawFileBeatClassification::createMode};
    TracingAnalysis analysis;
    TErgoStudy study;
};
