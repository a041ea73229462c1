#pragma once
// One record through the live chain, compared with its reference beats:
// statistics from 5 min into the record up to 2 s before the last processed
// time, ventricular flutter episodes ('[' to ']') left out.

#include <string>
#include <vector>

#include "qrs-eval/BeatMatching.h"
#include "qrs-eval/LiveDetection.h"

namespace qrseval {

inline constexpr double kLearningSec = 300;
inline constexpr double kTailMarginSec = 2;

// A record's reference: the time of every beat annotation with its code, in
// file order, and a window whose excluded spans are the flutter episodes (an
// episode left open runs to recordEndSec); its bounds are left to the caller.
struct ReferenceBeats {
    std::vector<double> beatSec;
    std::vector<int> beatCode;
    EvaluationWindow window;
};

// Throws Exception when the annotation file is missing or malformed.
ReferenceBeats readReferenceBeats(const std::string& annotationPath, double rateHz, double recordEndSec);

struct RecordResult {
    std::string name;
    MatchCounts validBeats;  // the primary figure
    MatchCounts allBeats;    // discarded early beats counted as detections too
    double endSec = 0;       // end of the evaluation window
    std::vector<double> validBeatsSec;
};

// recordPath names the record without extension ("/data/mitdb/100"); the
// reference is recordPath + ".atr". Throws Exception when a file is missing
// or malformed.
RecordResult evaluateRecord(const std::string& recordPath, const LiveOptions& options = {});

}  // namespace qrseval
