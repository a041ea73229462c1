#include "signal/filters/FilterWindow.h"

#include <cassert>

template <typename T>
TFilterWindow<T>::TFilterWindow(TSignal* signal, int channel, int block)
    : count_(signal->getBlockSize()),
      previous_(nullptr),
      current_(nullptr),
      next_(nullptr),
      signal_(signal),
      channel_(channel),
      block_(block)
{
    assert(channel >= 0 && channel < signal->getChannelCount());
    // Loading a block of a computed signal may throw (its own filter): the
    // blocks taken before it must not stay referenced, or the paging could
    // never free them again.
    try {
        previous_ = signal->getBlockOf<T>(channel, block - 1);
        current_ = signal->getBlockOf<T>(channel, block);
        next_ = signal->getBlockOf<T>(channel, block + 1);
    } catch (...) {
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
void TFilterWindow<T>::releaseBlocks()
{
    if (previous_ != nullptr) signal_->releaseBlock(channel_, block_ - 1);
    if (current_ != nullptr) signal_->releaseBlock(channel_, block_);
    if (next_ != nullptr) signal_->releaseBlock(channel_, block_ + 1);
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

template class TFilterWindow<short>;
