#include "session/BeatRefinement.h"

#include <algorithm>
#include <array>

#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"

namespace BeatRefinement {

namespace {

constexpr std::array<double, kKernelTaps / 2> kKernelHalf = {
    0.0044187, 0.0050091, 0.0066567, 0.0093325, 0.0129581, 0.0174084, 0.0225163, 0.0280805,
    0.0338744, 0.0396563, 0.0451811, 0.0502114, 0.0545289, 0.0579451, 0.0603098, 0.0615189,
};

constexpr std::array<int, 5> kWaveColumns = {TBeat::pWaveColumn, TBeat::qWaveColumn, TBeat::rWaveColumn,
                                             TBeat::sWaveColumn, TBeat::tWaveColumn};

bool allowsMinimum(int column)
{
    return column == TBeat::qWaveColumn || column == TBeat::sWaveColumn;
}

// Sets the elements of smoothed that findLocalPeak reads around center to those of the whole smoothing (the
// convolution advanced by kKernelAdvance, zeros past its end), forming only them: a beat's few waves read a few
// dozen of the smoothed samples of every lead.
void smoothAround(const VectorPropio& samples, const VectorPropio& kernel, int center, VectorPropio& smoothed)
{
    const long long count = smoothed.getCount();
    const long long begin = std::max<long long>(0, static_cast<long long>(center) - kSearchReach - 1);
    const long long end = std::min<long long>(count, static_cast<long long>(center) + kSearchReach + 2);
    if (begin >= end) return;
    const long long formedEnd = std::min(end, count - kKernelAdvance);
    if (begin < formedEnd)
        VectorPropio::convolvePart(samples, kernel, static_cast<int>(begin + kKernelAdvance),
                                   static_cast<int>(formedEnd + kKernelAdvance), smoothed.at(static_cast<int>(begin)));
    for (long long i = std::max(begin, formedEnd); i < end; ++i)
        *smoothed.at(static_cast<int>(i)) = 0.0;
}

}  // namespace

VectorPropio smoothingKernel()
{
    VectorPropio kernel(kKernelTaps);
    for (int k = 0; k < kKernelTaps / 2; ++k) {
        const double tap = kKernelHalf[static_cast<std::size_t>(k)];
        *kernel.at(k) = tap;
        *kernel.at(kKernelTaps - 1 - k) = tap;
    }
    return kernel;
}

void refineBeat(TBeat& beat, TSignal& raw)
{
    const int start = raw.timeToSample(beat.getTime());
    const int length = raw.timeToSample(beat.getDuration());
    if (length <= 0) return;
    const VectorPropio kernel = smoothingKernel();
    VectorPropio samples(length);
    // As long as the full convolution; each wave sets the part it reads before reading it.
    VectorPropio smoothed(length + kKernelTaps - 1);
    for (int lead = 0; lead < raw.getChannelCount(); ++lead) {
        raw.getSamples(lead, start, length, samples.getData());
        for (int column : kWaveColumns) {
            if (!beat.hasLeadValue(lead, column)) continue;
            const int center = raw.timeToSample(beat.getLeadValue(lead, column)) - start;
            smoothAround(samples, kernel, center, smoothed);
            const int peak = findLocalPeak(smoothed, center, allowsMinimum(column));
            beat.setLeadValue(lead, column, raw.sampleToTime(peak + start));
        }
    }
}

int findLocalPeak(const VectorPropio& v, int center, bool minimaToo)
{
    const double* x = v.getData();
    // In 64 bits: a wave time far outside the beat must not overflow the reach.
    for (long long i = static_cast<long long>(center) - kSearchReach;
         i <= static_cast<long long>(center) + kSearchReach; ++i) {
        if (i <= 0 || i >= v.getCount() - 1) continue;
        const bool belowBoth = x[i] < x[i - 1] && x[i] < x[i + 1];
        const bool aboveBoth = x[i] > x[i - 1] && x[i] > x[i + 1];
        if ((minimaToo && belowBoth) || aboveBoth) return static_cast<int>(i);
    }
    return center;
}

}  // namespace BeatRefinement
