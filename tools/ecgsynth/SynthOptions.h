#pragma once
// Everything that shapes one synthetic recording. The defaults give a clean
// 10 s recording at 60 bpm: no noise, no ectopy, no ST change.

#include <cstdint>
#include <vector>

#include "ecgsynth/Electrode.h"
#include "ecgsynth/Lead.h"
#include "ecgsynth/RateCourse.h"

namespace ecgsynth {

struct Span {
    double startSec = 0;
    double durationSec = 0;

    bool contains(double timeSec) const { return timeSec >= startSec && timeSec < startSec + durationSec; }
};

// ST shift of one lead with its own electrodes (I, II, V1..V6, CM5), reached
// in full at fullBpm; III and the augmented leads follow from I and II.
struct StShift {
    Lead lead = Lead::V5;
    double fullUv = 0;
};

// The shift grows in a straight line from nothing at onsetBpm to the full
// value at fullBpm, and shrinks the same way as the rate falls.
struct StOptions {
    double onsetBpm = 100;
    double fullBpm = 170;
    std::vector<StShift> shifts;
};

// Respiration moves every electrode at the same phase, each by its own
// (seeded) share of amplitudeUv between -1 and 1 times.
struct WanderOptions {
    double frequencyHz = 0.25;
    double amplitudeUv = 0;
};

// Broadband muscle noise on every electrode (RMS in uV): restRmsUv at rest
// plus exerciseRmsUv times the rate's share of the way from the course's
// resting to its peak rate.
struct MuscleOptions {
    double restRmsUv = 0;
    double exerciseRmsUv = 0;
};

// Mains hum of amplitudeUv on every electrode, each at its own (seeded) phase.
struct MainsOptions {
    double frequencyHz = 50;
    double amplitudeUv = 0;
};

// A burst of slow electrode motion (0.5 to 6 Hz) under a Hann window.
struct MotionBurst {
    Electrode electrode = Electrode::LL;
    Span span;
    double amplitudeUv = 0;
};

// The electrode's channels read code 0 during the span.
struct ElectrodeOffRun {
    Electrode electrode = Electrode::LA;
    Span span;
};

// The electrode's potential jumps by offsetUv during the span, so its
// channels saturate at the 12-bit limits when the offset is large enough.
struct ClippingRun {
    Electrode electrode = Electrode::RA;
    Span span;
    double offsetUv = 0;
};

// Chance after each sinus beat of a premature beat. A ventricular one comes
// at ventricularCoupling of the RR interval and leaves the sinus rhythm
// undisturbed (full compensatory pause); a supraventricular one comes at
// supraventricularCoupling and resets the sinus node.
struct EctopyOptions {
    double ventricularProbability = 0;
    double supraventricularProbability = 0;
    double ventricularCoupling = 0.6;
    double supraventricularCoupling = 0.7;
};

struct SynthOptions {
    std::uint64_t seed = 1;
    int sampleRateHz = 1000;  // 250 or more
    RateCourse course = RateCourse::constant(60, 10);
    double rrJitter = 0;         // standard deviation of the RR interval, share of it
    double amplitudeJitter = 0;  // standard deviation of each beat's wave amplitudes, share of them
    double qrsMs = 90;           // sinus QRS duration
    double qtcMs = 400;          // QT at 60 bpm; shortens with rate (Framingham)
    StOptions st;
    WanderOptions wander;
    MuscleOptions muscle;
    MainsOptions mains;
    EctopyOptions ectopy;
    std::vector<MotionBurst> bursts;
    std::vector<Span> pacedSpans;  // every beat in them is paced, with a spike flagged in the frames
    std::vector<Span> pauses;      // no beat starts inside; the next sinus beat waits for the end
    std::vector<ElectrodeOffRun> electrodeOff;
    std::vector<ClippingRun> clipping;
};

}  // namespace ecgsynth
