#pragma once
// The four wavelet scales of one channel as the on-line QRS detector reads
// them: as integers (each value truncated toward zero and saturated, as
// TSignal::getSample of a signal of doubles gives it), the newest values of
// every scale in a ring, and the energy of every scale over a sliding window.
// Reading the ring instead of the scale signals spares the detector a virtual
// call per value, and the sliding sum spares it four seconds of squares per call.
//
// Values are appended in position order from position 0 and never change once
// appended. Nothing here throws.

#include <array>
#include <vector>

class TSignal;

class TWaveletScaleHistory {
public:
    static constexpr int kScales = 4;

    // Keeps at least minimumCapacity values per scale (> 0).
    explicit TWaveletScaleHistory(int minimumCapacity);

    // Channel `channel` of the four scale signals (not owned): update reads
    // them, and values older than the ring are read from them.
    void setSource(const std::array<TSignal*, kScales>& scales, int channel);
    // Takes in every value the source holds beyond what is here.
    void update();
    // Appends count values to one scale.
    void append(int scale, const double* values, int count);

    int getCount(int scale) const { return counts_[scale]; }

    // Value n of a scale: 0 before position 0 and at or past the scale's
    // count; from the ring while it holds n, else from the source (0 without one).
    int value(int scale, int n) const
    {
        if (n < 0 || n >= counts_[scale]) return 0;
        if (n < counts_[scale] - capacity_) return sourceValue(scale, n);
        return ring_[scale][static_cast<unsigned>(n) & mask_];
    }

    // Sum of value² over [from, to) for each scale, in 64 bits. Consecutive
    // windows that move forward are updated by what enters and leaves them.
    const std::array<long long, kScales>& energies(int from, int to);

private:
    int sourceValue(int scale, int n) const;
    long long sumOfSquares(int scale, int from, int to) const;

    int capacity_;
    unsigned mask_;
    std::array<std::vector<int>, kScales> ring_;
    std::array<int, kScales> counts_{};
    std::array<TSignal*, kScales> source_{};
    int channel_ = 0;
    std::vector<double> scratch_;
    bool windowSet_ = false;
    int windowFrom_ = 0;
    int windowTo_ = 0;
    std::array<long long, kScales> energies_{};
};
