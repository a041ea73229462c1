/*
 * Locates and decodes single samples in a packed byte stream, so callers can address samples by
 * index in either format.
 */
#include "wfdb/SampleFormat.h"

#include <cassert>

namespace wfdb {

namespace {

int byteAt(std::string_view bytes, std::int64_t index)
{
    // Plain char may be signed; without the cast, 0xFF would become -1 and overwrite the other
    // bits.
    return static_cast<unsigned char>(bytes[static_cast<std::size_t>(index)]);
}

int signExtend(int value, int bits)
{
    const int sign = 1 << (bits - 1);
    // For 12 bits, 0xFFF becomes 0x7FF after the XOR, then -1.
    return (value ^ sign) - sign;
}

}  // namespace

std::int64_t samplesInBytes(int format, std::int64_t byteCount)
{
    // 5 bytes hold 3 samples; a single leftover byte holds none.
    if (format == 212) return byteCount / 3 * 2 + (byteCount % 3 == 2 ? 1 : 0);
    return byteCount / 2;
}

int decodeSample(int format, std::string_view bytes, std::int64_t index)
{
    assert(index >= 0 && index < samplesInBytes(format, static_cast<std::int64_t>(bytes.size())));
    if (format == 212) {
        const std::int64_t group = index / 2 * 3;
        const int middle = byteAt(bytes, group + 1);
        const int value = index % 2 == 0 ? byteAt(bytes, group) | (middle & 0x0F) << 8
                                         : byteAt(bytes, group + 2) | (middle & 0xF0) << 4;
        return signExtend(value, 12);
    }
    return signExtend(byteAt(bytes, 2 * index) | byteAt(bytes, 2 * index + 1) << 8, 16);
}

int invalidSample(int format)
{
    return format == 212 ? -2048 : -32768;
}

}  // namespace wfdb
