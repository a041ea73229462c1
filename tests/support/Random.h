#pragma once
// Fixed-seed randomness for the robustness tests: a small deterministic
// generator (the standard distributions differ between libraries), so every
// run is the same and a failure names its seed, and byte mutations of what a
// reader takes from outside.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // In [0, n).
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // In [from, to].
    int between(int from, int to) { return from + below(to - from + 1); }
    // In [0, size); 0 for an empty range.
    std::size_t index(std::size_t size) { return size == 0 ? 0 : static_cast<std::size_t>(next() % size); }

private:
    std::uint64_t state_;
};

// One to four edits of the bytes in [from, to): a byte changed or inserted,
// bytes dropped, a run copied, or the end cut off. New bytes are one of the
// meaningful ones, or any byte at all.
inline std::string mutatedBytes(std::string bytes, Random& random, std::string_view meaningful, std::size_t from,
                                std::size_t to)
{
    const auto someByte = [&] {
        return random.below(3) == 0 ? static_cast<char>(random.below(256))
                                    : meaningful[random.index(meaningful.size())];
    };
    const int edits = random.between(1, 4);
    for (int e = 0; e < edits; ++e) {
        to = std::min(to, bytes.size());
        from = std::min(from, to);
        const std::size_t at = from + random.index(to - from + 1);
        switch (random.below(8)) {
            case 0:
                bytes.insert(at, 1, someByte());
                break;
            case 1:
                if (at < bytes.size()) bytes.erase(at, random.index(8) + 1);
                break;
            case 2:
                if (at < bytes.size())
                    bytes.insert(from + random.index(to - from + 1), bytes.substr(at, random.index(32)));
                break;
            case 3:
                if (random.below(4) == 0) bytes.resize(at);
                break;
            default:
                if (at < bytes.size()) bytes[at] = someByte();
        }
    }
    return bytes;
}
