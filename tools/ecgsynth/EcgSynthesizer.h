#pragma once
// Builds a synthetic recording: schedules the beats, shapes them, renders the
// heart's signal with the chosen noise at the electrodes, forms the unit's
// 10 channels, quantises them into frames, derives the 13 leads from the
// codes as the receiving side does, and measures each beat's truth on the
// noise-free heart signal. The same options and seed give the same bytes.

#include "ecgsynth/SynthOptions.h"
#include "ecgsynth/SyntheticEcg.h"

namespace ecgsynth {

class EcgSynthesizer {
public:
    // Throws Exception "EcgSynthesizer: invalid options" when the rate is below
    // 250 Hz, the course lasts under 1 s, the QRS or QTc is not positive, an
    // ectopy probability or coupling is outside 0..1 (couplings above 0), the
    // two probabilities add up to more than 1, or a span has a negative duration;
    // and Exception "EcgSynthesizer: ST shifts need a lead with electrodes of its own"
    // for an ST shift on III, aVR, aVL or aVF.
    static SyntheticEcg synthesize(const SynthOptions& options);
};

}  // namespace ecgsynth
