/*
 * Groups consecutive beats of one basic type and files each group as a single, a pair or a longer
 * run. Call reset first, as it prepares the trends, then processBeat in time order, then finish.
 * The run in progress lives in runLength_ and runStartSec_, and closeRun alone turns it into
 * results.
 */
#include "classification/analyses/AbnormalBeatAnalysis.h"

#include "signal/beats/Beat.h"

namespace {

constexpr double minuteSec = 60.0;
constexpr unsigned minutesPerDay = 1440;

}  // namespace

TAbnormalBeatAnalysis::TAbnormalBeatAnalysis(int basicType)
    : totalCount_(addResult<TValue>("TOTAL_COUNT", "Cantidad total de latidos")),
      totalCountPerHour_(addResult<TCountGroupTrend>("TOTAL_COUNT_PER_HOUR", "Cantidad total de latidos por hora")),
      pairs_(addEpisodeResults("PAIR", "Cantidad de pares", "Cantidad de pares por hora", "Eventos de par")),
      runs_(addEpisodeResults("RUN", "Cantidad de taquicardias", "Cantidad de taquicardias por hora",
                              "Eventos de taquicardia")),
      maxRun_(addResult<TEvent>("MAX_RUN", "Taquicardia más larga")),
      eventsPerMinute_(addResult<TCountGroupTrend>("EVENTS_PER_MINUTE", "Cantidad de eventos por minuto")),
      basicType_(basicType)
{
}

void TAbnormalBeatAnalysis::reset()
{
    totalCount_->setValue(0.0);
    resetPerHour(*totalCountPerHour_);
    pairs_.reset();
    runs_.reset();
    maxRun_->set(0.0, 0.0, 0.0);
    eventsPerMinute_->init(minuteSec, minutesPerDay);
    runLength_ = 0;
    runStartSec_ = 0.0;
    lastBeatSec_ = 0.0;
}

void TAbnormalBeatAnalysis::processBeat(const TBeat& beat)
{
    const double timeSec = beat.getTime();
    lastBeatSec_ = timeSec;
    const int type = basicTypeOf(beat);
    // The test for a negative type keeps beats without a class out even if basicType_ itself were
    // negative.
    if (type < 0 || type != basicType_) {
        closeRun(timeSec);
        return;
    }
    if (++runLength_ == 1) runStartSec_ = timeSec;
    totalCount_->setValue(totalCount_->getValue() + 1.0);
    totalCountPerHour_->add(timeSec, 1.0);
}

void TAbnormalBeatAnalysis::finish()
{
    closeRun(lastBeatSec_);
}

// With beats of the type at 10.0, 10.5 and 11.0 s and another beat at 11.6 s, it records a run of
// 3 beats from 10.0 s lasting 1.6 s.
void TAbnormalBeatAnalysis::closeRun(double endSec)
{
    if (runLength_ == 0) return;
    const double durationSec = endSec - runStartSec_;
    if (runLength_ == 2) {
        pairs_.record(runStartSec_, runStartSec_, durationSec, 2.0);
    } else if (runLength_ >= 3) {
        runs_.record(runStartSec_, runStartSec_, durationSec, runLength_);
        // Strictly greater, so the first of several equally long runs stays.
        if (runLength_ > maxRun_->getValue()) maxRun_->set(runStartSec_, durationSec, runLength_);
    }
    // Outside the branches above, so single beats count as events too.
    eventsPerMinute_->add(runStartSec_, 1.0);
    runLength_ = 0;
}
