#pragma once
// An exercise protocol: the kind of machine it drives, stage or ramp mode, and
// its stages in run order. A plain value, copied whole: the protocol table
// keeps them, the live test works on a copy, and a study keeps its own copy
// with the stages as they were really run.

#include <string>
#include <vector>

#include "study/ErgoProtocolStage.h"

class TErgoStudy;

class TErgoProtocol {
public:
    // Types.
    static constexpr int TREADMILL = 0;
    static constexpr int ERGOMETER = 1;
    static constexpr int ECG = 2;
    static constexpr int GENERIC = 3;
    // Modes.
    static constexpr int STAGE = 0;
    static constexpr int RAMP = 1;

    int getType() const { return type_; }
    void setType(int type) { type_ = type; }
    int getMode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    bool getAutoPrint() const { return autoPrint_; }
    void setAutoPrint(bool autoPrint) { autoPrint_ = autoPrint; }
    const char* getName() const { return name_.c_str(); }
    // A null name is the empty one.
    void setName(const char* name);

    // Inserts a stage at index (clamped to [0, count]) and returns it: a new
    // default stage at the end; elsewhere a copy of the stage that stood at
    // index (which moves to index + 1), for the caller to set.
    TErgoProtocolStage& insertStage(int index);
    // Later stages move down; an index outside [0, count) is ignored.
    void deleteStage(int index);
    // A negative index gives stage 0; an index at or past the count (or any
    // index of a protocol without stages) throws
    // "TErgoProtocol::getStage : índice fuera de rango".
    TErgoProtocolStage& getStage(int index);
    const TErgoProtocolStage& getStage(int index) const;
    int getStageCount() const { return static_cast<int>(stages_.size()); }
    int countStagesOfPhase(int phase) const;
    void clearStages() { stages_.clear(); }

    // The stage running at that many seconds from the start (a time on a
    // boundary belongs to the later stage); -1 before the start and from the
    // end of the last stage on.
    int getStageAtTime(double seconds) const;
    // Seconds from the start to the stage's start; 0 for an index outside the stages.
    double getStageStartTime(int index) const;

    // The METs of the stage for the study's patient ("patient/weight" in kg,
    // for an ergometer, typed with either decimal separator); 0 for a weight
    // that is not a positive number, for a protocol of another type and for
    // an index the protocol cannot resolve.
    double computeMets(TErgoStudy* study, int stageIndex) const;

private:
    int type_ = TREADMILL;
    int mode_ = STAGE;
    bool autoPrint_ = false;
    std::string name_;
    std::vector<TErgoProtocolStage> stages_;
};
