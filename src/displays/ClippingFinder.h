#pragma once
// Finds runs of clipped (saturated) samples for a display control; the owner
// decides what counts as clipped and keeps the finder alive while installed.

class IClippingFinder {
public:
    virtual ~IClippingFinder() = default;
    // The first run among the samples fromSample <= s < toSample of the
    // channel: true with runStart at its first sample and runEnd at the first
    // sample after it that is not clipped (toSample when the run reaches the
    // end); false when there is none.
    virtual bool find(int channel, int fromSample, int toSample, int& runStart, int& runEnd) = 0;
};
