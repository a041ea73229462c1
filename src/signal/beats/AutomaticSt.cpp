/*
 * Measures ST level and slope on an averaged beat in three steps: reduce to 250 Hz, let the
 * delineator find the waves, then read the signal at points set from them. measure() only fetches
 * the segment, rate and R position from the averager for measureSegment(). The delineator is the
 * caller's and is changed by each call, so its results must be read before the next lead is
 * measured.
 */
#include "signal/beats/AutomaticSt.h"

#include <cassert>

#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatDelineator.h"
#include "signal/core/ExtendedPrecision.h"

namespace AutomaticSt {

namespace {

constexpr double kIsoBeforeOnset = 2.5;
constexpr double kLevelAfterEnd = 2.5;
constexpr double kSlopeEndAfterEnd = 20;

int truncated(double value)
{
    return ExtendedPrecision::truncate(value);
}

}  // namespace

VectorPropio decimate(const VectorPropio& v, int factor)
{
    assert(factor >= 1);
    // Whole groups only, which keeps i * factor + k below the length of v.
    const int count = v.getCount() / factor;
    VectorPropio reduced(count);
    for (int i = 0; i < count; ++i) {
        double sum = 0;
        for (int k = 0; k < factor; ++k)
            sum += *v.at(i * factor + k);
        *reduced.at(i) = sum / factor;
    }
    return reduced;
}

Measurement measureSegment(const VectorPropio& segment, int rateHz, int fiducialIndex, TBeatDelineator& delineator,
                           double rrSec, double gain)
{
    Measurement m;
    const int factor = rateHz / kRateHz;
    // A rate of 300 Hz gives factor 1 but leaves a remainder of 50, so it is not measured.
    if (factor < 1 || rateHz % kRateHz != 0) return m;
    const VectorPropio s = factor > 1 ? decimate(segment, factor) : segment;
    // The R wave's index is reduced with the segment: at 1000 Hz, index 402 becomes 100, the group
    // of samples 400 to 403.
    delineator.delineate(s, kRateHz, fiducialIndex / factor, ExtendedPrecision::truncatedProduct(rrSec, kRateHz));
    m.pEnd = delineator.getPOffset();
    m.qrsOnset = delineator.getQRSOnset();
    m.qrsEnd = delineator.getQRSOffset();
    // The wave positions are already stored, so an unmeasured result still tells which of them
    // were found.
    if (m.qrsOnset == 0 || m.qrsEnd == 0) return m;

    // With a P end at 90 and the onset at 101, iso is 95; without a P end, 101 - 2.5 = 98.5 gives
    // 98.
    m.iso = m.pEnd != 0 ? (m.pEnd + m.qrsOnset) / 2 : truncated(m.qrsOnset - kIsoBeforeOnset);
    m.j = truncated(m.qrsEnd + kLevelAfterEnd);
    // A QRS end at 130 puts j at 132 and st at 150, so the slope spans 18 samples.
    m.st = truncated(m.qrsEnd + kSlopeEndAfterEnd);
    // The delineator's searches keep every point inside an averaged segment:
    // the QRS end lies at most 49 samples after the fiducial index (74 or
    // more of 200 or more values), the onset at least 41 before it.
    assert(m.iso >= 0 && m.st < s.getCount());

    const double atJ = *s.at(m.j);
    m.level = (atJ - *s.at(m.iso)) * gain;
    // Multiplying by the rate turns a change per sample into a change per second.
    m.slope = m.j < m.st ? gain * kRateHz * (*s.at(m.st) - atJ) / (m.st - m.j) : 0;
    m.measured = true;
    return m;
}

Measurement measure(const TBeatAverager& averager, TBeatDelineator& delineator, int lead, double rrSec, double gain)
{
    return measureSegment(averager.getAverageSegment(lead), averager.getSampleRate(), averager.getFiducialIndex(),
                          delineator, rrSec, gain);
}

}  // namespace AutomaticSt
