#pragma once
// The waves of one beat. The heart is a dipole whose direction and size per
// wave follow a textbook vectorcardiogram:
// - sinus beat: P (90 ms, PR 160 ms at 60 bpm shortening to 120 ms at 180 bpm),
//   septal Q, main R and terminal S over the QRS (90 ms by default), T ending
//   at QT after the QRS onset, with QT = QTc - 154 ms x (1 - RR) (Framingham);
// - supraventricular premature beat: the sinus QRS and T after an inverted P;
// - ventricular premature beat: no P, a 140 ms QRS and a discordant T;
// - paced beat: a 2-sample spike 3 samples before a 150 ms QRS with a
//   discordant T, no P.
// Sinus and supraventricular beats carry the ST shift of the options at the
// beat's rate: it builds up over the QRS, holds from the J point through the
// first half of the ST-T interval and fades out by the end of T.

#include <cstdint>
#include <optional>
#include <vector>

#include "ecgsynth/BeatScheduler.h"
#include "ecgsynth/Random.h"
#include "ecgsynth/Wave.h"

namespace ecgsynth {

struct ShapedBeat {
    std::vector<Wave> waves;
    std::int64_t fiducialSample = 0;          // peak of the main QRS wave
    std::optional<std::int64_t> spikeSample;  // first sample of a pacemaker spike
};

class BeatShaper {
public:
    explicit BeatShaper(const SynthOptions& options);

    // Draws the beat's amplitude jitter from random.
    ShapedBeat shape(const ScheduledBeat& beat, Random& random) const;

private:
    std::int64_t samples(double ms) const;
    LeadValues stShiftUv(double bpm) const;

    const SynthOptions& options_;
};

}  // namespace ecgsynth
