#pragma once
// The averaged beats a stored study is reviewed with. The ".averages" file
// keeps one window per finished stage and lead, round(3.8 × rate) samples
// (3800 at 1000 Hz: the averager's 3799-sample window, padded by the
// stress-test manager), the beat's fiducial point trunc(1.8 × rate) samples
// into it. Files of workstations that stored the averager's bare window have
// a stride of 3799: a file whose sample count is a whole number of 3799-sample
// windows and not of 3800-sample ones is read with that stride (at other
// rates, trunc(3.8 × rate) against round(3.8 × rate)).
//
// For the review, the windows go through the display filter chain (line
// notch, low-pass and baseline all on) and each stage keeps the averager's
// segment of its window: trunc(0.8 × rate) samples from trunc(1.5 × rate) on
// (800 from 1500, 0.3 s before to 0.5 s after the fiducial point), stage j at
// j × segment length. The adaptive Gaussian low-pass needs the beats of the
// signal it filters, so the chain gets beats of the averages themselves, one
// per stored window with its R wave at the fiducial point; the recording's
// beats would point anywhere on the averages.

#include <memory>

#include "signal/core/BufferedSignal.h"

class DisplayFilterTypes;
class TErgoProtocol;
class TSignal;

namespace ReviewAverages {

// Whether the averages hold their stored windows rather than a cut copy: they
// hold samples, and not exactly one segment a stage. Stored windows may be
// fewer than the stages (a test ended early stores one a finished stage) or
// end in a piece of one; each stage's segment is found by the stride.
bool holdsStoredWindows(const TSignal& averages, int stageCount);

// Stage j's segment in the stored windows, in samples of the averages:
// trunc(0.8 × rate) samples from j × stride + trunc(1.5 × rate), with the
// stride of the file's windows (see above). Where the file holds no such
// window the segment lies past its end and reads zeros.
struct Segment {
    int start;
    int length;
};
Segment storedSegment(const TSignal& averages, int stage);

// The filtered and cut copy of the stored averages, one segment for every
// stage of the protocol copy, with the filter output's range and bits; null
// when the averages stay as stored. They stay so, untraced, unless they hold
// stored windows (empty averages, or averages already cut, are not filtered
// again); and, traced, for a protocol without
// stages or a rate the chain refuses (the adaptive Gaussian low-pass takes
// 250 and 1000 Hz only). The segment of a stage whose window the file does
// not hold whole (none stored, or a piece a failed write left) reads zeros.
// The averages are only read; the chain is gone when this returns.
std::unique_ptr<TBufferedSignal<double>> filteredCopy(TSignal& averages, const TErgoProtocol& protocol,
                                                      const DisplayFilterTypes& types);

}  // namespace ReviewAverages
