#include "signal/core/GeneratedSignal.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "signal/core/ServedSamplesSignal.h"
#include "signal/filters/FilterKernel.h"
#include "signal/filters/FilterWindow.h"

template <typename In, typename Out>
TGeneratedSignal<In, Out>::TGeneratedSignal(TSignal* source, TFilter<In, Out>* filter)
    : TDerivedSignal<Out, TGeneratedChannel<In, Out>>(source, source->getSampleRate()), filter_(filter)
{
    this->followSource();
}

template <typename In, typename Out>
int TGeneratedSignal<In, Out>::getSettledSampleCount()
{
    const int settled = this->getSource()->getSettledSampleCount();
    if (filter_ == nullptr) return std::min(settled, this->getSampleCount());
    // Block b reads source blocks b - 1 to b + 1.
    const int settledBlocks = std::max(settled / this->getBlockSize() - 1, 0);
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(settledBlocks) * this->getBlockSize(),
                                                   this->getSampleCount()));
}

template <typename In, typename Out>
TSignal::BlockArray TGeneratedSignal<In, Out>::loadBlock(int channel, int block)
{
    if (block < 0 || block >= this->getBlockCount()) return {};
    auto out = std::make_unique<Out[]>(static_cast<std::size_t>(this->getBlockSize()));
    if (filter_ != nullptr)
        filterBlock(channel, block, out.get());
    else
        copyBlock(channel, block, out.get());
    this->clearPastSampleCount(block, out.get());
    return out;
}

template <typename In, typename Out>
void TGeneratedSignal<In, Out>::filterBlock(int channel, int block, Out* out)
{
    TSignal* source = this->getSource();
    const std::int64_t blockSize = this->getBlockSize();
    this->noteSourceReach(channel, block, (block + 2) * blockSize);
    // Stores page whole blocks only (views page their partial last block
    // too): a window that needs a partial block the source does not page
    // takes it from the samples the source serves.
    const std::int64_t sourceCount = source->getSampleCount();
    const std::int64_t lastHeld = (sourceCount + blockSize - 1) / blockSize - 1;
    std::optional<TServedSamplesSignal> served;
    if (std::min<std::int64_t>(block + 1, lastHeld) >= source->getBlockCount()) source = &served.emplace(*source);
    const TFilterWindow<In> window(source, channel, block);
    filter_->filterWindow(window, out);
}

template <typename In, typename Out>
void TGeneratedSignal<In, Out>::copyBlock(int channel, int block, Out* out)
{
    const int blockSize = this->getBlockSize();
    this->noteSourceReach(channel, block, (static_cast<std::int64_t>(block) + 1) * blockSize);
    std::vector<double> samples(static_cast<std::size_t>(blockSize));
    this->getSource()->getSamples(channel, block * blockSize, blockSize, samples.data());
    FilterKernel::toOutputs(samples.data(), blockSize, out);
}

template class TGeneratedSignal<short, short>;
template class TGeneratedSignal<short, double>;
