/*
 * Synthesizes a recording, cuts it with cutForSeamlessLoop and checks that playing it end to start
 * keeps the beat rhythm. The cut works in place and must keep frames, leads, beats and the sample
 * count consistent. A recording paced throughout has no beat to cut after and must be refused.
 */
#include "ecgsynth/SeamlessLoop.h"

#include <gtest/gtest.h>

#include "ecgsynth/EcgSynthesizer.h"
#include "platform/Exception.h"

namespace seamless_loop_test {

using namespace ecgsynth;

TEST(SeamlessLoop, CutsOneFinalCycleAfterASinusBeatLessTheLeadIn)
{
    SynthOptions options;
    options.course = RateCourse({{0, 60}, {10, 90}, {20, 75}});
    options.rrJitter = 0.03;
    SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    const SyntheticEcg whole = ecg;
    cutForSeamlessLoop(ecg, options.course);

    ASSERT_LT(ecg.sampleCount, whole.sampleCount);
    EXPECT_EQ(ecg.frames.size(), static_cast<std::size_t>(ecg.sampleCount) * kFrameBytes);
    EXPECT_EQ(ecg.leads.size(), static_cast<std::size_t>(ecg.sampleCount) * kLeadCount);
    EXPECT_TRUE(std::equal(ecg.frames.begin(), ecg.frames.end(), whole.frames.begin()));
    ASSERT_FALSE(ecg.beats.empty());
    EXPECT_LT(ecg.beats.back().sample, ecg.sampleCount);
    // The interval across the seam is the tail after the last beat plus the lead-in before the
    // first. At the course's final 75 bpm it is 0.8 s, or 800 samples, whatever the jitter did
    // elsewhere.
    EXPECT_EQ(ecg.sampleCount - ecg.beats.back().sample + ecg.beats.front().sample, 800);  // 60 / 75 bpm
    EXPECT_EQ(whole.beats[ecg.beats.size()].type, BeatType::Normal);
}

TEST(SeamlessLoop, NeedsSinusBeatsToCutAfter)
{
    SynthOptions options;
    options.course = RateCourse::constant(70, 5);
    options.pacedSpans = {{0, 5}};
    SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    // EXPECT_THROW would not let the message be compared, so the exception is caught by hand and a
    // normal return is reported as a failure.
    try {
        cutForSeamlessLoop(ecg, options.course);
        ADD_FAILURE() << "cut a paced recording";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), "SeamlessLoop: no sinus beat to cut after");
    }
}

}  // namespace seamless_loop_test
