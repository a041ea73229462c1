/*
 * Stores interleaved 16-bit samples in a file and serves them back per channel. Appends all end in
 * writeFrames, which puts frames behind the last counted one and then raises the counts that bound
 * every read. Complete blocks are paged through getBlock, which relies on loadBlock; newer samples
 * come from windowSample. Both paths buffer whole frames, so the channels share one file read.
 */
#include "signal/files/RawFileSignal.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/Exception.h"
#include "platform/Saturate.h"
#include "trace/Traza.h"

// Frames are written and read in the machine's byte order.
static_assert(std::endian::native == std::endian::little, "the signal file is little-endian");

template <typename T>
TRawFileSignal<T>::TRawFileSignal(const char* fileName, int channels, int sampleRateHz, int headerSize, int mode)
    : TSignal(channels, sampleRateHz, 16, kBlockSize),
      file_(fileName, mode),
      mode_(mode),
      headerSize_(std::max(headerSize, 0))
{
    assert(headerSize >= 0);
    createChannels<TRawFileChannel<T>>();
    if (mode_ == RawFile::openMode) {
        const std::int64_t size = file_.getSize();
        if (size < headerSize_) throw Exception("error opening file");
        // With a 4096-byte header and 13 channels (26 bytes a frame), a file of 30106 bytes gives
        // 1000 frames and 10 stray bytes.
        const std::int64_t frames = (size - headerSize_) / frameBytes();
        if (frames > INT_MAX) throw Exception("error opening file");
        if ((size - headerSize_) % frameBytes() != 0)
            Traza::instancia()->imprimir(0, "signal file %s ends in part of a frame, which is not read",
                                         file_.getName().c_str());
        setCountsWithPartialBlock(static_cast<int>(frames));
    } else {
        // The zeroed header takes its room at once, so frames can follow before its content is
        // known. writeHeader does not throw, hence the check of the error mark.
        writeHeader(nullptr, 0);
        if (file_.hasError()) throw Exception("error creating file");
        appendFrames_.resize(static_cast<std::size_t>(kBlockSize) * static_cast<std::size_t>(channels));
    }
    blockFrames_.resize(static_cast<std::size_t>(kBlockSize) * static_cast<std::size_t>(channels));
    window_.resize(static_cast<std::size_t>(kWindowFrames) * static_cast<std::size_t>(channels));
}

template <typename T>
std::int64_t TRawFileSignal<T>::frameOffset(std::int64_t position) const
{
    return headerSize_ + position * frameBytes();
}

template <typename T>
int TRawFileSignal<T>::getSample(int channel, int index)
{
    assert(channel >= 0 && channel < getChannelCount());
    if (index < 0 || index >= getSampleCount()) return 0;
    const int block = index / kBlockSize;
    // While the file is being written, the block count leaves out the unfinished block, so its
    // samples come from the window.
    if (block >= getBlockCount()) return windowSample(channel, index);
    const T* samples = getBlock(channel, block);
    const int value = samples != nullptr ? samples[index % kBlockSize] : 0;
    releaseBlock(channel, block);
    return value;
}

template <typename T>
int TRawFileSignal<T>::windowSample(int channel, int index)
{
    // Appends land only behind the counted frames, so the window stays right while the signal
    // grows; only an index outside it forces a read.
    if (index < windowStart_ || index >= windowStart_ + windowCount_) {
        // Centre the window on index where the file allows, else keep it
        // against the end of what has been written.
        const int count = getSampleCount();
        // With 20000 frames and index 19000, centring gives 10808, but 19000 + 8192 passes the
        // end, so the window starts at 20000 − 16384 = 3616.
        int start = index - kWindowFrames / 2;
        if (start < 0)
            start = 0;
        else if (count < index + kWindowFrames / 2)
            start = count <= kWindowFrames ? 0 : count - kWindowFrames;
        windowStart_ = start;
        windowCount_ = std::min(kWindowFrames, count - start);
        // A short read serves zeros this time and is tried again by the next read.
        if (!file_.readAt(frameOffset(start), window_.data(),
                          static_cast<std::size_t>(windowCount_) * static_cast<std::size_t>(frameBytes())))
            windowCount_ = 0;
    }
    return window_[static_cast<std::size_t>(index - windowStart_) * static_cast<std::size_t>(getChannelCount()) +
                   static_cast<std::size_t>(channel)];
}

