/*
 * Packs one sample into bytes: sync, status, then one big-endian word per channel.
 */
#include "ecgsynth/FrameCodec.h"

namespace ecgsynth {

void FrameCodec::encode(const UnitFrame& frame, std::span<std::uint8_t, kFrameBytes> out)
{
    out[0] = ErgoDevice::kSyncByte;
    out[1] = frame.pacemaker ? ErgoDevice::kPacemakerStatus : 0x00;
    for (int k = 0; k < kUnitChannelCount; ++k) {
        // The tag fills the top four bits: index 2 with code 2048 gives 0x3800, sent as 0x38,
        // 0x00.
        const unsigned word =
            (static_cast<unsigned>(k + 1) << 12) | (frame.codes[static_cast<std::size_t>(k)] & 0x0FFFu);
        out[static_cast<std::size_t>(2 + 2 * k)] = static_cast<std::uint8_t>(word >> 8);
        out[static_cast<std::size_t>(3 + 2 * k)] = static_cast<std::uint8_t>(word & 0xFFu);
    }
}

}  // namespace ecgsynth
