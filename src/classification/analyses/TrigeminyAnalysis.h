#pragma once
// Episodes of ventricular trigeminy: every third beat ventricular, the two
// between normal (N N V repeated). The pattern is established after
// N N V N N V N; it starts at the first V's time minus twice its duration and
// ends at the last beat processed while the second N after a V was expected
// (the breaking beat, or the second N of the last group). A normal beat that
// breaks the pattern where a V was expected leaves N N to open the next one.
//
// Results (tag 0, key: Spanish name):
//   "TRIGEMINY_COUNT" (TValue): "Cantidad total de trigeminismos"
//   "TRIGEMINY_COUNT_PER_HOUR": "Cantidad total de trigeminismos por hora"
//   "TRIGEMINY_EVENTS": "Trigeminismos"

#include "classification/analyses/BeatPatternAnalysis.h"

class TTrigeminyAnalysis : public TBeatPatternAnalysis {
public:
    TTrigeminyAnalysis();
};
