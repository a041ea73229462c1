#pragma once
// The acquisition source's queue of derived samples: a ring of whole samples
// whose bytes its reader takes in any split. The ring has a set room; a
// producer that finds it full either waits for the reader or, when it cannot
// (a real unit streams whatever happens), grows it. It keeps its high-water
// mark. Not locked: its owner locks.

#include <cstddef>
#include <vector>

class SampleQueue {
public:
    SampleQueue(std::size_t sampleBytes, std::size_t roomSamples);

    bool hasRoomForSample() const { return size_ + sampleBytes_ <= ring_.size(); }
    // One sample's bytes; the caller has made room first.
    void push(const char* sample);
    // Up to n bytes, oldest first; answers how many.
    std::size_t read(char* dst, std::size_t n);
    // Doubles the room, keeping what is queued in order.
    void grow();
    // Empties the ring; the high-water mark stays.
    void clear();

    std::size_t bytes() const { return size_; }
    std::size_t roomBytes() const { return ring_.size(); }
    std::size_t peakBytes() const { return peak_; }

private:
    std::size_t sampleBytes_;
    std::vector<char> ring_;
    std::size_t head_ = 0;  // the oldest byte
    std::size_t size_ = 0;
    std::size_t peak_ = 0;
};
