#pragma once
// Places the wave times of a detected beat on the raw acquisition signal. The
// detector finds its waves at 250 Hz, so their times are 4 ms apart at best;
// each P, Q, R, S and T time the beat has for a lead is moved to the nearest
// local extreme, within 6 samples, of that lead's raw samples over the beat
// smoothed by a 32-tap low-pass. The fiducial time (column 0) stays, so the
// beat keeps its place in the beat list and its RR.
//
// The smoothing is the full convolution of the beat's samples with the kernel,
// advanced by 15 samples: smoothed sample j stands half a sample after raw
// sample j. Nothing here throws.

#include "signal/core/VectorPropio.h"

class TBeat;
class TSignal;

namespace BeatRefinement {

inline constexpr int kKernelTaps = 32;
inline constexpr int kKernelAdvance = 15;
// Farthest a wave moves, in samples.
inline constexpr int kSearchReach = 6;

// Symmetric (tap k equals tap 31 - k), rising to its middle; its gain of
// about 1.02 moves no extreme.
VectorPropio smoothingKernel();

// For every channel of raw: the samples from the raw sample of the beat's time
// over the raw samples of its duration, smoothed; each present wave time of
// the lead (columns 1 to 5) becomes the raw time of findLocalPeak around it,
// minima allowed for Q and S. A beat without duration is left as it is.
void refineBeat(TBeat& beat, TSignal& raw);

// The first i from center - 6 to center + 6, inside the vector's interior
// (0 < i < length - 1), where v[i] is above both neighbours, or below both when
// minimaToo; center when there is none.
int findLocalPeak(const VectorPropio& v, int center, bool minimaToo);

}  // namespace BeatRefinement
