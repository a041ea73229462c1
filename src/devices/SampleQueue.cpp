/*
 * Keeps the queued bytes as a start and a length in a ring; the write position is derived from
 * both, which also tells a full ring from an empty one.
 */
#include "devices/SampleQueue.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Room for at least one sample keeps the ring from being empty, as the modulo steps divide by its
// size.
SampleQueue::SampleQueue(std::size_t sampleBytes, std::size_t roomSamples)
    : sampleBytes_(sampleBytes), ring_(sampleBytes * std::max<std::size_t>(roomSamples, 1))
{
}

void SampleQueue::push(const char* sample)
{
    assert(hasRoomForSample());
    std::size_t tail = (head_ + size_) % ring_.size();
    for (std::size_t copied = 0; copied < sampleBytes_;) {
        // A copy is split where the ring ends: with 52 bytes, head 30 and 10 queued, a 26-byte
        // sample puts 12 bytes at 40 and 14 at 0.
        const std::size_t chunk = std::min(sampleBytes_ - copied, ring_.size() - tail);
        std::memcpy(ring_.data() + tail, sample + copied, chunk);
        copied += chunk;
        tail = (tail + chunk) % ring_.size();
    }
    size_ += sampleBytes_;
    peak_ = std::max(peak_, size_);
}

std::size_t SampleQueue::read(char* dst, std::size_t n)
{
    const std::size_t count = std::min(n, size_);
    for (std::size_t copied = 0; copied < count;) {
        const std::size_t chunk = std::min(count - copied, ring_.size() - head_);
        std::memcpy(dst + copied, ring_.data() + head_, chunk);
        copied += chunk;
        head_ = (head_ + chunk) % ring_.size();
    }
    size_ -= count;
    return count;
}

void SampleQueue::grow()
{
    std::vector<char> larger(2 * ring_.size());
    const std::size_t queued = size_;
    // Reading unwraps the bytes to the front of the new ring but also empties the queue, so the
    // start and length are set again below.
    read(larger.data(), queued);
    ring_.swap(larger);
    head_ = 0;
    size_ = queued;
}

void SampleQueue::clear()
{
    head_ = 0;
    size_ = 0;
}
