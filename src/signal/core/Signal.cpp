/*
 * Keeps the description, counts, gain and observers of a sampled signal, and pages its blocks in
 * and out for subclasses. A read enters through loadedEntry, which grows the channel's table,
 * unloads a stale entry nobody holds, evicts when the cache is full and asks loadBlock for the
 * data; releaseBlock later drops the reference. The block table and the load-order list describe
 * the same blocks: an entry is in the list exactly while it holds data. Blocks at or past the
 * block count are refused, so a subclass must set its counts before its blocks can be read.
 */
#include "signal/core/Signal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Exception.h"
#include "signal/core/ExtendedPrecision.h"

TSignal::TSignal(int channelCount, int sampleRateHz, int storageWidthBits, int blockSize)
    : channelCount_(channelCount),
      blockSize_(blockSize),
      sampleRateHz_(sampleRateHz),
      storageWidthBits_(storageWidthBits),
      bits_(storageWidthBits)
{
    // Checked before the resize below, where a negative count converted to std::size_t would
    // become an enormous size.
    if (channelCount < 1 || channelCount > kMaxChannels)
        throw Exception("TSignal::TSignal : la cantidad de canales debe estar entre 1 y 16");
    if (sampleRateHz <= 0) throw Exception("TSignal::TSignal : la frecuencia de muestreo debe ser mayor que 0");
    if (blockSize <= 0) throw Exception("TSignal::TSignal : el tamaño de bloque debe ser mayor que 0");
    blockTable_.resize(static_cast<std::size_t>(channelCount));
    updateGain();
}

TSignal::~TSignal() = default;

void TSignal::appendData(const char*, std::size_t)
{
    notifyObservers();
}

void TSignal::appendChannelData(const short* const*, int)
{
    notifyObservers();
}

void TSignal::appendChannelData(const double* const*, int)
{
    notifyObservers();
}

void TSignal::writeChannelData(const short* const*, int, int) {}

void TSignal::writeChannelData(const double* const*, int, int) {}

void TSignal::setSampleCount(int count)
{
    sampleCount_ = count;
}

void TSignal::setCounts(int sampleCount, int blockCount)
{
    sampleCount_ = sampleCount;
    blockCount_ = blockCount;
}

// Example: 1000 samples in blocks of 256 give 3 full blocks plus 1 for the remaining 232, so 4.
// Testing the remainder avoids the int overflow that adding blockSize_ - 1 before dividing could
// cause near the top of the range.
void TSignal::setCountsWithPartialBlock(int sampleCount)
{
    setCounts(sampleCount, sampleCount / blockSize_ + (sampleCount % blockSize_ != 0 ? 1 : 0));
}

double TSignal::getDuration() const
{
    return static_cast<double>(sampleCount_) / sampleRateHz_;
}

double TSignal::sampleToTime(int index) const
{
    return static_cast<double>(index) / sampleRateHz_;
}

int TSignal::timeToSample(double seconds) const
{
    return ExtendedPrecision::truncate(ExtendedPrecision::product(seconds, sampleRateHz_) +
                                       static_cast<long double>(0.5));
}

void TSignal::setBits(int bits)
{
    bits_ = bits;
    updateGain();
}

void TSignal::setRange(double minValue, double maxValue)
{
    minValue_ = minValue;
    maxValue_ = maxValue;
    updateGain();
}

void TSignal::updateGain()
{
    // Stores of doubles carry 64 bits and so divide by 1; the exponent is taken
    // modulo 32 as a non-negative number, and 2^31 stays positive.
    const int exponent = ((bits_ % 32) + 32) % 32;
    // With 16 bits and the range -1 to 1 one count is 2 / 65536; with 64 bits the exponent is 0
    // and the gain is the whole range, 2.
    gain_ = (maxValue_ - minValue_) / std::ldexp(1.0, exponent);
}

TChannel* TSignal::getChannel(int i) const
{
    assert(i >= 0 && i < channelCount_);
    return channels_[static_cast<std::size_t>(i)].get();
}

