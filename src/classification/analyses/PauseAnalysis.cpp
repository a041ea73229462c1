/*
 * Tests each beat's RR interval on its own and records a pause when it is too long.
 */
#include "classification/analyses/PauseAnalysis.h"

#include "signal/beats/Beat.h"

TPauseAnalysis::TPauseAnalysis(double pauseIntervalSec)
    : pauseIntervalSec_(pauseIntervalSec),
      pauses_(addEpisodeResults("PAUSE", "Cantidad total de pausas", "Cantidad total de pausas por hora", "Pausas"))
{
}

void TPauseAnalysis::reset()
{
    pauses_.reset();
}

void TPauseAnalysis::processBeat(const TBeat& beat)
{
    const double rrSec = beat.getBeatValue(TBeat::rrValue);
    // Written as a negation so that a NaN interval is skipped as well.
    if (!(rrSec > pauseIntervalSec_)) return;
    // With fiducial time 12.5 s and RR 2.5 s the event starts at 10.0 s.
    pauses_.record(beat.getTime(), beat.getLeadValue(0, TBeat::fiducialColumn) - rrSec, rrSec, rrSec);
}
