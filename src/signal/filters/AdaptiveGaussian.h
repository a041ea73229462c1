#pragma once
// What the off-line and on-line adaptive Gaussian filters take from the
// beats: the QRS regions in which the noise estimate counts less, and the
// reference power of each lead, the scale against which the noise is judged.

class TBeat;
class TBeatAverager;
class TBeatList;

namespace AdaptiveGaussian {

// A lead whose reference power is below this is passed through unchanged.
inline constexpr double kMinReferencePower = 433;
// Inside a QRS region the noise estimate is divided by 6² = 36.
inline constexpr int kQrsFactor = 6;

// Whether start <= sample / rateHz <= end for the lead's QRS region, in
// seconds on the beat's own time axis, with Q, R, S the lead's wave times
// (lead columns 2, 3, 4; 0 when absent) and F its fiducial time (column 0):
//   start = Q − 0.05 if Q > 0, else R − 0.08 if R > 0, else 0;
//   end   = S + 0.04 if S > 0, else R + 0.07 if R > 0, else 0;
//   when start or end is 0: start = F − 0.1, end = F + 0.1.
bool isInQrs(const TBeat& beat, int sample, int lead, int rateHz);

// The lead's QRS region of isInQrs, [start, end] in seconds on the beat's
// axis: the beat's own, or moved by offsetSec (as TBeat::shiftTime would
// move the beat before).
struct QrsRegion {
    double start;
    double end;
    bool holds(int sample, int rateHz) const
    {
        const double t = static_cast<double>(sample) / rateHz;
        return start <= t && t <= end;
    }
};
QrsRegion qrsRegion(const TBeat& beat, int lead, double offsetSec = 0.0);

// The power of the lead's average around its R wave: the 2c values of the
// averager's average that start c before the R wave's index (the averager's
// pre-fiducial length), c = rate × 200 / 1000, less their mean, energy / 2c.
// 0 while no beat is averaged.
double referencePower(const TBeatAverager& averager, int lead);

// Steps forward from beat (a beat of the list) to the first valid one, beat
// itself when it is valid; false when none is left.
bool skipInvalid(const TBeatList& beats, TBeat& beat);

}  // namespace AdaptiveGaussian
