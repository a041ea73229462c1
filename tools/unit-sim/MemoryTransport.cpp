/*
 * Serves reads from a fixed byte sequence through a moving position and appends writes to a
 * separate buffer, so written bytes are never read back; a scripted failure returns before either
 * is touched.
 */
#include "unit-sim/MemoryTransport.h"

#include <algorithm>
#include <cstring>

namespace unitsim {

MemoryTransport::MemoryTransport(std::vector<std::uint8_t> bytes, bool loops) : bytes_(std::move(bytes)), loops_(loops)
{
}

int MemoryTransport::write(const void* buf, int n, int* written)
{
    if (written) *written = 0;
    if (const int code = failure(Operation::Write); code != 0) return code;
    const auto* bytes = static_cast<const std::uint8_t*>(buf);
    written_.insert(written_.end(), bytes, bytes + n);
    if (written) *written = n;
    return 0;
}

int MemoryTransport::read(void* buf, int n, int* read)
{
    if (read) *read = 0;
    if (const int code = failure(Operation::Read); code != 0) return code;
    auto* out = static_cast<std::uint8_t*>(buf);
    int copied = 0;
    // An empty sequence ends the loop at once even when looping, giving a read of 0 bytes.
    while (copied < n && position_ < bytes_.size()) {
        const std::size_t chunk = std::min(static_cast<std::size_t>(n - copied), bytes_.size() - position_);
        std::memcpy(out + copied, bytes_.data() + position_, chunk);
        copied += static_cast<int>(chunk);
        position_ += chunk;
        // Wrapping here lets one read span the end: 5 bytes from a looping 3 come as 3 and then 2,
        // leaving position 2.
        if (loops_ && position_ == bytes_.size()) position_ = 0;
    }
    if (read) *read = copied;
    return 0;
}

}  // namespace unitsim
