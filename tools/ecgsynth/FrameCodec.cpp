#include "ecgsynth/FrameCodec.h"

namespace ecgsynth {

void FrameCodec::encode(const UnitFrame& frame, std::span<std::uint8_t, kFrameBytes> out)
{
    out[0] = 0x00;
    out[1] = frame.pacemaker ? kPacemakerStatus : 0x00;
    for (int k = 0; k < kUnitChannelCount; ++k) {
        const unsigned word =
            (static_cast<unsigned>(k + 1) << 12) | (frame.codes[static_cast<std::size_t>(k)] & 0x0FFFu);
        out[static_cast<std::size_t>(2 + 2 * k)] = static_cast<std::uint8_t>(word >> 8);
        out[static_cast<std::size_t>(3 + 2 * k)] = static_cast<std::uint8_t>(word & 0xFFu);
    }
}

std::optional<DecodedFrame> FrameCodec::decode(std::span<const std::uint8_t, kFrameBytes> bytes)
{
    if (bytes[0] != 0x00) return std::nullopt;
    DecodedFrame frame;
    frame.pacemaker = bytes[1] == kPacemakerStatus;
    for (int k = 0; k < kUnitChannelCount; ++k) {
        const unsigned word = (static_cast<unsigned>(bytes[static_cast<std::size_t>(2 + 2 * k)]) << 8) |
                              bytes[static_cast<std::size_t>(3 + 2 * k)];
        if ((word >> 12) != static_cast<unsigned>(k + 1)) return std::nullopt;
        const auto code = static_cast<std::uint16_t>(word & 0x0FFFu);
        frame.codes[static_cast<std::size_t>(k)] = code;
        frame.electrodeOff[static_cast<std::size_t>(k)] = code <= kElectrodeOffLowCode || code > kElectrodeOffHighCode;
    }
    return frame;
}

}  // namespace ecgsynth
