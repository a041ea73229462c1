#include "signal/results/ListEdition.h"

#include <atomic>

std::uint64_t ListEdition::next()
{
    // Counting from 1; no process lives long enough to run through 64 bits.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
