/*
 * Stores appended samples in one ring per channel and serves them back by absolute position. The
 * append calls differ only in how they fetch a value; a shared routine writes the rings, then
 * moves the counts, then notifies the observers. Reads derive from the sample count both whether a
 * position is still held and, modulo the ring size, where it lies, so the count and the ring
 * contents must move together.
 */
#include "signal/core/BufferedSignal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/Exception.h"
#include "platform/Saturate.h"

namespace {

constexpr int storageWidthOf(std::size_t bytes)
{
    return static_cast<int>(bytes * 8);
}

// Eight values at a time, which the compiler turns into vector conversions: a ring's runs are thousands of samples.
template <typename T>
void widen(const T* from, int count, double* to)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k)
            to[i + k] = static_cast<double>(from[i + k]);
    // The remainder after the groups of eight: for 19 values, the last 3.
    for (; i < count; ++i)
        to[i] = static_cast<double>(from[i]);
}

}  // namespace

template <typename T>
TBufferedSignal<T>::TBufferedSignal(int blockSize, int bufferSize, int channels, int sampleRateHz)
    : TSignal(channels, sampleRateHz, storageWidthOf(sizeof(T)), blockSize), bufferSize_(bufferSize)
{
    if (bufferSize <= 0) throw Exception("TBufferedSignal : bufferSize debe ser mayor que 0");
    // The base constructor has already run and checked blockSize. Whole blocks per ring mean that
    // no block straddles the ring's end, which loadBlock relies on to copy one contiguous piece.
    if (bufferSize % blockSize != 0) throw Exception("TBufferedSignal : bufferSize debe ser múltiplo de blockSize");
    createChannels<TBufferedChannel<T>>();
    rings_ = ZeroedArray<T>(static_cast<std::size_t>(channels) * static_cast<std::size_t>(bufferSize));
}

template <typename T>
bool TBufferedSignal<T>::isHeld(int index) const
{
    const int count = getSampleCount();
    // With a ring of 8 and 11 samples counted, positions 3 to 10 are held.
    return index >= 0 && index < count && index >= count - bufferSize_;
}

template <typename T>
int TBufferedSignal<T>::getFirstHeldSample()
{
    return std::max(getSampleCount() - bufferSize_, 0);
}

template <typename T>
int TBufferedSignal<T>::getSample(int channel, int index)
{
    assert(channel >= 0 && channel < getChannelCount());
    if (!isHeld(index)) return 0;
    return saturatingCast<int>(ring(channel)[index % bufferSize_]);
}

template <typename T>
void TBufferedSignal<T>::getSamples(int channel, int start, int count, double* out)
{
    assert(channel >= 0 && channel < getChannelCount());
    const T* values = ring(channel);
    // Held positions are contiguous: copy them in runs up to the ring's end,
    // without a division per sample (the averager reads 13 leads × 57
    // windows of 3799 samples for every beat).
    for (int k = 0; k < count;) {
        const int index = start + k;
        if (!isHeld(index)) {
            out[k++] = 0.0;
            continue;
        }
        const int slot = index % bufferSize_;
        // A run stops at the end of the request, of the ring or of the samples written. With a
        // ring of 8 and 11 samples, reading 10 from position 2 gives one zero, a run of 5 (slots 3
        // to 7), a run of 3 (slots 0 to 2) and a final zero.
        const int run = std::min({count - k, bufferSize_ - slot, getSampleCount() - index});
        widen(values + slot, run, out + k);
        k += run;
    }
}

template <typename T>
template <typename Read>
void TBufferedSignal<T>::append(int count, Read read)
{
    count = std::max(count, 0);
    const int channels = getChannelCount();
    int writePosition = getSampleCount() % bufferSize_;
    for (int done = 0; done < count;) {
        // Appending 5 samples at count 6 to a ring of 8 writes 2 in slots 6 and 7, then 3 from
        // slot 0. An append longer than the ring goes round again, its later values replacing its
        // earlier ones.
        const int run = std::min(count - done, bufferSize_ - writePosition);
        for (int c = 0; c < channels; ++c) {
            T* target = ring(c) + writePosition;
            for (int i = 0; i < run; ++i)
                target[i] = read(c, done + i);
        }
        done += run;
        writePosition = (writePosition + run) % bufferSize_;
    }
    const int sampleCount = getSampleCount() + count;
    // Counted only once every channel is stored, so an observer that reads during the notification
    // finds the new samples. The division counts complete blocks only.
    setCounts(sampleCount, sampleCount / getBlockSize());
    notifyObservers();
}

template <typename T>
void TBufferedSignal<T>::appendData(const char* bytes, std::size_t byteCount)
{
    const std::size_t channels = static_cast<std::size_t>(getChannelCount());
    const std::size_t frameBytes = sizeof(T) * channels;
    if (byteCount % frameBytes != 0)
        throw Exception("TBufferedSignal::appendData : la cantidad de bytes no es múltiplo de la cantidad de canales");
    append(static_cast<int>(byteCount / frameBytes), [&](int c, int i) {
        T value;
        // Copied bytewise because the buffer need not be aligned for T.
        std::memcpy(&value, bytes + (static_cast<std::size_t>(i) * channels + static_cast<std::size_t>(c)) * sizeof(T),
                    sizeof(T));
        return value;
    });
}

template <typename T>
void TBufferedSignal<T>::appendChannelData(const short* const* perChannel, int count)
{
    append(count, [&](int c, int i) { return static_cast<T>(perChannel[c][i]); });
}

template <typename T>
void TBufferedSignal<T>::appendChannelData(const double* const* perChannel, int count)
{
    // A double store takes the values unchanged; saturation applies only to the narrower type.
    if constexpr (std::is_same_v<T, double>)
        append(count, [&](int c, int i) { return perChannel[c][i]; });
    else
        append(count, [&](int c, int i) { return saturatingCast<T>(perChannel[c][i]); });
}

template <typename T>
void TBufferedSignal<T>::setSampleCount(int count)
{
    count = std::max(count, 0);
    const int oldCount = getSampleCount();
    // Positions skipped forward must not show what the ring held a cycle before.
    const int skipped = std::min(count - oldCount, bufferSize_);
    for (int k = 0; k < skipped; ++k)
        for (int c = 0; c < getChannelCount(); ++c)
            ring(c)[(oldCount + k) % bufferSize_] = T{};
    setCounts(count, count / getBlockSize());
}

template <typename T>
TSignal::BlockArray TBufferedSignal<T>::loadBlock(int channel, int block)
{
    const int blockSize = getBlockSize();
    if (block < 0 || block >= getBlockCount()) return {};
    auto data = std::make_unique<T[]>(static_cast<std::size_t>(blockSize));  // zeros
    // A block whose first sample has been overwritten counts as gone in full. With blocks of 4, a
    // ring of 8 and 11 samples, block 1 (from position 4) is copied from slot 1, while block 0
    // stays zeros.
    if (block * blockSize >= getSampleCount() - bufferSize_) {
        const int blocksPerRing = bufferSize_ / blockSize;
        const T* first = ring(channel) + (block % blocksPerRing) * blockSize;
        std::copy(first, first + blockSize, data.get());
    }
    return data;
}

// The member templates are defined in this source file and the header declares these
// instantiations extern, so another sample type needs its own line here to link.
template class TBufferedSignal<short>;
template class TBufferedSignal<double>;
