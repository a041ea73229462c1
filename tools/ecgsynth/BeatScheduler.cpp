/*
 * Steps a sinus clock through the recording, adding a beat at each step and at most one premature
 * beat after it. That outcome decides where the clock goes next, and a pause can push it further.
 * Each step takes one gaussian and then one uniform number, needed or not, so ectopy settings
 * don't change how many draws a step makes.
 */
#include "ecgsynth/BeatScheduler.h"

#include <algorithm>
#include <cmath>

#include "ecgsynth/Random.h"

namespace ecgsynth {

namespace {

constexpr double kFirstOnsetSec = 0.35;
constexpr double kTailSec = 0.6;
constexpr double kShortestRrSec = 0.25;
constexpr std::uint64_t kRhythmStream = 1;

bool inAny(const std::vector<Span>& spans, double timeSec)
{
    return std::any_of(spans.begin(), spans.end(), [timeSec](const Span& span) { return span.contains(timeSec); });
}

// A sinus beat due inside a pause waits for its end.
double afterPauses(const std::vector<Span>& pauses, double timeSec)
{
    // Starts over after a move because the end of one pause may lie in another listed earlier.
    // This finishes only if a span doesn't contain its own end.
    for (bool moved = true; moved;) {
        moved = false;
        for (const Span& pause : pauses) {
            if (pause.contains(timeSec)) {
                timeSec = pause.startSec + pause.durationSec;
                moved = true;
            }
        }
    }
    return timeSec;
}

}  // namespace

std::vector<ScheduledBeat> BeatScheduler::schedule(const SynthOptions& options)
{
    Random random(options.seed, kRhythmStream);
    const double fs = options.sampleRateHz;
    const double lastOnsetSec = options.course.durationSec() - kTailSec;
    std::vector<ScheduledBeat> beats;
    auto add = [&](double timeSec, BeatType type, double cycleSec) {
        beats.push_back({std::llround(timeSec * fs), type, cycleSec});
    };
    // A premature beat due in a pause or paced span is dropped, not moved.
    auto usable = [&](double timeSec) {
        return timeSec <= lastOnsetSec && !inAny(options.pauses, timeSec) && !inAny(options.pacedSpans, timeSec);
    };

    double sinusSec = afterPauses(options.pauses, kFirstOnsetSec);
    while (sinusSec <= lastOnsetSec) {
        const double cycleSec = 60.0 / options.course.bpmAt(sinusSec);
        const bool paced = inAny(options.pacedSpans, sinusSec);
        add(sinusSec, paced ? BeatType::Paced : BeatType::Normal, cycleSec);
        // The floor keeps the clock advancing even when a large negative jitter would make the
        // interval zero or less.
        const double rrSec = std::max(kShortestRrSec, cycleSec * (1 + options.rrJitter * random.gaussian()));
        // One draw picks the kind: with probabilities 0.1 and 0.05, 0.12 gives a supraventricular
        // beat. A ventricular draw with an unusable time still falls through to the
        // supraventricular test.
        const double draw = random.uniform();
        double nextSec = sinusSec + rrSec;
        const double ventricularSec = sinusSec + options.ectopy.ventricularCoupling * rrSec;
        const double supraSec = sinusSec + options.ectopy.supraventricularCoupling * rrSec;
        if (!paced && draw < options.ectopy.ventricularProbability && usable(ventricularSec)) {
            add(ventricularSec, BeatType::Ventricular, cycleSec);
            nextSec = sinusSec + 2 * rrSec;  // the sinus beat it hides is skipped
        } else if (!paced &&
                   draw < options.ectopy.ventricularProbability + options.ectopy.supraventricularProbability &&
                   usable(supraSec)) {
            add(supraSec, BeatType::Supraventricular, cycleSec);
            // The sinus clock restarts from the premature beat: from 2 s with an interval of 0.8 s
            // and coupling 0.7, that beat falls at 2.56 s and the next at 3.36 s.
            nextSec = supraSec + rrSec;
        }
        sinusSec = afterPauses(options.pauses, nextSec);
    }
    return beats;
}

}  // namespace ecgsynth
