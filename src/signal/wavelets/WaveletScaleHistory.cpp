/*
 * Copies the scale signals into rings of integers and keeps the sum of squares of a window over
 * them. setSource comes before update, which appends what the sources have gained; energies then
 * reads the rings and falls back on the sources for older values. Each scale's count is the
 * position after its last value, and both the ring slot and the oldest position still held follow
 * from it.
 */
#include "signal/wavelets/WaveletScaleHistory.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "platform/Saturate.h"
#include "signal/core/Signal.h"

namespace {

// Values read from a scale signal per getSamples call.
constexpr int kReadChunk = 1024;

}  // namespace

// A power-of-two capacity lets a mask replace the remainder: a minimum of 1000 gives 1024 slots
// and mask 1023, so position 1030 lands in slot 6.
TWaveletScaleHistory::TWaveletScaleHistory(int minimumCapacity)
    : capacity_(static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(minimumCapacity, 1))))),
      mask_(static_cast<unsigned>(capacity_) - 1)
{
    for (auto& ring : ring_)
        ring.assign(static_cast<std::size_t>(capacity_), 0);
}

void TWaveletScaleHistory::setSource(const std::array<TSignal*, kScales>& scales, int channel)
{
    source_ = scales;
    channel_ = channel;
}

void TWaveletScaleHistory::update()
{
    scratch_.resize(kReadChunk);
    for (int k = 0; k < kScales; ++k) {
        if (source_[k] == nullptr) continue;
        const int available = source_[k]->getSampleCount();
        // Values that would leave the ring at once are only counted.
        if (available - counts_[k] > capacity_) counts_[k] = available - capacity_;
        // Chunks keep scratch_ at a fixed size however much is waiting. append advances
        // counts_[k], which is what ends this loop.
        while (counts_[k] < available) {
            const int n = std::min(available - counts_[k], kReadChunk);
            source_[k]->getSamples(channel_, counts_[k], n, scratch_.data());
            append(k, scratch_.data(), n);
        }
    }
}

void TWaveletScaleHistory::append(int scale, const double* values, int count)
{
    assert(scale >= 0 && scale < kScales);
    std::vector<int>& ring = ring_[scale];
    // A reference, so the scale's count moves on with every value stored.
    int& position = counts_[scale];
    for (int i = 0; i < count; ++i, ++position)
        ring[static_cast<unsigned>(position) & mask_] = saturatingCast<int>(values[i]);
}

int TWaveletScaleHistory::sourceValue(int scale, int n) const
{
    return source_[scale] != nullptr ? source_[scale]->getSample(channel_, n) : 0;
}

long long TWaveletScaleHistory::sumOfSquares(int scale, int from, int to) const
{
    long long sum = 0;
    const int ringFrom = std::max(0, counts_[scale] - capacity_);
    // With the whole window in the ring, the values are read without the range checks that value
    // makes for each one.
    if (from >= ringFrom && to <= counts_[scale]) {
        const std::vector<int>& ring = ring_[scale];
        for (int n = from; n < to; ++n) {
            const long long v = ring[static_cast<unsigned>(n) & mask_];
            sum += v * v;
        }
        return sum;
    }
    for (int n = from; n < to; ++n) {
        const long long v = value(scale, n);
        sum += v * v;
    }
    return sum;
}

const std::array<long long, TWaveletScaleHistory::kScales>& TWaveletScaleHistory::energies(int from, int to)
{
    // The old sums can be reused only if neither end moves back and the windows overlap. From [0,
    // 100) to [10, 120), the squares of [100, 120) are added and those of [0, 10) subtracted.
    const bool slides = windowSet_ && from >= windowFrom_ && to >= windowTo_ && from < windowTo_;
    for (int k = 0; k < kScales; ++k) {
        if (slides) {
            // The sums are integers, so no rounding error builds up however often the window
            // slides.
            energies_[k] += sumOfSquares(k, windowTo_, to) - sumOfSquares(k, windowFrom_, from);
        } else {
            energies_[k] = sumOfSquares(k, from, to);
        }
    }
    windowSet_ = true;
    windowFrom_ = from;
    windowTo_ = to;
    return energies_;
}
