#pragma once
// The multichannel sampled signal every recording, live buffer, filtered view
// and averaged-beat store is. Samples are counts of the converter (physical
// value = sample × gain); positions are ints counted from 0 per channel; times
// are seconds.
//
// TSignal is abstract. It holds the description of the signal, its channels,
// its observers and a paged block cache through which subclasses that compute
// or read their samples serve them: getBlock loads a block on first use
// (loadBlock) and keeps it while it is referenced; once more than 256 blocks
// are loaded, each new load frees the block loaded longest ago that nobody
// references (first in, first out, at most one per load). Readers pair each
// getBlock with a releaseBlock of the same block as soon as they have copied
// what they need.
//
// Reads outside what a signal can serve give 0, never an error. The only
// throws of this class are the constructor's (below); subclasses throw from
// their constructors and appends as they document. Channel indices are a
// precondition of the per-channel reads (asserted in debug builds); getBlock
// and releaseBlock check theirs. Main thread only: nothing here locks.

#include <array>
#include <cassert>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/ObserverList.h"
#include "signal/core/Channel.h"
#include "signal/core/SignalObserver.h"

class TSignal {
public:
    static constexpr int kMaxChannels = 16;
    // Blocks kept loaded beyond the one being loaded.
    static constexpr std::size_t kLoadedBlockLimit = 256;
    // Characters of the heart-axis text ("-120", "+180").
    static constexpr std::size_t kHeartAxisLength = 4;

    // One loaded block: block-size values of the type the signal pages (16-bit
    // samples, or doubles for signals that compute doubles), or nothing.
    using BlockArray = std::variant<std::monostate, std::unique_ptr<short[]>, std::unique_ptr<double[]>>;

    // An entry of the block table.
    struct blockStruct {
        BlockArray data;
        int refCount = 0;
        bool stale = false;  // computed again at its next getBlock once unreferenced
        std::list<blockStruct*>::iterator loadedAt;  // its place in the load order, while loaded
    };

    virtual ~TSignal();
    TSignal(const TSignal&) = delete;
    TSignal& operator=(const TSignal&) = delete;

    // One sample; 0 outside what the signal can serve.
    virtual int getSample(int channel, int index) = 0;
    // count samples from start as doubles: out[k] is sample start + k, 0 where
    // that position cannot be served; nothing is written when count <= 0.
    virtual void getSamples(int channel, int start, int count, double* out) = 0;

    // Append interleaved little-endian samples of all channels (bytes), or
    // count samples per channel from one array per channel. Here they only
    // notify the observers; signals that store samples document what they
    // store and throw.
    virtual void appendData(const char* bytes, std::size_t byteCount);
    virtual void appendChannelData(const short* const* perChannel, int count);
    virtual void appendChannelData(const double* const* perChannel, int count);

    // Writes count samples per channel at a position (stream filters that fill
    // a signal by position). Here nothing is stored: no store of the signal
    // library keeps positioned writes, so such a filter leaves only the new
    // sample count (setSampleCount) behind.
    virtual void writeChannelData(const short* const* perChannel, int position, int count);
    virtual void writeChannelData(const double* const* perChannel, int position, int count);

    // Sets the sample count (stream filters that fill a signal by position).
    // Here only the count changes; stores that keep more state keep it in step.
    virtual void setSampleCount(int count);

    int getSampleRate() const { return sampleRateHz_; }
    int getBlockSize() const { return blockSize_; }
    int getBlockCount() const { return blockCount_; }
    int getChannelCount() const { return channelCount_; }
    // Bits per stored value: 16 for 16-bit stores, 64 for stores of doubles.
    int getStorageWidth() const { return storageWidthBits_; }
    int getBits() const { return bits_; }
    double getMinValue() const { return minValue_; }
    double getMaxValue() const { return maxValue_; }
    // (max - min) / 2^(bits mod 32), the physical value of one count.
    double getGain() const { return gain_; }
    int getSampleCount() const { return sampleCount_; }
    // Samples below this count read the same however the signal grows; a
    // view computed from samples at or past it must compute them again once
    // told the signal grew. Here every counted sample: a store keeps what it
    // was given.
    virtual int getSettledSampleCount() { return sampleCount_; }
    // The first sample a read still serves as stored: a live store that keeps
    // only its latest samples reads those before it as 0. Here 0.
    virtual int getFirstHeldSample() { return 0; }

    double getDuration() const;            // sample count / rate, seconds
    double sampleToTime(int index) const;  // index / rate, seconds
    // trunc(seconds × rate + 0.5) in extended precision: -0.3 s at 1000 Hz
    // gives -299, 0.0005 s gives 1, -0.0005 s gives 0. Saturates at the int range.
    int timeToSample(double seconds) const;

    // Each recomputes the gain.
    void setBits(int bits);
    void setRange(double minValue, double maxValue);

