#pragma once
// Writes a stage's corrected results into the study: the stage itself, the
// per-stage and per-reading series with their maxima, the blood-pressure
// trends and the per-lead ST results. Nothing is saved here; the caller saves
// the study. Heart-rate, METs and ST trends are left as the test recorded
// them, and so is "MAX_BPM", the heart-rate trend's peak: a reading's rate
// is not the highest the heart reached.

#include <map>
#include <string>
#include <vector>

#include "study/StageRows.h"

class TErgoStudy;

struct StageEdit {
    // A target in the unit the user works in, stored through that unit
    // (TErgoProtocolStage::setParameter, which throws on an unknown unit).
    struct Load {
        std::string name;
        double value = 0;
        std::string units;
    };

    // The stage of the protocol copy and its reading (StageRow::noReading:
    // the stage has none, and no reading series, maximum or pressure trend is
    // touched).
    StageRow row;
    double durationSec = 0;
    std::vector<Load> loads;
    std::string comment;
    double mets = 0;
    double heartRate = 0;
    double systolic = 0;
    double diastolic = 0;
    double doubleProduct = 0;
    // By lead index, for the leads the caller shows.
    std::map<int, double> stLevel;
    std::map<int, double> stSlope;
};

// Does nothing for a stage outside the protocol copy.
void applyStageEdit(TErgoStudy& study, const StageEdit& edit);
