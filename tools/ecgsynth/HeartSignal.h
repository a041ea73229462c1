#pragma once
// The heart's own signal at the electrodes, free of noise and artefacts: the
// sum of every beat's waves, evaluated exactly at any sample.

#include <cstdint>
#include <span>
#include <vector>

#include "ecgsynth/LeadDerivation.h"
#include "ecgsynth/Wave.h"

namespace ecgsynth {

class HeartSignal {
public:
    explicit HeartSignal(std::vector<Wave> waves);

    // Adds the potentials of samples firstSample, firstSample + 1, ... to block.
    void addTo(std::int64_t firstSample, std::span<ElectrodeValues> block) const;
    ElectrodeValues electrodesAt(std::int64_t sample) const;
    // The 13 leads (uV) by the unit's combination of its channels, unquantised.
    LeadValues leadsUvAt(std::int64_t sample) const;

private:
    std::vector<Wave> waves_;  // by start sample
    std::int64_t longestWave_ = 0;
};

}  // namespace ecgsynth
