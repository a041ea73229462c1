/*
 * Holds three consecutive blocks of one channel for as long as the window lives, so that samples
 * on both sides of the current block can be read. The constructor gets the blocks from the signal,
 * and the destructor releases those that were not null.
 */
#include "signal/FilterWindow.h"

#include <cassert>

template <typename T>
TFilterWindow<T>::TFilterWindow(TSignal* signal, int channel, int block)
    : count_(signal->getBlockSize()),
      previous_(signal->getBlockOf<T>(channel, block - 1)),
      current_(signal->getBlockOf<T>(channel, block)),
      next_(signal->getBlockOf<T>(channel, block + 1)),
      signal_(signal),
      channel_(channel),
      block_(block)
{
    assert(channel >= 0 && channel < signal->getChannelCount());
}

template <typename T>
TFilterWindow<T>::~TFilterWindow()
{
    if (previous_ != nullptr) signal_->releaseBlock(channel_, block_ - 1);
    if (current_ != nullptr) signal_->releaseBlock(channel_, block_);
    if (next_ != nullptr) signal_->releaseBlock(channel_, block_ + 1);
}

template <typename T>
T TFilterWindow<T>::sampleAt(const T* previous, const T* current, const T* next, int count, int k)
{
    // k counts from the start of the current block: with count 100, k = -1 reads previous[99] and
    // k = 100 reads next[0]. An index outside the three blocks, or a null block, gives zero.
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

// The members are defined in this source file, so other files can link only the types instantiated
// here.
template class TFilterWindow<short>;
