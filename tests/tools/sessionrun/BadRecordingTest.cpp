// session-run on damaged recordings through the demonstration transport: a
// frame cut short at the end, frames whose tags are all wrong, a recording
// shorter than the protocol. Each ends in a clear way, with what was read
// saved and no thread left.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "session/ErgoManager.h"
#include "support/TraceLines.h"
#include "tools/sessionrun/SessionRunFixture.h"

namespace bad_recording_test {

namespace {

using ::testing::HasSubstr;

class BadRecordingTest : public SessionRunFixture {
protected:
    void SetUp() override { threadsBefore_ = threadCount(); }
    void TearDown() override { EXPECT_TRUE(threadsBackTo(threadsBefore_)) << "a thread of the run is left"; }

    int threadsBefore_ = 0;
};

// The replay leaves the cut frame out and loops back in step: the tool says so before the test, which runs to the
// protocol's end on the whole frames.
TEST_F(BadRecordingTest, AFrameCutShortAtTheEndIsLeftOutAndTheReplayLoopsInStep)
{
    saveShortProtocol();
    constexpr int kWholeFrames = 30000;
    const std::string whole = recordingStart(kWholeFrames);
    const std::string cut = recordingFile("cut.bin", whole + recordingStart(1).substr(1, 11));
    const ToolRun result = run({"--protocol", "Corta"}, cut);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("ends in a frame cut short (11 of 22 bytes): the replay loops back before it"));
    EXPECT_EQ(occurrences(result.err, TErgoManager::kCommunicationErrorText), 0) << result.err;
    EXPECT_EQ(Printed(result.out).values.at("STAGES"), "3") << result.out;
    EXPECT_TRUE(savedSignalStart(derivedLeads(whole)).has_value())
        << "the saved signal is not the looped recording frame for frame";
}

TEST_F(BadRecordingTest, FramesWhoseTagsAreAllWrongEndTheRunBeforeTheTest)
{
    std::string recording = recordingStart(2000);
    // The third word of every frame claims to be the fifth channel.
    for (std::size_t frame = 0; frame < 2000; ++frame) {
        char& high = recording[1 + frame * ErgoDevice::kFrameBytes + 6];
        high = static_cast<char>((high & 0x0F) | 0x50);
    }
    const TraceLines trace;
    const ToolRun result = run({}, recordingFile("tags.bin", recording));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(occurrences(result.err, TErgoManager::kCommunicationErrorText), 1) << result.err;
    EXPECT_THAT(result.out, HasSubstr("STAGES=0"));
    // The first frame and the one attempt after it, then the unit's reader gives up.
    int dropped = 0;
    for (const std::string& line : trace.texts())
        dropped += line.starts_with("Descartando cuerpo del frame invalido");
    EXPECT_EQ(dropped, 2);
}

TEST_F(BadRecordingTest, ARecordingShorterThanTheProtocolLoopsToTheProtocolsEnd)
{
    saveShortProtocol();
    const std::string twentySeconds = recordingStart(20000);
    const ToolRun result = run({"--protocol", "Corta"}, recordingFile("loop.bin", twentySeconds));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Printed(result.out).values.at("STAGES"), "3") << result.out;
    const std::optional<int> start = savedSignalStart(derivedLeads(twentySeconds));
    ASSERT_TRUE(start.has_value()) << "the saved signal is not the looped recording frame for frame";
    EXPECT_EQ(Printed(result.out).values.at("start_frame"), std::to_string(*start)) << "where the test began";
    EXPECT_NEAR(recordedSamples_, 150000, 1000);
}

}  // namespace

}  // namespace bad_recording_test
