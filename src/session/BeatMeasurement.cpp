/*
 * Turns each valid beat into trend points and stage means. measure adds the heart rate and METs
 * points, then takes the leads down one of two paths fixed at construction: points found
 * automatically and smoothed, or the calipers. Both paths end in addLevel and addSlope, so a value
 * enters the result set's trend and the stage mean together.
 */
#include "session/BeatMeasurement.h"

#include <cassert>
#include <cstddef>

#include "platform/AsciiCase.h"
#include "signal/beats/AutomaticSt.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/Signal.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

namespace {

// Counts to millimetres at 10 mm per unit.
constexpr double kMillimetresPerUnit = 10;
constexpr double kNewRateWeight = 0.2;

}  // namespace

BeatMeasurement::BeatMeasurement(TErgoStudy& study, const TBeatAverager& averager, bool automaticSt)
    : study_(study),
      averager_(averager),
      automaticSt_(automaticSt),
      gain_(study.getSignal()->getGain() * kMillimetresPerUnit),
      leadCount_(study.getSignal()->getChannelCount()),
      calipers_(study.getSignal()->getSampleRate()),
      levelSmoothers_(StageStMeans::kLeads, StSmoother(kSmoothedBeats)),
      slopeSmoothers_(StageStMeans::kLeads, StSmoother(kSmoothedBeats))
{
    // The smoother vectors hold kLeads entries and are indexed by lead, so a larger channel count
    // would index past their end.
    assert(leadCount_ <= StageStMeans::kLeads);
}

bool BeatMeasurement::automaticStChosen(TErgoDatabase& database)
{
    return !equalsIgnoringAsciiCase(database.readConfig("process/STCalc"), "manual");
}

void BeatMeasurement::restart()
{
    heartRate_ = 0;
    stageMeans_.reset();
}

void BeatMeasurement::measure(const TBeat& beat, double stageMets)
{
    TErgoResultSet& results = *study_.getResultSet();
    const double time = beat.getTime();
    const double rate = beat.getBeatValue(TBeat::heartRateValue);
    // A beat without a positive rate leaves the smoothed rate and its trend alone, but its METs
    // and ST are still taken.
    if (rate > 0) {
        // Zero stands for "no rate yet", so the first rate is not averaged with it. With 100 held,
        // a beat at 120 gives 0.8 * 100 + 0.2 * 120 = 104.
        heartRate_ = heartRate_ == 0 ? rate : (1 - kNewRateWeight) * heartRate_ + kNewRateWeight * rate;
        results.bpmTrend().add(time, rate);
    }
    results.metsTrend().add(time, stageMets);
    for (int lead = 0; lead < leadCount_; ++lead) {
        if (automaticSt_)
            measureAutomaticSt(lead, beat);
        else
            measureAtCalipers(lead, time);
    }
}

void BeatMeasurement::measureAutomaticSt(int lead, const TBeat& beat)
{
    const AutomaticSt::Measurement m =
        AutomaticSt::measure(averager_, delineator_, lead, beat.getBeatValue(TBeat::rrValue), gain_);
    // Leaving before the smoothers are fed keeps their values for the next beat that is measured.
    if (!m.measured) return;
    const auto i = static_cast<std::size_t>(lead);
    addLevel(lead, beat.getTime(), levelSmoothers_[i].add(m.level));
    addSlope(lead, beat.getTime(), slopeSmoothers_[i].add(m.slope));
}

void BeatMeasurement::measureAtCalipers(int lead, double time)
{
    const StCalipers::Reading reading =
        calipers_.read(averager_.getAverageSegment(lead), averager_.getFiducialIndex(), gain_);
    // Level and slope are tested separately: a beat may give one without the other.
    if (reading.level) addLevel(lead, time, *reading.level);
    if (reading.slope) addSlope(lead, time, *reading.slope);
}

void BeatMeasurement::addLevel(int lead, double time, double level)
{
    study_.getResultSet()->stLevelTrend(lead).add(time, level);
    stageMeans_.addLevel(lead, level);
}

void BeatMeasurement::addSlope(int lead, double time, double slope)
{
    study_.getResultSet()->stSlopeTrend(lead).add(time, slope);
    stageMeans_.addSlope(lead, slope);
}
