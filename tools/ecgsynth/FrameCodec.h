#pragma once
// The acquisition unit's 22-byte frame: sync byte 0x00, status byte (0x02 when
// a pacemaker pulse was detected in the frame), then ten 16-bit words, most
// significant byte first. Word k (from 0) carries the channel tag k + 1 in
// bits 15-12 and the sample in bits 11-0, an unsigned code with 2048 as zero.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ecgsynth {

inline constexpr int kUnitChannelCount = 10;
inline constexpr int kUnitSampleRateHz = 1000;
// 12-bit codes spanning -5.34..5.34 mV: one count is 10.68 mV / 4096.
inline constexpr int kResolutionBits = 12;
inline constexpr double kRangeMv = 5.34;
inline constexpr double kCountUv = 2 * kRangeMv * 1000 / 4096;
inline constexpr int kFrameBytes = 22;
inline constexpr int kZeroCode = 2048;
inline constexpr int kMaxCode = 4095;
inline constexpr std::uint8_t kPacemakerStatus = 0x02;
// The unit reports an electrode off when a channel's code is at most this or above the next.
inline constexpr int kElectrodeOffLowCode = 130;
inline constexpr int kElectrodeOffHighCode = 3964;

// One code per channel in tag order (tag k + 1 at index k), each 0..4095.
using ChannelCodes = std::array<std::uint16_t, kUnitChannelCount>;

struct UnitFrame {
    ChannelCodes codes{};
    bool pacemaker = false;
};

// What the receiving side reads out of a frame.
struct DecodedFrame {
    ChannelCodes codes{};
    bool pacemaker = false;
    std::array<bool, kUnitChannelCount> electrodeOff{};
};

class FrameCodec {
public:
    // Writes the 22 bytes of the frame; codes above 4095 keep their low 12 bits.
    static void encode(const UnitFrame& frame, std::span<std::uint8_t, kFrameBytes> out);
    // Nothing when the sync byte is not 0x00 or a word carries the wrong tag.
    static std::optional<DecodedFrame> decode(std::span<const std::uint8_t, kFrameBytes> bytes);
};

}  // namespace ecgsynth
