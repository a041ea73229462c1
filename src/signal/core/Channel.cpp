#include "signal/core/Channel.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "signal/core/Signal.h"

TChannel::TChannel(int index, TSignal* signal) : index_(index), signal_(signal) {}

void TChannel::setName(const char* name)
{
    name_ = name != nullptr ? name : "";
}

int TChannel::getAttribute(int which) const
{
    assert(which >= 0 && which < kAttributeCount);
    return attributes_[static_cast<std::size_t>(which)];
}

void TChannel::setAttribute(int which, int value)
{
    assert(which >= 0 && which < kAttributeCount);
    attributes_[static_cast<std::size_t>(which)] = value;
}

void TChannel::copyAttributes(const TChannel& from)
{
    attributes_ = from.attributes_;
}

void TChannel::getSamples(int start, int count, double* out)
{
    signal_->getSamples(index_, start, count, out);
}

void TChannel::getMinMax(int start, int length, int* mins, int* maxs, int offset, int points)
{
    scanEnvelope(start, length, mins, maxs, offset, points, false);
}

void TChannel::getMinMaxCircular(int start, int length, int* mins, int* maxs, int offset, int points, bool wrap)
{
    scanEnvelope(start, length, mins, maxs, offset, points, wrap);
}

void TChannel::scanEnvelope(int start, int length, int* mins, int* maxs, int offset, int points, bool wrap)
{
    if (length <= 0 || points <= 0 || length < points) return;
    const int share = length / points;
    const int remainder = length % points;
    const int step = ((share - 1) >> 4) + 1;  // at most 16 reads per column
    int end = start;
    int pos = start + 1;
    int last = signal_->getSample(index_, pos);
    int carried = 0;
    for (int i = 0; i < points; ++i) {
        end += share;
        carried += remainder;
        if (carried >= points) {
            carried -= points;
            end += 1;
        }
        int low = last;
        int high = last;
        while (pos < end) {
            const int s = signal_->getSample(index_, pos);
            if (s > high)
                high = s;
            else if (s < low)
                low = s;
            last = s;
            pos += step;
        }
        mins[offset + i] = low;
        maxs[offset + i] = high;
        if (wrap && end >= signal_->getSampleCount()) end -= length;
        pos = end - 1;  // the last position of a column opens the next one
    }
}

bool TChannel::findOutOfRange(int from, int to, int low, int high, int* runStart, int* runEnd)
{
    // Read in chunks that grow from a few samples, so a run near the start costs
    // little and a long clean stretch few calls.
    constexpr int largestChunk = 1024;
    std::array<double, largestChunk> samples;
    int chunk = 32;
    const auto inRange = [&](double s) { return low <= s && s <= high; };
    bool inRun = false;
    for (int start = from, count = 0; start < to; start += count, chunk = std::min(2 * chunk, largestChunk)) {
        count = std::min(chunk, to - start);
        signal_->getSamples(index_, start, count, samples.data());
        for (int k = 0; k < count; ++k) {
            if (inRange(samples[static_cast<std::size_t>(k)]) != inRun) continue;
            if (inRun) {
                *runEnd = start + k;
                return true;
            }
            *runStart = start + k;
            inRun = true;
        }
    }
    if (inRun) *runEnd = to;
    return inRun;
}
