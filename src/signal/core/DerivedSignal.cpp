/*
 * Serves samples of a view from blocks that the subclass computes out of the source signal. Reads
 * go through getBlockOf, which has a missing block computed by loadBlock; while computing, the
 * subclass reports through noteSourceReach how far into the source it read. That list of unsettled
 * blocks links reading to growth: signalUpdated marks the listed blocks stale, empties the list
 * and takes over the new counts before the view's own observers hear of it. The constructor leaves
 * the counts unset, so a subclass must call followSource before the view is read.
 */
#include "signal/core/DerivedSignal.h"

#include <algorithm>
#include <cstdint>

#include "platform/Saturate.h"
#include "signal/core/GeneratedChannel.h"
#include "signal/core/ResampledChannel.h"

template <typename T, class Channel>
TDerivedSignal<T, Channel>::TDerivedSignal(TSignal* source, int sampleRateHz)
    : TSignal(source->getChannelCount(), sampleRateHz, source->getStorageWidth(), source->getBlockSize()),
      source_(source)
{
    // The channels must exist before the loop below can name them. followSource is not called here
    // because it needs the virtual sampleCountFor, which cannot reach the subclass while this base
    // is under construction.
    createChannels<Channel>();
    for (int i = 0; i < getChannelCount(); ++i)
        getChannel(i)->setName(source->getChannel(i)->getName());
    setBits(source->getBits());
    setRange(source->getMinValue(), source->getMaxValue());
    source->addObserver(this);
}

template <typename T, class Channel>
int TDerivedSignal<T, Channel>::getSample(int channel, int index)
{
    assert(channel >= 0 && channel < getChannelCount());
    if (index < 0 || index >= getSampleCount()) return 0;
    const int block = index / getBlockSize();
    const T* data = getBlockOf<T>(channel, block);
    // A block that could not be had reads as 0 and is not released; one that was had is released
    // only after the value has been taken from it.
    if (data == nullptr) return 0;
    const int value = saturatingCast<int>(data[index % getBlockSize()]);
    releaseBlock(channel, block);
    return value;
}

template <typename T, class Channel>
void TDerivedSignal<T, Channel>::getSamples(int channel, int start, int count, double* out)
{
    assert(channel >= 0 && channel < getChannelCount());
    const std::int64_t blockSize = getBlockSize();
    const std::int64_t end = getSampleCount();
    for (int k = 0; k < count;) {
        // Formed in 64 bits, so a start near the int limit cannot overflow when k is added.
        const std::int64_t position = static_cast<std::int64_t>(start) + k;
        if (position < 0 || position >= end) {
            out[k++] = 0.0;
            continue;
        }
        const int block = static_cast<int>(position / blockSize);
        const std::int64_t offset = position % blockSize;
        // A run stops at the end of the request, of the block or of the signal, whichever comes
        // first. With blocks of 100 and 420 samples, start 250 and count 200 give runs of 50, 100
        // and 20, then 30 single zeros.
        const int run =
            static_cast<int>(std::min({static_cast<std::int64_t>(count - k), blockSize - offset, end - position}));
        const T* data = getBlockOf<T>(channel, block);
        if (data == nullptr) {
            std::fill(out + k, out + k + run, 0.0);
        } else {
            std::copy(data + offset, data + offset + run, out + k);
            releaseBlock(channel, block);
        }
        k += run;
    }
}

template <typename T, class Channel>
void TDerivedSignal<T, Channel>::signalUpdated()
{
    // An update without a change of the sample count leaves the blocks alone but is still passed
    // on. A stale block that again reads unsettled samples when recomputed gets back on the list
    // through noteSourceReach.
    if (source_->getSampleCount() != sourceSampleCount_) {
        for (const auto& [channel, block] : unsettledBlocks_)
            markBlockStale(channel, block);
        unsettledBlocks_.clear();
        followSource();
    }
    notifyObservers();
}

template <typename T, class Channel>
void TDerivedSignal<T, Channel>::followSource()
{
    sourceSampleCount_ = source_->getSampleCount();
    setCountsWithPartialBlock(std::max(sampleCountFor(sourceSampleCount_), 0));
}

template <typename T, class Channel>
void TDerivedSignal<T, Channel>::noteSourceReach(int channel, int block, std::int64_t sourceEnd)
{
    // sourceEnd is exclusive, so a block that ends exactly at the settled count is final.
    if (sourceEnd <= source_->getSettledSampleCount()) return;
    const std::pair<int, int> entry{channel, block};
    if (std::find(unsettledBlocks_.begin(), unsettledBlocks_.end(), entry) == unsettledBlocks_.end())
        unsettledBlocks_.push_back(entry);
}

template <typename T, class Channel>
void TDerivedSignal<T, Channel>::clearPastSampleCount(int block, T* data) const
{
    // With 1050 samples and blocks of 100, block 10 has 50 valid positions and 50 to 99 are
    // zeroed. A block wholly past the count gives a negative number and is zeroed from 0.
    const std::int64_t valid = getSampleCount() - static_cast<std::int64_t>(block) * getBlockSize();
    if (valid < getBlockSize()) std::fill(data + std::max<std::int64_t>(valid, 0), data + getBlockSize(), T{});
}

// The member definitions live in this source file, so a further pair of types needs its
// instantiation here and its extern declaration in the header.
template class TDerivedSignal<short, TResampledChannel<short>>;
template class TDerivedSignal<short, TGeneratedChannel<short, short>>;
template class TDerivedSignal<double, TGeneratedChannel<short, double>>;
