#pragma once
// The signal kept in a file: the study's recording (".ecg", 13 channels at
// 1000 Hz behind a 4096-byte header that the database fills) and its averaged
// beats (".averages", no header).
//
// Layout: headerSize bytes, then one frame per sample position of one
// little-endian int16 per channel, channel 0 first; sample (c, p) lies at
// headerSize + 2 × (p × channels + c). The sample count is the number of whole
// frames after the header.
//
// Mode 0 opens an existing file to read its samples (its header can still be
// rewritten); every block that holds a sample can be paged, the last one
// filled up with zeros. Mode 1 creates the file (or empties it) with a zeroed
// header and grows it by appends; only complete blocks are paged, and the
// samples after the last complete block are served from a window of recent
// frames read from the file. Reads give 0 outside [0, sample count).
//
// Appends write whole frames at headerSize + count × frame size, so a frame
// that a failed write left in part is overwritten by the next append instead
// of shifting everything after it. Reads never throw: a read shorter than the
// file promised gives zeros and, like a failed header write or sync, is
// traced and leaves the file marked (hasFileError). Main thread only.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "signal/core/Signal.h"
#include "signal/files/RawFile.h"
#include "signal/files/RawFileChannel.h"

template <typename T>
class TRawFileSignal final : public TSignal {
    static_assert(std::is_same_v<T, short>, "the file holds 16-bit samples");

public:
    static constexpr int kBlockSize = 4096;
    static constexpr int kWindowFrames = 16384;

    // Throws Exception "invalid open mode" (mode not 0 or 1, before any file
    // is touched), "error opening file" (mode 0: the file cannot be opened,
    // is shorter than its header or holds more frames than a count can say)
    // or "error creating file" (mode 1: the file cannot be created or its
    // header not written), besides the TSignal texts for the channel count
    // and the rate. headerSize >= 0 (asserted). Bits 16 and range -1 to 1
    // until the owner sets them.
    TRawFileSignal(const char* fileName, int channels, int sampleRateHz, int headerSize, int mode);

    int getSample(int channel, int index) override;
    void getSamples(int channel, int start, int count, double* out) override;

    // Mode 1 only (in mode 0 they do nothing and notify nobody). appendData
    // writes the whole frames of bytes as they are (a trailing piece shorter
    // than a frame is dropped); appendChannelData interleaves count values per
    // channel, doubles truncated toward zero and saturated (70000.0 gives
    // 32767, NaN 0). Observers are told once per call. Throws Exception
    // "error writing file" when the frames do not all reach the file; the
    // count then covers the whole frames that did, and nobody is notified.
    void appendData(const char* bytes, std::size_t byteCount) override;
    void appendChannelData(const short* const* perChannel, int count) override;
    void appendChannelData(const double* const* perChannel, int count) override;

    // Writes the header in either mode: the first min(length, headerSize)
    // bytes of data, then zeros up to headerSize. A failed write is traced and
    // marks the file; it does not throw.
    void writeHeader(const void* data, unsigned length);

    // Hands everything written so far to the disk: true when that worked, no
    // read of the file has failed since it was opened and every frame counted
    // lies whole in the file (frames a full disk refused land with the next
    // append that works, which writes them again).
    bool flush()
    {
        file_.forgetUnwrittenFrom(frameOffset(getSampleCount()));
        return file_.flush();
    }
    bool hasFileError() const { return file_.hasError(); }
    int getHeaderSize() const { return headerSize_; }

protected:
    BlockArray loadBlock(int channel, int block) override;

private:
    std::int64_t frameOffset(std::int64_t position) const;
    int frameBytes() const { return 2 * getChannelCount(); }
    // Reads the frames of a block into blockFrames_ (zeros past the count),
    // unless they are there already.
    void readBlockFrames(int block);
    int windowSample(int channel, int index);
    // Writes frames whole frames of interleaved samples after the last whole
    // frame, counts the ones that landed and throws when some did not.
    void writeFrames(const void* frames, int frameCount);
    template <typename Value>
    void appendInterleaved(const Value* const* perChannel, int count);

    RawFile file_;
    int mode_;
    int headerSize_;
    std::vector<T> blockFrames_;  // the frames of block blockFramesIndex_
    int blockFramesIndex_ = -1;
    std::vector<T> window_;  // interleaved frames from windowStart_
    int windowStart_ = 0;
    int windowCount_ = 0;
    std::vector<T> appendFrames_;  // interleaving room for appendChannelData
};

extern template class TRawFileSignal<short>;
