/*
 * Builds three block pointers, which at and read then address as one run of offsets around the
 * current block. The constructor fills them through takeBlock, each with a cached block, a private
 * partly read copy or null. Flags record which of them hold a reference, so the destructor and the
 * constructor's failure path can share releaseBlocks.
 */
#include "signal/filters/FilterWindow.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

template <typename T>
TFilterWindow<T>::TFilterWindow(TSignal* signal, int channel, int block)
    : TFilterWindow(signal, channel, block, TFilterSpan{-signal->getBlockSize(), 2 * signal->getBlockSize()})
{
}

template <typename T>
TFilterWindow<T>::TFilterWindow(TSignal* signal, int channel, int block, TFilterSpan span)
    : count_(signal->getBlockSize()), signal_(signal), channel_(channel), block_(block)
{
    assert(channel >= 0 && channel < signal->getChannelCount());
    // Loading a block of a computed signal may throw (its own filter): the
    // blocks taken before it must not stay referenced, or the paging could
    // never free them again.
    try {
        for (int index = 0; index < 3; ++index)
            takeBlock(index, span);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw.
        releaseBlocks();
        throw;
    }
}

template <typename T>
TFilterWindow<T>::~TFilterWindow()
{
    releaseBlocks();
}

template <typename T>
void TFilterWindow<T>::takeBlock(int index, TFilterSpan span)
{
    const int block = block_ + index - 1;
    const int base = (index - 1) * count_;
    // The span is cut to this block's own offsets: with count 250 and span [−4, 255), the previous
    // block gives 246 … 250, the current one 0 … 250 (whole) and the next 0 … 5.
    const int from = std::max(span.first - base, 0);
    const int to = std::min(span.end - base, count_);
    if (from >= to) return;
    if (from > 0 || to < count_) {
        auto part = std::make_unique<T[]>(static_cast<std::size_t>(count_));
        // Writing at from keeps each sample at its usual offset in the block, so readers index a
        // part like a cached block; make_unique has zeroed the rest.
        if (signal_->readBlockPart(channel_, block, from, to, part.get() + from)) {
            blocks_[static_cast<std::size_t>(index)] = part.get();
            parts_[static_cast<std::size_t>(index)] = std::move(part);
            return;
        }
    }
    blocks_[static_cast<std::size_t>(index)] = signal_->getBlockOf<T>(channel_, block);
    // A null block carries no reference, so it must not be released later.
    cached_[static_cast<std::size_t>(index)] = blocks_[static_cast<std::size_t>(index)] != nullptr;
}

template <typename T>
void TFilterWindow<T>::releaseBlocks()
{
    for (int index = 0; index < 3; ++index)
        if (cached_[static_cast<std::size_t>(index)]) {
            signal_->releaseBlock(channel_, block_ + index - 1);
            // Clearing the flag makes a second call harmless.
            cached_[static_cast<std::size_t>(index)] = false;
        }
}

template <typename T>
T TFilterWindow<T>::sampleAt(const T* previous, const T* current, const T* next, int count, int k)
{
    const T* block = nullptr;
    if (k >= -count && k < 0) {
        block = previous;
        k += count;
    } else if (k >= 0 && k < count) {
        block = current;
    } else if (k >= count && k < 2 * count) {
        block = next;
        k -= count;
    }
    return block != nullptr ? block[k] : T{};
}

template <typename T>
void TFilterWindow<T>::readSpan(const T* previous, const T* current, const T* next, int count, int first, int span,
                                double* out)
{
    const std::array<const T*, 3> blocks{previous, current, next};
    for (int t = 0; t < span;) {
        const int k = first + t;
        if (k < -count || k >= 2 * count) {
            // Outside the three blocks: zeros up to the previous block's start or to the end.
            const int run = k < -count ? std::min(span - t, -count - k) : span - t;
            std::fill_n(out + t, run, 0.0);
            t += run;
            continue;
        }
        // Adding count first keeps the dividend from going negative, as division would truncate
        // toward zero. With count 250, k = −4 gives index 0 and offset 246.
        const int index = (k + count) / count;
        const int offset = k - (index - 1) * count;
        const int run = std::min(span - t, count - offset);
        const T* block = blocks[static_cast<std::size_t>(index)];
        if (block == nullptr)
            std::fill_n(out + t, run, 0.0);
        else
            std::copy(block + offset, block + offset + run, out + t);
        t += run;
    }
}

template class TFilterWindow<short>;
