#pragma once
// The plain-text truth beside a synthetic record: tab-separated, one line per
// beat and lead, numbers in the C locale.
//
//   # synthetic ECG truth
//   sample_rate_hz<TAB>1000
//   beat  sample  type  rr_ms  bpm  lead  qrs_onset  j_point  iso_uv  st60_uv  st80_uv
//   0     388     N     0.000  60.000  I  350  431  0.000  21.503  40.117
//
// beat counts from 0; sample, qrs_onset and j_point are sample numbers; type
// is the MIT annotation code (N, V, S, /); rr_ms, bpm and the levels carry
// three decimals.

#include <istream>
#include <ostream>
#include <vector>

#include "ecgsynth/BeatTruth.h"

namespace ecgsynth {

class TruthFile {
public:
    struct Contents {
        int sampleRateHz = 0;
        std::vector<BeatTruth> beats;
    };

    static void write(std::ostream& out, int sampleRateHz, const std::vector<BeatTruth>& beats);
    // Throws Exception "TruthFile: malformed line N" (N from 1) for a line that
    // is not as written above, a last line without its line end, beats out of
    // order, a beat without all 13 leads, or a line whose beat columns (beat to
    // bpm) differ from those of its beat's first line.
    static Contents read(std::istream& in);
};

}  // namespace ecgsynth
