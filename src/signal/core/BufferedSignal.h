#pragma once
// A live signal: the sample count grows for as long as samples are appended,
// while a ring per channel keeps only the last bufferSize samples. Readers
// address samples by their absolute position since the start; a position that
// has left the ring, or lies at or past the sample count, reads as 0.
//
// T is the stored type: short (16-bit counts; storage width and bits 16, so
// the gain is 2/65536 until the owner sets bits and range) or double (storage
// width and bits 64, gain 2). Appends copy into the fixed rings and never
// allocate; each append call notifies the observers once, also when it
// appends nothing. Blocks are served through getBlock (short) or
// getBlockOf<double> while the ring still holds them, as zeros once they have
// left it.

#include <cstddef>
#include <memory>

#include "platform/ZeroedArray.h"
#include "signal/core/BufferedChannel.h"
#include "signal/core/Signal.h"

template <typename T>
class TBufferedSignal final : public TSignal {
public:
    // Throws Exception "TBufferedSignal : bufferSize debe ser mayor que 0" or
    // "TBufferedSignal : bufferSize debe ser múltiplo de blockSize", besides
    // the TSignal texts for the channel count, the rate and the block size.
    TBufferedSignal(int blockSize, int bufferSize, int channels, int sampleRateHz);

    int getBufferSize() const { return bufferSize_; }
    int getFirstHeldSample() override;

    // A double store truncates its value toward zero (saturated to int).
    int getSample(int channel, int index) override;
    void getSamples(int channel, int start, int count, double* out) override;

    // Interleaved frames of one value of T per channel, channel 0 first, in
    // the machine's (little-endian) byte order. Throws Exception
    // "TBufferedSignal::appendData : la cantidad de bytes no es múltiplo de la
    // cantidad de canales" when byteCount is not a whole number of frames;
    // the signal is then unchanged and nobody is notified.
    void appendData(const char* bytes, std::size_t byteCount) override;
    // count values per channel (nothing when count <= 0). The 16-bit store
    // truncates doubles toward zero and saturates them (70000.0 gives 32767,
    // NaN 0); the double store widens 16-bit values.
    void appendChannelData(const short* const* perChannel, int count) override;
    void appendChannelData(const double* const* perChannel, int count) override;

    // Moves the sample count (not below 0); positions skipped forward read 0.
    // Blocks already paged keep what they were served with.
    void setSampleCount(int count) override;

protected:
    // Block b is a copy of ring slot b mod (bufferSize / blockSize) while the
    // ring still holds it (b × blockSize >= count - bufferSize), else zeros.
    BlockArray loadBlock(int channel, int block) override;

private:
    T* ring(int channel) { return rings_.data() + static_cast<std::size_t>(channel) * bufferSize_; }
    bool isHeld(int index) const;
    // Stores count values per channel, read(c, i) giving value i of channel
    // c, then counts them and notifies the observers.
    template <typename Read>
    void append(int count, Read read);

    int bufferSize_;
    // Channel c at c × bufferSize; position p at p mod bufferSize. Zeroed by the allocation itself rather than by
    // a fill, which would touch every page of a ring that may never be filled.
    ZeroedArray<T> rings_;
};

extern template class TBufferedSignal<short>;
extern template class TBufferedSignal<double>;
