/*
 * Provides seeded uniform and Gaussian draws on top of one engine per object.
 */
#include "ecgsynth/Random.h"

#include <cmath>
#include <numbers>

namespace ecgsynth {

namespace {

std::uint64_t splitMix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

// The stream is mixed before the exclusive or; with plain numbers, seed 1 with stream 2 and seed 2
// with stream 1 would give the same engine.
Random::Random(std::uint64_t seed, std::uint64_t stream) : engine_(splitMix(seed ^ splitMix(stream))) {}

double Random::uniform()
{
    // Keeps the top 53 bits, which a double holds exactly, so rounding can never produce 1.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

double Random::uniform(double low, double high)
{
    return low + (high - low) * uniform();
}

double Random::gaussian()
{
    // The Box-Muller transform yields two values from two uniform draws; the second waits here for
    // the next call.
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    const double u1 = 1.0 - uniform();  // (0, 1]: the logarithm stays finite
    const double u2 = uniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    spare_ = radius * std::sin(2 * std::numbers::pi * u2);
    hasSpare_ = true;
    return radius * std::cos(2 * std::numbers::pi * u2);
}

}  // namespace ecgsynth
