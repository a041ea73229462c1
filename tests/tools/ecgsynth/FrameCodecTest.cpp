/*
 * Checks the byte layout of one unit frame from both ends: frames are encoded with FrameCodec,
 * then decoded by the ErgoDevice reader over an in-memory transport. Most cases pass through
 * encoded() and decode(), so the writer is held to what the reader accepts. Others alter single
 * bytes after encoding to reach statuses, tags and sync values that the encoder was not asked for.
 */
#include "ecgsynth/FrameCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "unit-sim/MemoryTransport.h"

namespace frame_codec_test {

using namespace ecgsynth;

namespace {

using FrameBytes = std::array<std::uint8_t, kFrameBytes>;

FrameBytes encoded(const UnitFrame& frame)
{
    FrameBytes bytes{};
    FrameCodec::encode(frame, bytes);
    return bytes;
}

// The frame as the acquisition unit's reader decodes it; nothing when it refuses it.
std::optional<ErgoFrame> decode(const FrameBytes& bytes)
{
    // Each call builds its own transport and device, so no frame sees reader state left by an
    // earlier one.
    unitsim::MemoryTransport transport(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ErgoDevice unit(&transport);
    ErgoFrame frame;
    if (unit.readFrame(frame) != 0) return std::nullopt;
    return frame;
}

ChannelCodes allCodes(std::uint16_t code)
{
    ChannelCodes codes;
    codes.fill(code);
    return codes;
}

}  // namespace

TEST(FrameCodec, WritesSyncStatusAndTaggedWordsMostSignificantByteFirst)
{
    const FrameBytes bytes = encoded({allCodes(2048), true});
    // Each word holds its tag in the top four bits and the code in the lower twelve: 2048 is
    // 0x800, so tag 1 gives 0x18, 0x00.
    const FrameBytes expected = {0x00, 0x02, 0x18, 0x00, 0x28, 0x00, 0x38, 0x00, 0x48, 0x00, 0x58,
                                 0x00, 0x68, 0x00, 0x78, 0x00, 0x88, 0x00, 0x98, 0x00, 0xA8, 0x00};
    EXPECT_EQ(bytes, expected);
    const auto decoded = decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->samples, allCodes(2048));
    EXPECT_TRUE(decoded->pacemaker);
    for (bool off : decoded->electrodeOff)
        EXPECT_FALSE(off);
}

TEST(FrameCodec, RoundTripsEveryChannelOnItsOwnTag)
{
    UnitFrame frame;
    // The codes run 7, 407, up to 3607: all different and within twelve bits, so swapped channels
    // would show.
    for (int k = 0; k < kUnitChannelCount; ++k)
        frame.codes[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(400 * k + 7);
    const auto decoded = decode(encoded(frame));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->samples, frame.codes);
    EXPECT_FALSE(decoded->pacemaker);
}

TEST(FrameCodec, OnlyStatusTwoIsAPacemakerPulse)
{
    FrameBytes bytes = encoded({allCodes(2048), false});
    // Status 3 also has the bit of value 2 set, so a reader testing that bit alone would fail
    // here.
    bytes[1] = 0x03;
    EXPECT_FALSE(decode(bytes)->pacemaker);
}

TEST(FrameCodec, ElectrodeOffAtOrBelow130AndAbove3964)
{
    struct Case {
        std::uint16_t code;
        bool off;
    };
    // Both sides of each limit are tried: 130 is off and 131 on, 3964 is on and 3965 off.
    for (const Case c :
         {Case{0, true}, Case{130, true}, Case{131, false}, Case{3964, false}, Case{3965, true}, Case{4095, true}}) {
        ChannelCodes codes = allCodes(2048);
        codes[4] = c.code;
        const auto decoded = decode(encoded({codes, false}));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->electrodeOff[4], c.off) << c.code;
        EXPECT_FALSE(decoded->electrodeOff[3]);
    }
}

TEST(FrameCodec, RefusesAWrongTagOrSyncByte)
{
    FrameBytes wrongTag = encoded({allCodes(2048), false});
    wrongTag[6] = 0x48;  // third word carries tag 4
    EXPECT_FALSE(decode(wrongTag));
    FrameBytes wrongSync = encoded({allCodes(2048), false});
    wrongSync[0] = 0x01;
    EXPECT_FALSE(decode(wrongSync));
}

}  // namespace frame_codec_test
