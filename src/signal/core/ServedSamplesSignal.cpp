/*
 * Wraps a signal so that its partial last block can be paged as well. Single samples and stretches
 * are forwarded to the source, while a block is assembled from what the source's getSamples
 * delivers.
 */
#include "signal/core/ServedSamplesSignal.h"

#include <memory>
#include <vector>

#include "signal/filters/FilterKernel.h"

TServedSamplesSignal::TServedSamplesSignal(TSignal& source)
    : TSignal(source.getChannelCount(), source.getSampleRate(), source.getStorageWidth(), source.getBlockSize()),
      source_(source)
{
    createChannels<TChannel>();
    setBits(source.getBits());
    setRange(source.getMinValue(), source.getMaxValue());
    // The count is taken from the source at construction.
    setCountsWithPartialBlock(source.getSampleCount());
}

int TServedSamplesSignal::getSample(int channel, int index)
{
    return source_.getSample(channel, index);
}

void TServedSamplesSignal::getSamples(int channel, int start, int count, double* out)
{
    source_.getSamples(channel, start, count, out);
}

// Always reads a full block, so in the partial last one the positions past the source's end hold
// what getSamples gives there, and the samples are converted to short by the same routine the
// filters' outputs use.
TSignal::BlockArray TServedSamplesSignal::loadBlock(int channel, int block)
{
    const int blockSize = getBlockSize();
    std::vector<double> samples(static_cast<std::size_t>(blockSize));
    source_.getSamples(channel, block * blockSize, blockSize, samples.data());
    auto data = std::make_unique<short[]>(static_cast<std::size_t>(blockSize));
    FilterKernel::toOutputs(samples.data(), blockSize, data.get());
    return data;
}
