/*
 * Computes blocks of a filtered view by handing the filter a window on the source block and its
 * neighbours. A whole block comes through loadBlock and is cached by the base; readBlockPart runs
 * the same filterBlock over a stretch of a block not yet loaded and leaves the cache alone. Both
 * zero what lies past the sample count afterwards, since filterBlock does not. Without a filter,
 * loadBlock copies the source's samples and readBlockPart declines.
 */
#include "signal/core/GeneratedSignal.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "signal/core/ServedSamplesSignal.h"
#include "signal/filters/FilterKernel.h"
#include "signal/filters/FilterWindow.h"

template <typename In, typename Out>
TGeneratedSignal<In, Out>::TGeneratedSignal(TSignal* source, TFilter<In, Out>* filter)
    : TDerivedSignal<Out, TGeneratedChannel<In, Out>>(source, source->getSampleRate()), filter_(filter)
{
    // Called here and not in the base constructor, because only now does sampleCountFor resolve to
    // this class.
    this->followSource();
}

template <typename In, typename Out>
int TGeneratedSignal<In, Out>::getSettledSampleCount()
{
    const int settled = this->getSource()->getSettledSampleCount();
    if (filter_ == nullptr) return std::min(settled, this->getSampleCount());
    // Block b reads source blocks b - 1 to b + 1.
    const int settledBlocks = std::max(settled / this->getBlockSize() - 1, 0);
    // With blocks of 100 and 1050 settled source samples, 1050 / 100 - 1 = 9 blocks, hence 900
    // samples: block 8 reads up to 999, while block 9 would need samples up to 1099.
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(settledBlocks) * this->getBlockSize(),
                                                   this->getSampleCount()));
}

template <typename In, typename Out>
TSignal::BlockArray TGeneratedSignal<In, Out>::loadBlock(int channel, int block)
{
    if (block < 0 || block >= this->getBlockCount()) return {};
    const int blockSize = this->getBlockSize();
    auto out = std::make_unique<Out[]>(static_cast<std::size_t>(blockSize));
    if (filter_ != nullptr) {
        // The end of the next block is noted even if the filter reaches less far, which matches
        // the bound in getSettledSampleCount.
        this->noteSourceReach(channel, block, (static_cast<std::int64_t>(block) + 2) * blockSize);
        filterBlock(channel, block, 0, blockSize, out.get());
    } else {
        copyBlock(channel, block, out.get());
    }
    this->clearPastSampleCount(block, out.get());
    return out;
}

template <typename In, typename Out>
bool TGeneratedSignal<In, Out>::readBlockPart(int channel, int block, int from, int to, short* out)
{
    // Decided at compile time: for double outputs the call to filterBlock below would not compile
    // with a short buffer.
    if constexpr (!std::is_same_v<Out, short>) {
        return false;
    } else {
        if (filter_ == nullptr || block < 0 || block >= this->getBlockCount() || this->isBlockLoaded(channel, block))
            return false;
        filterBlock(channel, block, from, to, out);
        // Counted from the position from, which is out[0]. With 1050 samples, block 10 and the
        // part 20 to 80, valid is 30, so out[30] to out[59] are zeroed.
        const std::int64_t valid =
            this->getSampleCount() - static_cast<std::int64_t>(block) * this->getBlockSize() - from;
        if (valid < to - from) std::fill(out + std::max<std::int64_t>(valid, 0), out + (to - from), Out{});
        return true;
    }
}

template <typename In, typename Out>
void TGeneratedSignal<In, Out>::filterBlock(int channel, int block, int from, int to, Out* out)
{
    TSignal* source = this->getSource();
    const std::int64_t blockSize = this->getBlockSize();
    // Stores page whole blocks only (views page their partial last block
    // too): a window that needs a partial block the source does not page
    // takes it from the samples the source serves.
    const std::int64_t sourceCount = source->getSampleCount();
    // Index of the last block that holds any source sample: 10 for 1050 samples in blocks of 100,
    // and -1 for an empty source.
    const std::int64_t lastHeld = (sourceCount + blockSize - 1) / blockSize - 1;
    std::optional<TServedSamplesSignal> served;
    if (std::min<std::int64_t>(block + 1, lastHeld) >= source->getBlockCount()) source = &served.emplace(*source);
    const int count = static_cast<int>(blockSize);
    const TFilterWindow<In> window(source, channel, block, filter_->inputSpan(channel, from, to, count));
    // The span passed above was asked for exactly these outputs, so from and to must be the same
    // in both calls.
    if (from == 0 && to == count)
        filter_->filterWindow(window, out);
    else
        filter_->filterPart(window, from, to, out);
}

template <typename In, typename Out>
void TGeneratedSignal<In, Out>::copyBlock(int channel, int block, Out* out)
{
    const int blockSize = this->getBlockSize();
    // A copy reads no neighbours, so it reaches only to the end of its own block.
    this->noteSourceReach(channel, block, (static_cast<std::int64_t>(block) + 1) * blockSize);
    std::vector<double> samples(static_cast<std::size_t>(blockSize));
    this->getSource()->getSamples(channel, block * blockSize, blockSize, samples.data());
    FilterKernel::toOutputs(samples.data(), blockSize, out);
}

// The definitions above are visible only here, so each pair of sample types in use must be
// instantiated in this file.
template class TGeneratedSignal<short, short>;
template class TGeneratedSignal<short, double>;
