#pragma once
// A signal for tests of what TSignal and TChannel do on their own: it pages
// blocks of T whose values tell where they came from, counts every load, and
// serves samples from a table that a test fills.

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "signal/core/Signal.h"

template <typename T = short>
class FakeSignal final : public TSignal {
public:
    static constexpr int kBlockSize = 4;

    // blockCount whole blocks of kBlockSize samples per channel.
    explicit FakeSignal(int channels = 1, int blockCount = 0, int sampleRateHz = 1000)
        : TSignal(channels, sampleRateHz, static_cast<int>(sizeof(T) * 8), kBlockSize)
    {
        createChannels<TChannel>();
        setCounts(blockCount * kBlockSize, blockCount);
    }

    // Value i of block b of channel c, as loadBlock fills it.
    static T blockValue(int channel, int block, int i)
    {
        return static_cast<T>((channel * 7 + block * kBlockSize + i) % 30000);
    }

    int loadsOf(int channel, int block) const
    {
        int n = 0;
        for (const auto& load : loads)
            if (load == std::pair{channel, block}) ++n;
        return n;
    }

    // Sample values of every channel (position = index); 0 outside.
    void setSamples(std::vector<double> values)
    {
        samples = std::move(values);
        setCounts(static_cast<int>(samples.size()), 0);
    }

    int getSample(int, int index) override
    {
        reads.push_back(index);
        return static_cast<int>(valueAt(index));
    }

    void getSamples(int, int start, int count, double* out) override
    {
        samplesRead += count;
        for (int k = 0; k < count; ++k)
            out[k] = valueAt(start + k);
    }

    // Parts of blocks asked of readBlockPart, (block, from, to); it serves
    // them (as loadBlock fills the block) only while servesParts is set.
    bool readBlockPart(int channel, int block, int from, int to, short* out) override
    {
        partsAsked.push_back({block, from, to});
        if (!servesParts) return false;
        for (int i = from; i < to; ++i)
            out[i - from] = static_cast<short>(blockValue(channel, block, i));
        return true;
    }

    std::vector<std::pair<int, int>> loads;
    std::vector<std::vector<int>> partsAsked;
    bool servesParts = false;
    int failingBlock = -1;  // loadBlock throws std::runtime_error for this block
    std::vector<int> reads;
    long long samplesRead = 0;  // by getSamples
    std::vector<double> samples;

protected:
    BlockArray loadBlock(int channel, int block) override
    {
        if (block == failingBlock) throw std::runtime_error("block cannot be loaded");
        loads.emplace_back(channel, block);
        auto data = std::make_unique<T[]>(kBlockSize);
        for (int i = 0; i < kBlockSize; ++i)
            data[i] = blockValue(channel, block, i);
        return data;
    }

private:
    double valueAt(int index) const
    {
        return index >= 0 && index < static_cast<int>(samples.size()) ? samples[static_cast<std::size_t>(index)] : 0.0;
    }
};
