/*
 * Runs live detection on synthesized leads and compares the beats an observer saw during the run
 * with those runLive() returns. Both lists must agree in length, order, fiducial time and
 * validity. The observer also keeps the R wave of lead 1, which shows whether the waves were
 * refined off the detection grid.
 */
#include "qrs-eval/LiveDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "qrs-eval/StoredRecording.h"
#include "signal/beats/Beat.h"

namespace live_detection_test {

namespace {

struct Recorded {
    double fiducialSec;
    double rWaveSec;  // lead 1
    bool valid;
};

// Reads the beats while the chain, whose signal they refer to, still stands.
class Recorder final : public LiveBeatObserver {
public:
    // Copies plain numbers out, so nothing kept depends on the beat or the chain after the run.
    void beatAveraged(LiveBeatChain&, const TBeat& beat) override
    {
        beats.push_back(
            {beat.getLeadValue(0, TBeat::fiducialColumn), beat.getLeadValue(1, TBeat::rWaveColumn), beat.isValid()});
    }

    std::vector<Recorded> beats;
};

bool onDetectionGrid(double seconds)
{
    // One sample is 4 ms: 0.404 s gives 101 and is on the grid, 0.405 s gives 101.25 and is not.
    // The margin absorbs floating-point rounding.
    const double samples = seconds * 250;
    return std::abs(samples - std::round(samples)) < 1e-6;
}

TEST(LiveDetectionTest, HandsOnEveryBeatAsATestRecordsIt)
{
    ecgsynth::SynthOptions options;
    options.course = ecgsynth::RateCourse::constant(90, 30);
    const qrseval::UnitLeads leads = qrseval::unitLeads(ecgsynth::EcgSynthesizer::synthesize(options));
    Recorder recorder;
    qrseval::LiveOptions live;
    live.observer = &recorder;
    const qrseval::LiveRun run = qrseval::runLive(leads, live);

    ASSERT_EQ(recorder.beats.size(), run.beats.size());
    // 90 * 30 / 60 = 45 beats are synthesized.
    ASSERT_GT(run.beats.size(), 35u);
    int refined = 0;
    for (std::size_t i = 0; i < run.beats.size(); ++i) {
        const Recorded& beat = recorder.beats[i];
        EXPECT_EQ(beat.fiducialSec, run.beats[i].fiducialSec);
        EXPECT_EQ(beat.valid, run.beats[i].valid);
        // The detector finds its waves on the 250 Hz grid; refined, they lie on the millisecond.
        EXPECT_TRUE(onDetectionGrid(beat.fiducialSec));
        // A refined wave may still fall on the grid by chance, so only a total is required.
        if (!onDetectionGrid(beat.rWaveSec)) ++refined;
    }
    EXPECT_GT(refined, 10);
}

TEST(LiveDetectionTest, RunsNothingForChannelCountsOutsideOneToSixteen)
{
    EXPECT_TRUE(qrseval::runLive({}).beats.empty());
    // Each lead has samples, so the channel count alone empties the result.
    const qrseval::UnitLeads seventeen(17, std::vector<short>(5000));
    const qrseval::LiveRun run = qrseval::runLive(seventeen);
    EXPECT_TRUE(run.beats.empty());
    EXPECT_EQ(run.processedSec, 0);
}

}  // namespace

}  // namespace live_detection_test
