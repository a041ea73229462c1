#pragma once
// Regular ECG-like beats for the tests of the adaptive Gaussian filters and
// the display chains: every beat lasts rrSec, its R wave 0.3 s after its
// start, upright and regular in every lead, so the averager admits it; the
// leads carry a QRS, a T wave and seeded noise.

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/BufferedSignal.h"

namespace synthetic_beats {

inline constexpr double kRWaveSec = 0.3;

struct Shape {
    double rrSec = 0.8;
    double amplitude = 1000;  // R wave, counts
    double noise = 40;        // uniform noise of this half-width, counts
    unsigned seed = 7;
};

// count samples of one lead from sample first on; gains per lead scale the
// waves (0 gives noise alone).
inline std::vector<short> lead(const Shape& shape, double gain, int rateHz, int first, int count, unsigned lead)
{
    std::mt19937 random(shape.seed * 131 + lead * 7919 + static_cast<unsigned>(first));
    std::uniform_real_distribution<double> noise(-shape.noise, shape.noise);
    std::vector<short> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(first + i) / rateHz;
        const double p = std::fmod(t, shape.rrSec) - kRWaveSec;
        const double qrs = std::exp(-p * p / (2 * 0.01 * 0.01)) - 0.15 * std::exp(-(p - 0.03) * (p - 0.03) / 2e-5);
        const double tWave = 0.25 * std::exp(-(p - 0.28) * (p - 0.28) / (2 * 0.04 * 0.04));
        out[static_cast<std::size_t>(i)] =
            static_cast<short>(std::lround(gain * shape.amplitude * (qrs + tWave) + noise(random)));
    }
    return out;
}

// Appends count samples from the signal's end on, lead c scaled by gains[c].
inline void append(TBufferedSignal<short>& signal, const Shape& shape, const std::vector<double>& gains, int count)
{
    const int first = signal.getSampleCount();
    std::vector<std::vector<short>> leads;
    std::vector<const short*> table;
    for (int c = 0; c < signal.getChannelCount(); ++c)
        leads.push_back(lead(shape, gains[static_cast<std::size_t>(c)], signal.getSampleRate(), first, count,
                             static_cast<unsigned>(c)));
    for (const auto& l : leads)
        table.push_back(l.data());
    signal.appendChannelData(table.data(), count);
}

// The beat starting at startSec, with Q, R and S 30 ms apart around its R
// wave in every lead (QRS region R − 0.08 … R + 0.07).
inline TBeat beat(TSignal* signal, double startSec, double rrSec, bool valid = true)
{
    TBeat b(0, signal);
    b.setTime(startSec);
    b.setDuration(rrSec);
    b.setBeatValue(0, rrSec);
    b.setBeatValue(1, rrSec);
    b.setValid(valid);
    if (!valid) b.setClassId(-1);
    const double r = startSec + kRWaveSec;
    for (int l = 0; l < signal->getChannelCount(); ++l) {
        b.setLeadValue(l, 0, r);
        b.setLeadValue(l, 2, r - 0.03);
        b.setLeadValue(l, 3, r);
        b.setLeadValue(l, 4, r + 0.03);
        b.setLeadValue(l, 6, 1);
    }
    return b;
}

// Adds the beats that start in [fromSec, toSec) on the shape's RR grid.
inline void addBeats(TBeatList& beats, TSignal* signal, const Shape& shape, double fromSec, double toSec)
{
    for (int k = static_cast<int>(std::ceil(fromSec / shape.rrSec - 1e-9)); k * shape.rrSec < toSec - 1e-9; ++k)
        beats.addBeat(beat(signal, k * shape.rrSec, shape.rrSec));
}

}  // namespace synthetic_beats
