#pragma once
// Cuts a recording so that, played in a loop from its first sample, it goes
// on without a seam: the cut lies one cycle of the course's final rate after
// a sinus beat that a sinus beat follows, less the time before the first
// beat, so the interval across the seam is that cycle and the seam falls
// between the T wave of one beat and the P wave of the next. The course
// should end at the rate it starts with, and without wander the baseline
// meets itself.

#include "ecgsynth/RateCourse.h"
#include "ecgsynth/SyntheticEcg.h"

namespace ecgsynth {

// Throws Exception "SeamlessLoop: no sinus beat to cut after" when the first
// beat is not a sinus beat or no pair of sinus beats leaves room for the cut.
void cutForSeamlessLoop(SyntheticEcg& ecg, const RateCourse& course);

}  // namespace ecgsynth