TChannel* TSignal::findChannel(const char* name) const
{
    if (name == nullptr) return nullptr;
    for (const auto& channel : channels_)
        if (std::strcmp(channel->getName(), name) == 0) return channel.get();
    return nullptr;
}

void TSignal::setHeartAxis(const char* text)
{
    // strncpy writes no terminator when the text has 4 characters or more; clearing all 5 first
    // leaves the last one as terminator and makes null give the empty text.
    heartAxis_.fill('\0');
    if (text != nullptr) std::strncpy(heartAxis_.data(), text, kHeartAxisLength);
}

TSignal::blockStruct* TSignal::loadedEntry(int channel, int block)
{
    if (block < 0 || block >= blockCount_ || channel < 0 || channel >= channelCount_) return nullptr;
    auto& table = blockTable_[static_cast<std::size_t>(channel)];
    if (static_cast<std::size_t>(block) >= table.size()) table.resize(static_cast<std::size_t>(block) + 1);
    blockStruct& entry = table[static_cast<std::size_t>(block)];
    // Readers hold a bare pointer into the array, so a stale block may be replaced only at zero
    // references; once unloaded here, it is loaded again below.
    if (entry.stale && entry.refCount == 0) unloadEntry(entry);
    if (std::holds_alternative<std::monostate>(entry.data)) {
        // The check precedes the insertion: the cache grows to 257 blocks, and from then on each
        // load frees one first. When all are referenced nothing is freed and the cache grows
        // further.
        if (loadedBlocks_.size() > kLoadedBlockLimit) evictOneBlock();
        BlockArray data = loadBlock(channel, block);
        // The entry stays empty and out of the list, so the next request tries the load again.
        if (std::holds_alternative<std::monostate>(data)) return nullptr;
        entry.data = std::move(data);
        entry.refCount = 0;
        entry.loadedAt = loadedBlocks_.insert(loadedBlocks_.end(), &entry);
    }
    return &entry;
}

void TSignal::markBlockStale(int channel, int block)
{
    blockStruct* entry = tableEntry(channel, block);
    if (entry != nullptr && !std::holds_alternative<std::monostate>(entry->data)) entry->stale = true;
}

bool TSignal::isBlockLoaded(int channel, int block)
{
    const blockStruct* entry = block < blockCount_ ? tableEntry(channel, block) : nullptr;
    return entry != nullptr && !entry->stale && !std::holds_alternative<std::monostate>(entry->data);
}

bool TSignal::readBlockPart(int, int, int, int, short*)
{
    return false;
}

// The entry must be loaded: loadedAt is a valid iterator only then.
void TSignal::unloadEntry(blockStruct& entry)
{
    entry.data = std::monostate{};
    entry.stale = false;
    loadedBlocks_.erase(entry.loadedAt);
}

void TSignal::evictOneBlock()
{
    const auto unreferenced = std::find_if(loadedBlocks_.begin(), loadedBlocks_.end(),
                                           [](const blockStruct* entry) { return entry->refCount == 0; });
    if (unreferenced != loadedBlocks_.end()) unloadEntry(**unreferenced);
}

// Never grows the table, unlike loadedEntry, so marking, querying or releasing a block that was
// never asked for creates nothing.
TSignal::blockStruct* TSignal::tableEntry(int channel, int block)
{
    if (channel < 0 || channel >= channelCount_ || block < 0) return nullptr;
    auto& table = blockTable_[static_cast<std::size_t>(channel)];
    if (static_cast<std::size_t>(block) >= table.size()) return nullptr;
    return &table[static_cast<std::size_t>(block)];
}

void TSignal::releaseBlock(int channel, int block)
{
    blockStruct* entry = tableEntry(channel, block);
    if (entry != nullptr && entry->refCount > 0) --entry->refCount;
}

void TSignal::addObserver(TSignalObserver* observer)
{
    observers_.add(observer);
}

void TSignal::removeObserver(TSignalObserver* observer)
{
    observers_.remove(observer);
}

void TSignal::notifyObservers()
{
    observers_.notify([](TSignalObserver& observer) { observer.signalUpdated(); });
}
