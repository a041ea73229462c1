#include "signal/core/Channel.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "platform/Saturate.h"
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

namespace {

// The samples of a stretch read a run at a time, for a scan that visits
// every sample: a virtual call per sample would cost more than the scan. The
// runs stay within the stretch, so that nothing outside it is computed.
class SampleRuns {
public:
    // The stretch [begin, end).
    SampleRuns(TSignal* signal, int channel, int begin, int end)
        : signal_(signal), channel_(channel), begin_(begin), end_(end)
    {
    }

    int at(int position)
    {
        long long offset = static_cast<long long>(position) - first_;
        if (offset < 0 || offset >= count_) {
            // From the sample before (every column opens on the one before its
            // own) when that lies in the stretch, which a wrapped scan leaves.
            first_ = position > begin_ ? position - 1 : position;
            // A one-sample stretch opens at its end.
            const long long last = std::max<long long>(end_, static_cast<long long>(position) + 1);
            count_ = static_cast<int>(std::min<long long>(last - first_, kRun));
            signal_->getSamples(channel_, first_, count_, run_.data());
            offset = position - first_;
        }
        // As getSample gives it: doubles truncated toward zero.
        return saturatingCast<int>(run_[static_cast<std::size_t>(offset)]);
    }

private:
    static constexpr int kRun = 1024;
    TSignal* signal_;
    int channel_;
    int begin_;
    int end_;
    int first_ = 0;
    int count_ = 0;
    std::array<double, kRun> run_;
};

}  // namespace

void TChannel::scanEnvelope(int start, int length, int* mins, int* maxs, int offset, int points, bool wrap)
{
    if (length <= 0 || points <= 0 || length < points) return;
    const int share = length / points;
    const int remainder = length % points;
    const int step = ((share - 1) >> 4) + 1;  // at most 16 reads per column
    // Every position read after the first lies below start + length, wrapped
    // or not.
    SampleRuns runs(signal_, index_, start, start + length);
    const auto sampleAt = [&](int position) {
        return step == 1 ? runs.at(position) : signal_->getSample(index_, position);
    };
    int end = start;
    int pos = start + 1;
    int last = sampleAt(pos);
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
            const int s = sampleAt(pos);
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
