/*
 * Turns a beat's wave times into a QRS interval, measures the power of an averaged lead and steps
 * over invalid beats. isInQrs rests on qrsRegion, so the limits are worked out in one place; no
 * state is kept between calls.
 */
#include "signal/filters/AdaptiveGaussian.h"

#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatList.h"
#include "signal/core/VectorPropio.h"

namespace {

// The offset moves only times that exist, so an absent wave stays 0.
double waveTime(const TBeat& beat, int lead, int column, double offsetSec)
{
    return beat.hasLeadValue(lead, column) ? beat.getLeadValue(lead, column) + offsetSec : 0.0;
}

}  // namespace

namespace AdaptiveGaussian {

bool isInQrs(const TBeat& beat, int sample, int lead, int rateHz)
{
    return qrsRegion(beat, lead).holds(sample, rateHz);
}

QrsRegion qrsRegion(const TBeat& beat, int lead, double offsetSec)
{
    const double q = waveTime(beat, lead, TBeat::qWaveColumn, offsetSec);
    const double r = waveTime(beat, lead, TBeat::rWaveColumn, offsetSec);
    const double s = waveTime(beat, lead, TBeat::sWaveColumn, offsetSec);
    double start = q > 0 ? q - 0.05 : r > 0 ? r - 0.08 : 0.0;
    double end = s > 0 ? s + 0.04 : r > 0 ? r + 0.07 : 0.0;
    // One missing limit replaces both: S alone gives an end but no start, so the fiducial decides.
    if (start == 0.0 || end == 0.0) {
        const double fiducial = waveTime(beat, lead, TBeat::fiducialColumn, offsetSec);
        start = fiducial - 0.1;
        end = fiducial + 0.1;
    }
    return {start, end};
}

double referencePower(const TBeatAverager& averager, int lead)
{
    // At 1000 Hz c is 200, so 400 values are measured; the pre-fiducial part must hold at least c.
    const int c = averager.getSampleRate() * 200 / 1000;
    const VectorPropio& average = averager.getAverage(lead);
    VectorPropio around(average.getData() + averager.getPreFiducialLength() - c, 2 * c);
    around.subtract(around.mean());
    return around.energy() / (2 * c);
}

bool skipInvalid(const TBeatList& beats, TBeat& beat)
{
    while (!beat.isValid())
        if (!beats.getNextBeat(beat.getId(), beat)) return false;
    return true;
}

}  // namespace AdaptiveGaussian
