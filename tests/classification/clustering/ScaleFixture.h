#pragma once
// Clusters read one scale of a wavelet transform; here that scale is a 250 Hz
// signal the test draws waves on directly, so a beat vector is exactly what
// the test put under the beat. Beats are records with the fiducial times,
// detector marks, RR and mean RR a test gives them, kept in a memory beat
// list over the same signal.

#include <algorithm>
#include <cmath>
#include <vector>

#include "classification/MemoryBeatList.h"
#include "classification/clustering/BeatCluster.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "signal/wavelets/WaveletTransform.h"

enum class Wave {
    up,        // a positive bump, 20 ms wide
    down,      // the same bump negative
    biphasic,  // down then up, 40 ms wide
    wider,     // a positive bump, 30 ms wide: a little unlike up
    broad      // a positive bump, 60 ms wide
};

inline double waveValue(Wave wave, double dtSec)
{
    const auto bump = [&](double sigma) { return std::exp(-(dtSec / sigma) * (dtSec / sigma)); };
    switch (wave) {
        case Wave::up:
            return bump(0.02);
        case Wave::down:
            return -bump(0.02);
        case Wave::biphasic:
            return (dtSec / 0.04) * bump(0.04);
        case Wave::wider:
            return bump(0.03);
        case Wave::broad:
            return bump(0.06);
    }
    return 0;
}

class ScaleTransform final : public TWaveletTransform {
public:
    static constexpr int rateHz = 250;

    ScaleTransform(int leads, int seconds)
        : lanes_(static_cast<std::size_t>(leads), std::vector<double>(static_cast<std::size_t>(seconds * rateHz))),
          scale(rateHz, seconds * rateHz, leads, rateHz)
    {
    }

    TSignal* getScale(int index) override { return index == TBeatCluster::scaleIndex ? &scale : nullptr; }

    // Adds the wave, times the gain, centred at t on one lead.
    void draw(int lead, double t, Wave wave, double gain = 1)
    {
        auto& lane = lanes_[static_cast<std::size_t>(lead)];
        const long centre = std::lround(t * rateHz);
        for (long k = -rateHz / 4; k <= rateHz / 4; ++k) {
            const long index = centre + k;
            if (index >= 0 && index < static_cast<long>(lane.size()))
                lane[static_cast<std::size_t>(index)] += gain * waveValue(wave, static_cast<double>(k) / rateHz);
        }
    }
    // Sample n of every lead reads value(lead, n).
    template <typename Value>
    void fill(Value value)
    {
        for (std::size_t lead = 0; lead < lanes_.size(); ++lead)
            for (std::size_t n = 0; n < lanes_[lead].size(); ++n)
                lanes_[lead][n] = value(static_cast<int>(lead), static_cast<int>(n));
    }

    void finish()
    {
        std::vector<const double*> lanes;
        for (const auto& lane : lanes_)
            lanes.push_back(lane.data());
        scale.appendChannelData(lanes.data(), static_cast<int>(lanes_.front().size()));
    }

private:
    std::vector<std::vector<double>> lanes_;

public:
    TBufferedSignal<double> scale;
};

struct BeatAt {
    double timeSec = 1;
    double rrSec = 1;
    double meanRRSec = 1;
    std::vector<double> marks = {};  // lead value 6 per lead; missing leads read 1
};

// A beat record at a time on every lead, stored in the list; the record, with its id.
inline TBeat storeBeat(MemoryBeatList& beats, int leads, const BeatAt& at)
{
    TBeat beat(0, beats.getSignal());
    beat.setTime(at.timeSec);
    beat.setBeatValue(0, at.rrSec);
    beat.setBeatValue(1, at.meanRRSec);
    for (int lead = 0; lead < leads; ++lead) {
        beat.setLeadValue(lead, 0, at.timeSec);
        const auto i = static_cast<std::size_t>(lead);
        beat.setLeadValue(lead, 6, i < at.marks.size() ? at.marks[i] : 1);
    }
    const int id = beats.addBeat(beat);
    beats.getBeat(id, beat);
    return beat;
}

// Beats of chosen waves, one every 2 s from 2 s on: plan them all, then
// finish() writes the scale signal, before any cluster reads it.
class ScaleScene {
public:
    ScaleScene(int leads, int seconds) : leads_(leads), transform(leads, seconds) {}

    // The wave of every lead (the last one given repeats on the leads after it).
    TBeat beat(const std::vector<Wave>& waves, BeatAt at = {})
    {
        at.timeSec = 2.0 * (next_++ + 1);
        for (int lead = 0; lead < leads_; ++lead) {
            const auto i = std::min(static_cast<std::size_t>(lead), waves.size() - 1);
            transform.draw(lead, at.timeSec, waves[i]);
        }
        return storeBeat(beats, leads_, at);
    }
    void finish() { transform.finish(); }
    int leads() const { return leads_; }

private:
    int leads_;
    int next_ = 0;

public:
    ScaleTransform transform;
    MemoryBeatList beats{&transform.scale};
};
