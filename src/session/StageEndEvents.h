#pragma once
// The event that marks the end of a stage in the study's event list, 11 s
// before the stage change (at 0 for a change in the first 11 s), 7 s long,
// shown in the report when the stage's print flag is set.
//
// In stage mode every stage gets one, counted per phase: the translated
// "Fin de etapa %iº " with the count of that phase's stages so far, followed
// by the translated phase name ("Fin de etapa 2º Esfuerzo" for the second
// exercise stage). In ramp mode only stages with the print flag get one,
// named by their phase alone. The list is saved after each; a failed save is
// reported through the write report. Main thread only.

#include <map>

class StudyWriteReport;
class TErgoEventList;
class TErgoProtocolStage;

class StageEndEvents {
public:
    // Neither is owned; both must outlive this.
    StageEndEvents(TErgoEventList& events, StudyWriteReport& saveReport) : events_(events), saveReport_(saveReport) {}

    // The finished stage of a protocol in that mode, closed at changeTime
    // seconds of recording.
    void add(const TErgoProtocolStage& finished, int protocolMode, double changeTime);

private:
    TErgoEventList& events_;
    StudyWriteReport& saveReport_;
    std::map<int, int> stagesPerPhase_;
};
