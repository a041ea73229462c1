#pragma once
// What a live test measures on every valid beat it records: the smoothed
// heart rate, the heart-rate and METs trends, and per lead the ST level and
// slope on the averaged beat, with the running means of the stage.
//
// ST is measured either automatically, at the points the delineator finds on
// the averaged beat reduced to 250 Hz (AutomaticSt), each value smoothed over
// the lead's last three, or at the operator's calipers on the averaged beat
// at its own rate, unsmoothed. Levels are in millimetres and slopes in
// millimetres per second: the study signal's gain times 10 (10 mm per unit).
// A lead whose points are not found, or lie off the averaged segment, gives
// no value for that beat: no trend point, its stage mean unchanged.
//
// Trend points go into the study's result set at the beat's time (seconds
// from the recording start). The study and the averager are not owned and
// must outlive this; the study's signal must be attached, with at most 16
// channels, the averager's leads covering them. Main thread only.

#include <vector>

#include "session/StCalipers.h"
#include "session/StSmoother.h"
#include "session/StageStMeans.h"
#include "signal/beats/BeatDelineator.h"

class TBeat;
class TBeatAverager;
class TErgoDatabase;
class TErgoStudy;

class BeatMeasurement {
public:
    // Values each smoother averages.
    static constexpr int kSmoothedBeats = 3;

    BeatMeasurement(TErgoStudy& study, const TBeatAverager& averager, bool automaticSt);

    // The setting "process/STCalc": automatic ST unless it is "manual" in any case.
    static bool automaticStChosen(TErgoDatabase& database);

    // Measures one valid recorded beat, the averager already holding it;
    // stageMets are the METs of the running stage.
    void measure(const TBeat& beat, double stageMets);

    // The smoothed heart rate in beats per minute: each beat's own rate
    // weighs 0.2 against the rate before, the first one alone.
    double getHeartRate() const { return heartRate_; }
    // A new recording: heart rate 0 and a new stage. The ST smoothers keep
    // their values, as they do across stages.
    void restart();
    // The running stage's means; reset them when a stage begins.
    StageStMeans& stageMeans() { return stageMeans_; }
    const StageStMeans& stageMeans() const { return stageMeans_; }

    bool isAutomaticST() const { return automaticSt_; }
    StCalipers& calipers() { return calipers_; }
    const StCalipers& calipers() const { return calipers_; }

private:
    void measureAutomaticSt(int lead, const TBeat& beat);
    void measureAtCalipers(int lead, double time);
    void addLevel(int lead, double time, double level);
    void addSlope(int lead, double time, double slope);

    TErgoStudy& study_;
    const TBeatAverager& averager_;
    bool automaticSt_;
    double gain_;
    int leadCount_;
    StCalipers calipers_;
    TBeatDelineator delineator_;
    std::vector<StSmoother> levelSmoothers_;
    std::vector<StSmoother> slopeSmoothers_;
    StageStMeans stageMeans_;
    double heartRate_ = 0;
};
