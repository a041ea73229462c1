#pragma once
// The acquisition unit's 22-byte frame, as ErgoDevice (which also reads it)
// describes it; the unit's numbers come from there.

#include <array>
#include <cstdint>
#include <span>

#include "devices/ErgoDevice.h"

namespace ecgsynth {

inline constexpr int kUnitChannelCount = ErgoDevice::kChannelCount;
inline constexpr int kUnitSampleRateHz = ErgoDevice::kSampleRate;
inline constexpr int kResolutionBits = ErgoDevice::kResolution;
inline constexpr double kRangeMv = ErgoDevice::kMaxValue;
// One count is the range over the 12-bit codes, in uV.
inline constexpr double kCountUv = (ErgoDevice::kMaxValue - ErgoDevice::kMinValue) * 1000 / (1 << kResolutionBits);
inline constexpr int kFrameBytes = ErgoDevice::kFrameBytes;
inline constexpr int kZeroCode = ErgoDevice::kZeroCode;
inline constexpr int kMaxCode = ErgoDevice::kMaxCode;

// One code per channel in tag order (tag k + 1 at index k), each 0..4095.
using ChannelCodes = std::array<std::uint16_t, kUnitChannelCount>;

struct UnitFrame {
    ChannelCodes codes{};
    bool pacemaker = false;
};

class FrameCodec {
public:
    // Writes the 22 bytes of the frame; codes above 4095 keep their low 12 bits.
    static void encode(const UnitFrame& frame, std::span<std::uint8_t, kFrameBytes> out);
};

}  // namespace ecgsynth
