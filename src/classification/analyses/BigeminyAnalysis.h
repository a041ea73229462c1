#pragma once
// Episodes of ventricular bigeminy: normal and ventricular beats alternating.
// The pattern is established after N V N V N; it starts at the first V's
// time minus its duration and ends at the last beat processed while a V was
// expected (the breaking beat, or the last V when a beat other than N follows
// it). A normal beat that breaks the pattern can open the next one at once.
//
// Results (tag 0, key: Spanish name):
//   "BIGEMINY_COUNT" (TValue): "Cantidad total de bigeminismos"
//   "BIGEMINY_COUNT_PER_HOUR": "Cantidad total de bigeminismos por hora"
//   "BIGEMINY_EVENTS": "Bigeminismos"

#include "classification/analyses/BeatPatternAnalysis.h"

class TBigeminyAnalysis : public TBeatPatternAnalysis {
public:
    TBigeminyAnalysis();
};
