/*
 * Finds, lead by lead, where a beat's QRS begins and ends, and reads the levels around it from the
 * heart signal. The bounds come from the limits of the shaped waves and not from a search in the
 * signal, so they fall on exact samples. The ST levels are relative to the same lead's PR point.
 */
#include "ecgsynth/TruthMeasurer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ecgsynth/TorsoModel.h"

namespace ecgsynth {

namespace {
constexpr double kVisibleUv = 1.0;
}

// The offsets are rounded to whole samples: at 250 Hz they are 5, 15 and 20. The heart signal is
// held by reference and must outlive the measurer.
TruthMeasurer::TruthMeasurer(const HeartSignal& heart, int sampleRateHz)
    : heart_(heart),
      isoOffset_(std::llround(0.020 * sampleRateHz)),
      st60Offset_(std::llround(0.060 * sampleRateHz)),
      st80Offset_(std::llround(0.080 * sampleRateHz))
{
}

BeatTruth TruthMeasurer::measure(const ScheduledBeat& beat, const ShapedBeat& shaped) const
{
    BeatTruth truth;
    truth.sample = shaped.fiducialSample;
    truth.type = beat.type;
    truth.bpm = 60.0 / beat.cycleSec;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        const auto l = static_cast<std::size_t>(lead);
        // Extremes that the first visible wave replaces; if no wave is visible, end stays below
        // onset and the fallback after the loop applies.
        std::int64_t onset = std::numeric_limits<std::int64_t>::max();
        std::int64_t end = std::numeric_limits<std::int64_t>::min();
        std::int64_t anyOnset = onset;
        std::int64_t anyEnd = end;
        for (const Wave& wave : shaped.waves) {
            if (!wave.partOfQrs) continue;
            anyOnset = std::min(anyOnset, wave.startSample);
            anyEnd = std::max(anyEnd, wave.endSample);
            const double peakUv = LeadDerivation::deriveUv(TorsoModel::channels(wave.amplitudeUv))[l];
            if (std::abs(peakUv) < kVisibleUv) continue;
            onset = std::min(onset, wave.startSample);
            end = std::max(end, wave.endSample);
        }
        if (end < onset) {  // a lead that sees none of the QRS: the whole span
            onset = anyOnset;
            end = anyEnd;
        }
        LeadTruth& t = truth.leads[l];
        t.qrsOnsetSample = onset;
        t.jPointSample = end;
        t.isoUv = heart_.leadsUvAt(onset - isoOffset_)[l];
        t.st60Uv = heart_.leadsUvAt(end + st60Offset_)[l] - t.isoUv;
        t.st80Uv = heart_.leadsUvAt(end + st80Offset_)[l] - t.isoUv;
    }
    return truth;
}

}  // namespace ecgsynth