    // Channel i, 0 <= i < channel count (asserted).
    TChannel* getChannel(int i) const;
    // The lowest-index channel whose name equals name byte for byte, or null.
    TChannel* findChannel(const char* name) const;

    // The heart-axis text, at most 4 characters: a longer text is cut, null
    // sets the empty text. Empty after construction.
    void setHeartAxis(const char* text);
    const char* getHeartAxis() const { return heartAxis_.data(); }

    // The samples of a loaded block, taking one reference: null (and no
    // reference) when the channel or block index is out of range
    // (0 <= block < block count) or the signal serves nothing there.
    // getBlock is for signals that page 16-bit samples; getBlockOf<double>
    // for signals that page doubles (asking for the other type is a
    // programming error, asserted, and gives null).
    const short* getBlock(int channel, int block) { return getBlockOf<short>(channel, block); }
    template <typename T>
    const T* getBlockOf(int channel, int block);
    // Drops one reference taken by getBlock; nothing when the indices are out
    // of range or the block holds no reference. Nothing is freed here.
    void releaseBlock(int channel, int block);

    // Samples from … to − 1 (0 <= from < to <= block size) of a 16-bit block
    // into out[0 …], equal to what getBlock would hold there, for a signal
    // that can compute a part of a block for less than the whole; such a
    // signal caches nothing for it. False, with nothing written, when the
    // block is better read whole through getBlock: here always.
    virtual bool readBlockPart(int channel, int block, int from, int to, short* out);

    // Observers are not owned; the same one may be added twice, and removal
    // removes every entry of it. notifyObservers calls them in list order; an
    // observer may add or remove observers while it is called (ObserverList.h).
    void addObserver(TSignalObserver* observer);
    void removeObserver(TSignalObserver* observer);
    void notifyObservers();

protected:
    // Throws Exception "TSignal::TSignal : la cantidad de canales debe estar
    // entre 1 y 16", "TSignal::TSignal : la frecuencia de muestreo debe ser
    // mayor que 0" or "TSignal::TSignal : el tamaño de bloque debe ser mayor
    // que 0". Bits start equal to the storage width, the range at -1 to 1,
    // sample and block counts at 0. The subclass then creates its channels.
    TSignal(int channelCount, int sampleRateHz, int storageWidthBits, int blockSize);

    template <class Channel>
    void createChannels();

    void setCounts(int sampleCount, int blockCount);
    // setCounts with as many blocks as hold sampleCount, a partial last block included.
    void setCountsWithPartialBlock(int sampleCount);

    // The loaded block (channel, block) is loaded afresh at its next getBlock
    // that finds it unreferenced (while a reader holds it, readers keep
    // getting what they hold). Nothing when it is not loaded.
    void markBlockStale(int channel, int block);

    // Whether (channel, block) is loaded and not stale: getBlock would serve
    // it without loading it.
    bool isBlockLoaded(int channel, int block);

    // A newly allocated block (channel and block already checked against the
    // counts); nothing when the signal cannot serve it.
    virtual BlockArray loadBlock(int channel, int block) = 0;

private:
    // The loaded entry of (channel, block), loading it when needed; null when
    // out of range or nothing could be loaded. Takes no reference.
    blockStruct* loadedEntry(int channel, int block);
    void evictOneBlock();
    void unloadEntry(blockStruct& entry);
    // The table entry of (channel, block) when the table reaches it, else null.
    blockStruct* tableEntry(int channel, int block);
    void updateGain();

    int channelCount_;
    std::vector<std::unique_ptr<TChannel>> channels_;
    int blockSize_;
    int blockCount_ = 0;
    // Per channel; grows inside getBlock. A deque never moves its entries when
    // it grows, so the loaded-block list may point at them.
    std::vector<std::deque<blockStruct>> blockTable_;
    std::list<blockStruct*> loadedBlocks_;  // in load order
    ObserverList<TSignalObserver> observers_;
    int sampleCount_ = 0;
    int sampleRateHz_;
    int storageWidthBits_;
    int bits_;
    double gain_ = 0.0;
    double minValue_ = -1.0;
    double maxValue_ = 1.0;
    std::array<char, kHeartAxisLength + 1> heartAxis_{};
};

template <typename T>
const T* TSignal::getBlockOf(int channel, int block)
{
    static_assert(std::is_same_v<T, short> || std::is_same_v<T, double>, "blocks hold short or double");
    blockStruct* entry = loadedEntry(channel, block);
    if (entry == nullptr) return nullptr;
    auto* array = std::get_if<std::unique_ptr<T[]>>(&entry->data);
    assert(array != nullptr && "this signal pages blocks of the other sample type");
    if (array == nullptr) return nullptr;
    ++entry->refCount;
    return array->get();
}

template <class Channel>
void TSignal::createChannels()
{
    channels_.reserve(static_cast<std::size_t>(channelCount_));
    for (int i = 0; i < channelCount_; ++i)
        channels_.push_back(std::make_unique<Channel>(i, this));
}
