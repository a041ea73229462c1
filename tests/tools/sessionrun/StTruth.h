#pragma once
// What a generated recording's noise-free twin says the ST level of a
// recorded beat is, and the beat table session-run writes with --beats-out:
// the manager's calipers read on the true beat nearest the recorded fiducial
// point, across the loop of a replayed recording.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/RateCourse.h"
#include "tools/sessionrun/ToolRun.h"

namespace sttruth {

constexpr int kLeads = ecgsynth::kLeadCount;
constexpr int kRateHz = ecgsynth::kUnitSampleRateHz;
constexpr double kMmPerCount = ecgsynth::kCountUv / 100;  // 10 mm per mV
constexpr double kToleranceMm = 0.3;
// A recorded beat is the true one within this distance of its fiducial point.
constexpr double kBeatMatchSec = 0.075;
// The averager holds a stage's beats only from about 20 s into it.
constexpr double kSettledSec = 22;

// One line of --beats-out: the beat's time from the recording start, its heart rate (NaN when none) and its ST
// level per lead (NaN when none).
struct RecordedBeat {
    double time = 0;
    double heartRate = 0;
    std::array<double, kLeads> st{};
};

inline std::vector<RecordedBeat> readBeats(const std::string& path)
{
    std::vector<RecordedBeat> beats;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        const std::vector<std::string> row = fields(line);
        RecordedBeat beat;
        beat.time = std::stod(row.at(0));
        beat.heartRate = row.at(1).empty() ? NAN : std::stod(row.at(1));
        for (int lead = 0; lead < kLeads; ++lead) {
            const std::string& cell = row.at(static_cast<std::size_t>(2 + lead));
            beat.st[static_cast<std::size_t>(lead)] = cell.empty() ? NAN : std::stod(cell);
        }
        beats.push_back(beat);
    }
    return beats;
}

// The index of the sample nearest to the given one within the distance, across the loop of that many
// samples; -1 when none is that near.
inline int nearestInLoop(const std::vector<std::int64_t>& samples, std::int64_t sample, double withinSec,
                         std::int64_t loopLength)
{
    int nearest = -1;
    std::int64_t best = std::llround(withinSec * kRateHz);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::int64_t d = (samples[i] - sample + loopLength) % loopLength;
        if (const std::int64_t distance = std::min(d, loopLength - d); distance <= best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

// The true beat nearest to the sample within the distance; none when there is none.
inline const ecgsynth::BeatTruth* trueBeatNear(const ecgsynth::SyntheticEcg& ecg, std::int64_t sample, double withinSec)
{
    std::vector<std::int64_t> samples;
    for (const ecgsynth::BeatTruth& beat : ecg.beats)
        samples.push_back(beat.sample);
    const int nearest = nearestInLoop(samples, sample, withinSec, ecg.sampleCount);
    return nearest >= 0 ? &ecg.beats[static_cast<std::size_t>(nearest)] : nullptr;
}

// The manager's calipers, in ms from the fiducial point.
struct Calipers {
    int isoMs = -50;
    int stMs = 120;
};

// The noise-free lead at the calipers of a beat whose fiducial point is that recording sample, in mm.
inline double caliperTruthMm(const ecgsynth::SyntheticEcg& clean, std::int64_t fiducial, int lead,
                             Calipers calipers = {})
{
    const auto at = [&](int ms) {
        return clean.lead((fiducial + ms * kRateHz / 1000 + clean.sampleCount) % clean.sampleCount,
                          static_cast<ecgsynth::Lead>(lead));
    };
    return (at(calipers.stMs) - at(calipers.isoMs)) * kMmPerCount;
}

// Whether the averager holds only beats of the rate there: the rate has not changed in the 22 s before,
// looking back across the loop of the recording made on that course.
inline bool settled(const ecgsynth::RateCourse& course, const ecgsynth::SyntheticEcg& ecg, std::int64_t sample)
{
    const double loopSec = static_cast<double>(ecg.sampleCount) / kRateHz;
    const double at = static_cast<double>(sample) / kRateHz;
    for (double back = 0; back <= kSettledSec; back += 0.1)
        if (course.bpmAt(std::fmod(at - back + loopSec, loopSec)) != course.bpmAt(at)) return false;
    return true;
}

}  // namespace sttruth