template <typename T>
void TRawFileSignal<T>::getSamples(int channel, int start, int count, double* out)
{
    assert(channel >= 0 && channel < getChannelCount());
    if (count <= 0) return;
    // Summed in 64 bits, since start + count may pass the int range.
    const std::int64_t end = static_cast<std::int64_t>(start) + count;  // one past the last position asked for
    const int first = std::max(start, 0);
    const int stop = static_cast<int>(std::min<std::int64_t>(end, getSampleCount()));
    if (first >= stop) {
        std::fill(out, out + count, 0.0);
        return;
    }
    // When the last sample wanted lies in a block that cannot be paged yet, the whole range goes
    // through getSample, which picks block or window for each position.
    if ((stop - 1) / kBlockSize >= getBlockCount()) {
        for (int k = 0; k < count; ++k)
            out[k] = getSample(channel, start + k);
        return;
    }
    std::fill(out, out + (first - start), 0.0);
    for (int position = first; position < stop;) {
        const int block = position / kBlockSize;
        const int from = position % kBlockSize;
        // Each block is fetched once for its whole run: positions 4000 to 4199 take 96 samples
        // from block 0 and 104 from block 1.
        const int run = std::min(kBlockSize - from, stop - position);
        const T* samples = getBlock(channel, block);
        double* target = out + (position - start);
        for (int i = 0; i < run; ++i)
            target[i] = samples != nullptr ? samples[from + i] : 0.0;
        releaseBlock(channel, block);
        position += run;
    }
    std::fill(out + (stop - start), out + count, 0.0);
}

template <typename T>
void TRawFileSignal<T>::readBlockFrames(int block)
{
    // Loading the same block for another channel finds its frames here already.
    if (block == blockFramesIndex_) return;
    const int frames = std::min(kBlockSize, getSampleCount() - block * kBlockSize);
    const std::size_t bytes = static_cast<std::size_t>(frames) * static_cast<std::size_t>(frameBytes());
    const bool whole =
        file_.readAt(frameOffset(static_cast<std::int64_t>(block) * kBlockSize), blockFrames_.data(), bytes);
    // With 5000 frames, block 1 has only 904; the rest is cleared, or it would show samples of the
    // block read before.
    std::fill(blockFrames_.begin() + static_cast<std::ptrdiff_t>(bytes / sizeof(T)), blockFrames_.end(), T{});
    // A short read is tried again by the next load.
    blockFramesIndex_ = whole ? block : -1;
}

template <typename T>
TSignal::BlockArray TRawFileSignal<T>::loadBlock(int channel, int block)
{
    readBlockFrames(block);
    // Left uninitialised because the loop sets all kBlockSize values.
    auto data = std::make_unique_for_overwrite<T[]>(kBlockSize);
    const int channels = getChannelCount();
    const T* frame = blockFrames_.data() + channel;
    for (int i = 0; i < kBlockSize; ++i, frame += channels)
        data[i] = *frame;
    return data;
}

template <typename T>
void TRawFileSignal<T>::writeFrames(const void* frames, int frameCount)
{
    const std::size_t bytes = static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(frameBytes());
    const std::size_t written = file_.writeAt(frameOffset(getSampleCount()), frames, bytes);
    // Counted before the throw, so frames that landed stay readable: if 1000 of 2600 bytes arrive
    // at 26 a frame, 38 frames count and the next append overwrites the 12 bytes left over.
    const int count = getSampleCount() + static_cast<int>(written / static_cast<std::size_t>(frameBytes()));
    setCounts(count, count / kBlockSize);
    if (written != bytes) throw Exception("error writing file");
}

template <typename T>
void TRawFileSignal<T>::appendData(const char* bytes, std::size_t byteCount)
{
    if (mode_ != RawFile::createMode) return;
    const std::size_t frames = byteCount / static_cast<std::size_t>(frameBytes());
    writeFrames(bytes, saturatingCast<int>(frames));
    notifyObservers();
}

template <typename T>
template <typename Value>
void TRawFileSignal<T>::appendInterleaved(const Value* const* perChannel, int count)
{
    if (mode_ != RawFile::createMode) return;
    const int channels = getChannelCount();
    // In pieces of a block, so that a long append needs no more room.
    for (int done = 0; done < count;) {
        // 10000 values go out as 4096, 4096 and 1808; should a later piece throw, the earlier ones
        // remain counted.
        const int run = std::min(kBlockSize, count - done);
        T* frame = appendFrames_.data();
        for (int i = done; i < done + run; ++i)
            for (int c = 0; c < channels; ++c)
                *frame++ = saturatingCast<T>(perChannel[c][i]);
        writeFrames(appendFrames_.data(), run);
        done += run;
    }
    notifyObservers();
}

template <typename T>
void TRawFileSignal<T>::appendChannelData(const short* const* perChannel, int count)
{
    appendInterleaved(perChannel, count);
}

template <typename T>
void TRawFileSignal<T>::appendChannelData(const double* const* perChannel, int count)
{
    appendInterleaved(perChannel, count);
}

template <typename T>
void TRawFileSignal<T>::writeHeader(const void* data, unsigned length)
{
    if (headerSize_ == 0) return;
    // Built at full size so that a shorter header leaves nothing of the previous one, and cut
    // there so that a longer one cannot run into the frames.
    std::vector<char> header(static_cast<std::size_t>(headerSize_), '\0');
    if (data != nullptr) std::memcpy(header.data(), data, std::min<std::size_t>(length, header.size()));
    file_.writeAt(0, header.data(), header.size());
}

template class TRawFileSignal<short>;
