// The QRS detector on synthetic 13-lead recordings with known beats, through
// the live path (1000 Hz unit counts, 250 Hz downsampler, a detection step
// every 0.2 s): one beat per complex at every rate of a test, with noise,
// with flat and clipped leads, with ectopic beats and with long pauses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "qrs-eval/BeatMatching.h"
#include "qrs-eval/LiveDetection.h"

namespace synthetic_detection_test {

namespace {

using namespace ecgsynth;
using qrseval::MatchCounts;

struct Detection {
    std::vector<double> truthSec;
    std::vector<double> validSec;
    int discarded = 0;
    double endSec = 0;
    MatchCounts counts;
};

// Runs the recording through the live path and matches the valid beats with
// the generated ones, up to 4 s before the end of what was processed: a beat
// is finished two beats late (its channels report it when they find the
// next, and the channels' reports are grouped when one of them has two).
Detection detect(const SyntheticEcg& ecg, double stepSec = 0.2)
{
    qrseval::UnitLeads leads(kLeadCount, std::vector<short>(static_cast<std::size_t>(ecg.sampleCount)));
    for (std::int64_t n = 0; n < ecg.sampleCount; ++n) {
        for (int l = 0; l < kLeadCount; ++l)
            leads[static_cast<std::size_t>(l)][static_cast<std::size_t>(n)] = ecg.lead(n, static_cast<Lead>(l));
    }
    qrseval::LiveOptions live;
    live.stepSec = stepSec;
    const qrseval::LiveRun run = qrseval::runLive(leads, live);

    Detection detection;
    for (const BeatTruth& beat : ecg.beats)
        detection.truthSec.push_back(static_cast<double>(beat.sample) / ecg.sampleRateHz);
    for (const qrseval::DetectedBeat& beat : run.beats) {
        if (beat.valid) {
            detection.validSec.push_back(beat.fiducialSec);
        } else {
            ++detection.discarded;
        }
    }
    detection.endSec = run.processedSec - 4;
    qrseval::EvaluationWindow window;
    window.toSec = detection.endSec;
    detection.counts = qrseval::matchBeats(detection.truthSec, detection.validSec, window);
    return detection;
}

Detection detect(const SynthOptions& options)
{
    return detect(EcgSynthesizer::synthesize(options));
}

std::string describe(const Detection& d)
{
    return "TP " + std::to_string(d.counts.truePositives) + " FN " + std::to_string(d.counts.falseNegatives) + " FP " +
           std::to_string(d.counts.falsePositives) + " discarded " + std::to_string(d.discarded);
}

// The largest distance from a generated beat to the nearest valid detection.
double worstOffsetSec(const Detection& d)
{
    double worst = 0;
    for (double t : d.truthSec) {
        if (t > d.endSec) continue;
        double nearest = 1e9;
        for (double v : d.validSec)
            nearest = std::min(nearest, std::abs(v - t));
        worst = std::max(worst, nearest);
    }
    return worst;
}

class ConstantRateTest : public ::testing::TestWithParam<int> {};

TEST_P(ConstantRateTest, FindsEveryComplexOnce)
{
    // 60, 75, 150 and 300 bpm-like intervals (1.0, 0.8, 0.4 s) are whole
    // numbers of detection steps: every complex then lies at the same place
    // relative to the end of a step.
    SynthOptions options;
    options.seed = static_cast<std::uint64_t>(GetParam());
    options.course = RateCourse::constant(GetParam(), 40);
    const Detection d = detect(options);
    EXPECT_EQ(d.counts.falseNegatives, 0) << describe(d);
    EXPECT_EQ(d.counts.falsePositives, 0) << describe(d);
    EXPECT_EQ(d.discarded, 0) << describe(d);
    EXPECT_GE(d.counts.truePositives, GetParam() / 2);
    EXPECT_LT(worstOffsetSec(d), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Bpm, ConstantRateTest, ::testing::Values(40, 60, 75, 90, 120, 150, 180, 200));

TEST(SyntheticDetectionTest, ExerciseTestWithNoiseGrowingWithTheRate)
{
    SynthOptions options;
    options.seed = 7;
    options.course = RateCourse::exerciseTest(60, 240, 120, 70, 180);
    options.rrJitter = 0.02;
    options.amplitudeJitter = 0.05;
    options.wander = {0.3, 300};
    options.muscle = {10, 30};
    options.mains = {50, 40};
    const Detection d = detect(options);
    EXPECT_GE(d.counts.sensitivity(), 99.8) << describe(d);
    EXPECT_GE(d.counts.positivePredictivity(), 99.8) << describe(d);
}

TEST(SyntheticDetectionTest, MotionBurstsCostOnlyTheirOwnSeconds)
{
    SynthOptions options;
    options.seed = 11;
    options.course = RateCourse::constant(100, 90);
    options.bursts = {{Electrode::LL, {30, 3}, 800}, {Electrode::V4, {60, 3}, 800}};
    const Detection d = detect(options);
    EXPECT_GE(d.counts.sensitivity(), 98.5) << describe(d);
    EXPECT_GE(d.counts.positivePredictivity(), 98.5) << describe(d);
}

TEST(SyntheticDetectionTest, FlatAndClippedLeadsDoNotHideTheBeats)
{
    // V2 off (its lead reads 0) and the right arm driven into the 12-bit
    // limits (I, II and the augmented leads clip) for the whole recording.
    SynthOptions options;
    options.seed = 5;
    options.course = RateCourse::constant(80, 60);
    options.electrodeOff = {{Electrode::V2, {0, 60}}};
    options.clipping = {{Electrode::RA, {0, 60}, 8000}};
    const Detection d = detect(options);
    EXPECT_EQ(d.counts.falseNegatives, 0) << describe(d);
    EXPECT_EQ(d.counts.falsePositives, 0) << describe(d);
}

TEST(SyntheticDetectionTest, EctopicBeatsAreBeatsOfTheirOwn)
{
    SynthOptions options;
    options.seed = 3;
    options.course = RateCourse::constant(75, 120);
    options.ectopy.ventricularProbability = 0.15;
    options.ectopy.supraventricularProbability = 0.1;
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    int ectopic = 0;
    for (const BeatTruth& beat : ecg.beats)
        ectopic += beat.type != BeatType::Normal;
    ASSERT_GE(ectopic, 20);
    const Detection d = detect(ecg);
    EXPECT_EQ(d.counts.falseNegatives, 0) << describe(d);
    EXPECT_EQ(d.counts.falsePositives, 0) << describe(d);
}

TEST(SyntheticDetectionTest, TheBeatBeforeALongPauseIsReportedInItsPlace)
{
    // Pauses of 4 s: every channel starts afresh during them, and the beat
    // that ends the rhythm before each pause is still reported, at its time.
    SynthOptions options;
    options.seed = 9;
    options.course = RateCourse::constant(70, 70);
    options.pauses = {{15, 4}, {35, 4.5}, {55, 5}};
    const Detection d = detect(options);
    EXPECT_EQ(d.counts.falseNegatives, 0) << describe(d);
    EXPECT_EQ(d.counts.falsePositives, 0) << describe(d);
    EXPECT_LT(worstOffsetSec(d), 0.03);
}

TEST(SyntheticDetectionTest, DetectionStepsDoNotChangeTheBeats)
{
    SynthOptions options;
    options.seed = 13;
    options.course = RateCourse::constant(75, 60);
    options.muscle = {15, 0};
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    const Detection fine = detect(ecg, 0.2);
    const Detection coarse = detect(ecg, 4);
    const double endSec = std::min(fine.endSec, coarse.endSec);
    auto before = [&](const std::vector<double>& beats) {
        std::vector<double> kept;
        for (double t : beats)
            if (t < endSec) kept.push_back(t);
        return kept;
    };
    const std::vector<double> a = before(fine.validSec);
    const std::vector<double> b = before(coarse.validSec);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 60u);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 0.02) << i;
}

}  // namespace

}  // namespace synthetic_detection_test
