// The demonstration recording the build writes beside the program: the
// unit's identify reply and whole frames, the same bytes the generator's
// demonstration settings give (so their truth is its truth), and a loop
// from its first frame that nobody can see.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "devices/ErgoDevice.h"
#include "ecgsynth/FrameCodec.h"
#include "support/TempFolder.h"
#include "synth-ecg/CommandLine.h"

namespace demonstration_recording_test {

namespace {

using namespace ecgsynth;

std::string builtRecording()
{
    // Test programs are built into <build>/tests, the program and its recording into <build>/bin.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "ecg1000.bin")
        .string();
}

class DemonstrationRecordingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        line_ = new synthecg::CommandLine(synthecg::parseCommandLine({"--preset", "demonstration", "--frames", "x"}));
        ecg_ = new SyntheticEcg(synthecg::synthesize(*line_));
    }
    static void TearDownTestSuite()
    {
        delete ecg_;
        delete line_;
    }

    static synthecg::CommandLine* line_;
    static SyntheticEcg* ecg_;
};

synthecg::CommandLine* DemonstrationRecordingTest::line_ = nullptr;
SyntheticEcg* DemonstrationRecordingTest::ecg_ = nullptr;

TEST_F(DemonstrationRecordingTest, IsTheIdentifyReplyThenTheGeneratorsFrames)
{
    const std::string bytes = readFileBytes(builtRecording());
    ASSERT_FALSE(bytes.empty()) << builtRecording() << " was not built";
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), ErgoDevice::DEVICE_ID);
    EXPECT_EQ((bytes.size() - 1) % kFrameBytes, 0u);
    ASSERT_EQ(bytes.size() - 1, ecg_->frames.size());
    EXPECT_TRUE(std::equal(ecg_->frames.begin(), ecg_->frames.end(), bytes.begin() + 1,
                           [](std::uint8_t frame, char file) { return frame == static_cast<std::uint8_t>(file); }));
}

TEST_F(DemonstrationRecordingTest, CoversAnExerciseTest)
{
    const SyntheticEcg& ecg = *ecg_;
    EXPECT_NEAR(static_cast<double>(ecg.sampleCount) / ecg.sampleRateHz, 600, 20);
    double peak = 0;
    int ventricular = 0;
    const BeatTruth* atPeak = nullptr;
    for (const BeatTruth& beat : ecg.beats) {
        ventricular += beat.type == BeatType::Ventricular;
        if (beat.type == BeatType::Normal && beat.bpm > peak) {
            peak = beat.bpm;
            atPeak = &beat;
        }
    }
    EXPECT_NEAR(peak, 160, 3);
    EXPECT_GE(ventricular, 2);
    EXPECT_LE(ventricular, 12);
    ASSERT_NE(atPeak, nullptr);
    // ST depression of a millimetre and more in the lateral leads at the peak, none at rest.
    for (Lead lead : {Lead::V5, Lead::V6, Lead::CM5}) {
        EXPECT_LT(atPeak->leads[leadIndex(lead)].st60Uv, -100) << leadName(lead);
        EXPECT_NEAR(ecg.beats[1].leads[leadIndex(lead)].st60Uv, 0, 30) << leadName(lead);
    }
}

TEST_F(DemonstrationRecordingTest, LoopsWithoutASeam)
{
    const SyntheticEcg& ecg = *ecg_;
    const double restingRrMs = 60000.0 / line_->options.course.restBpm();
    // No beat lost or doubled: the interval across the seam is a resting one.
    const double acrossSeamMs =
        static_cast<double>(ecg.sampleCount - ecg.beats.back().sample + ecg.beats.front().sample) * 1000.0 /
        ecg.sampleRateHz;
    EXPECT_NEAR(acrossSeamMs, restingRrMs, 0.05 * restingRrMs);
    EXPECT_EQ(ecg.beats.back().type, BeatType::Normal);
    EXPECT_EQ(ecg.beats.front().type, BeatType::Normal);

    // The baseline meets itself: the last and the first 20 ms of every lead.
    const int window = ecg.sampleRateHz / 50;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        double before = 0;
        double after = 0;
        for (int k = 0; k < window; ++k) {
            before += ecg.lead(ecg.sampleCount - 1 - k, static_cast<Lead>(lead));
            after += ecg.lead(k, static_cast<Lead>(lead));
        }
        EXPECT_LT(std::abs(before - after) / window * kCountUv, 50) << leadName(static_cast<Lead>(lead));
    }
}

}  // namespace

}  // namespace demonstration_recording_test
