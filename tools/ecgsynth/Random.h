#pragma once
// Seeded random numbers that come out the same on every machine: the 64-bit
// Mersenne Twister (whose output the standard fixes) with our own uniform and
// Gaussian draws, since the library's distributions differ between vendors.
// Each part of the synthesis draws from a stream of its own, so switching one
// part on or off leaves the others' draws unchanged.

#include <cstdint>
#include <random>

namespace ecgsynth {

class Random {
public:
    Random(std::uint64_t seed, std::uint64_t stream);

    double uniform();  // [0, 1)
    double uniform(double low, double high);
    double gaussian();  // mean 0, standard deviation 1

private:
    std::mt19937_64 engine_;
    bool hasSpare_ = false;
    double spare_ = 0;
};

}  // namespace ecgsynth
