// The scripted source through the real driver thread, the test's thread
// serving as the main thread: what the driver appends is the recording bit
// for bit, in blocks that are the same on every run, and the script's holds,
// pulses, electrode states and error arrive at their samples.

#include "support/ScriptedSource.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "devices/ErgoDriver.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "platform/Exception.h"
#include "signal/core/BufferedSignal.h"

namespace scripted_source_test {

namespace {

using namespace std::chrono_literals;

constexpr int kLeads = ScriptedSource::kLeadCount;
// A poll far longer than any run: a driver that waited for one would miss runUntilWaiting's limit.
constexpr ErgoDriverTiming kNeverPolls{600s};
// Tests that hold the source use this, so that the driver looks again within about a millisecond
// once a hold is moved or released.
constexpr ErgoDriverTiming kShortPoll{1ms};

// 12 s with paced beats, ventricular beats and noise.
const ecgsynth::SyntheticEcg& synthetic()
{
    // Synthesized once, on first use, and shared by the tests after that; they compare against the
    // very samples the source was given.
    static const ecgsynth::SyntheticEcg ecg = [] {
        ecgsynth::SynthOptions options;
        options.seed = 19;
        options.course = ecgsynth::RateCourse({{0, 70}, {6, 130}, {12, 90}});
        options.muscle = {10, 20};
        options.ectopy.ventricularProbability = 0.1;
        options.pacedSpans = {{2, 3}};
        return ecgsynth::EcgSynthesizer::synthesize(options);
    }();
    return ecg;
}

const ScriptedSource::Recording& recording()
{
    static const ScriptedSource::Recording leads = ScriptedSource::fromInterleaved(synthetic().leads);
    return leads;
}

int length()
{
    // The first lead speaks for the rest, since ScriptedSource refuses a recording whose leads
    // differ in length.
    return static_cast<int>(recording().front().size());
}

// What the driver told, with the signal's sample count at each notice.
class Observer final : public ErgoDriverObserver {
public:
    explicit Observer(TSignal& signal) : signal_(signal) {}

    void newData(ErgoDriver* driver) override
    {
        // The block is already in the signal at its notice, so this count is one past the block's
        // last sample. Each notice adds one entry here and one to electrodesOff, so the same index
        // means the same block.
        blockEnds.push_back(signal_.getSampleCount());
        std::vector<bool> off;
        for (int lead = 0; lead < kLeads; ++lead)
            off.push_back(driver->isElectrodeOff(lead));
        electrodesOff.push_back(off);
    }
    // Together with the frame, the count shows whether the pulse was told before its block was
    // appended.
    void pacemakerPulse(ErgoDriver*, int sample) override { pulses.push_back({sample, signal_.getSampleCount()}); }
    void communicationError(ErgoDriver*) override { ++communicationErrors; }
    void errorMessage(ErgoDriver*, const std::string&) override {}

    std::vector<int> blockEnds;
    std::vector<std::vector<bool>> electrodesOff;
    // The frame and the samples appended before its notice.
    std::vector<std::pair<int, int>> pulses;
    int communicationErrors = 0;

private:
    TSignal& signal_;
};

// A source, a ring holding the whole recording, and the driver between them.
struct Chain {
    // A length of 0 plays the recording once. The observer is registered in the body, when the
    // members are all built.
    explicit Chain(int step, ErgoDriverTiming timing = kNeverPolls, int length = 0)
        : source(recording(), step, length), driver(&source, &signal, timing)
    {
        driver.addObserver(&observer);
    }

    // The recording's first count samples, lead by lead.
    void expectRecording(int count)
    {
        // Keeps the loop from reading samples that were never appended. A failed assertion here
        // ends only this helper, not the test that called it.
        ASSERT_GE(signal.getSampleCount(), count);
        for (int lead = 0; lead < kLeads; ++lead) {
            for (int s = 0; s < count; ++s)
                ASSERT_EQ(signal.getSample(lead, s), recording()[lead][s]) << "lead " << lead << " sample " << s;
        }
    }

    // The order of these members matters: the driver is given pointers to the source and the
    // signal, so both must be built before it and outlive it.
    ScriptedSource source;
    // Tests read samples back after the run, so the longest one, 12000 + 6000 + 11 = 18011
    // samples, has to fit.
    TBufferedSignal<short> signal{1000, 20000, kLeads, 1000};
    ErgoDriver driver;
    Observer observer{signal};
};

TEST(ScriptedSourceTest, TheDriverAppendsTheRecordingBitForBitInTheSameBlocksEveryRun)
{
    // Both limits are themselves allowed steps. 500 divides the 12000 samples evenly, while 173
    // leaves a tail: 12000 = 69 * 173 + 63.
    for (int step : {ScriptedSource::kSmallestStep, 173, 500, ScriptedSource::kLargestStep}) {
        std::vector<int> firstRun;
        for (int run = 0; run < 2; ++run) {
            Chain chain(step);
            ASSERT_EQ(chain.driver.start(), 0);
            ASSERT_TRUE(chain.source.runUntilWaiting(30s)) << step;
            EXPECT_EQ(chain.driver.stop(), 0);
            EXPECT_EQ(chain.signal.getSampleCount(), length());
            chain.expectRecording(length());

            // Whole steps, the tail short of a step joined to the last one.
            const std::vector<int>& ends = chain.observer.blockEnds;
            ASSERT_FALSE(ends.empty());
            // The last block is left out because it may be longer than a step; it is checked on
            // its own below.
            for (std::size_t block = 0; block + 1 < ends.size(); ++block)
                EXPECT_EQ(ends[block], static_cast<int>(block + 1) * step) << step;
            EXPECT_EQ(ends.back(), length());
            // Size of the last block, counted from 0 when it is the only one. With step 173 the
            // tail of 63 is too short to stand alone, so the last block starts at 68 * 173 = 11764
            // and holds 236 samples.
            EXPECT_GE(ends.back() - (ends.size() > 1 ? ends[ends.size() - 2] : 0), ScriptedSource::kSmallestStep);
            EXPECT_LT(ends.back() - (ends.size() > 1 ? ends[ends.size() - 2] : 0),
                      step + ScriptedSource::kSmallestStep);
            if (run == 0)
                firstRun = ends;
            else
                EXPECT_EQ(ends, firstRun) << step;
        }
    }
}

TEST(ScriptedSourceTest, ALengthPlaysTheRecordingOverAndOverUpToIt)
{
    // One and a half passes and 11 samples more, so the end falls inside the recording and off the
    // 500 step. It stays below two passes, which keeps s - length() a valid index below.
    const int played = length() + length() / 2 + 11;
    Chain chain(500, kNeverPolls, played);
    ASSERT_EQ(chain.driver.start(), 0);
    ASSERT_TRUE(chain.source.runUntilWaiting(30s));
    EXPECT_EQ(chain.driver.stop(), 0);
    ASSERT_EQ(chain.signal.getSampleCount(), played);
    for (int lead = 0; lead < kLeads; ++lead)
        for (int s = length(); s < played; ++s)
            ASSERT_EQ(chain.signal.getSample(lead, s), recording()[lead][s - length()]) << lead << " " << s;
}

TEST(ScriptedSourceTest, StepsAndRecordingsTheDriverCouldNotTakeAreRefused)
{
    // 66 samples a lead are one too few for the smallest block the driver takes.
    const ScriptedSource::Recording shortOne(kLeads, std::vector<short>(66));
    ScriptedSource::Recording uneven(kLeads, std::vector<short>(1000));
    uneven[7].pop_back();
    EXPECT_THROW(ScriptedSource(recording(), ScriptedSource::kSmallestStep - 1), Exception);
    EXPECT_THROW(ScriptedSource(recording(), ScriptedSource::kLargestStep + 1), Exception);
    EXPECT_THROW(ScriptedSource(shortOne, 100), Exception);
    EXPECT_THROW(ScriptedSource(uneven, 100), Exception);
    // Lead 12 is used further down, so kLeads is above 12 and twelve leads are too few.
    EXPECT_THROW(ScriptedSource(ScriptedSource::Recording(12, std::vector<short>(1000)), 100), Exception);
}

// The test stops the recording at exact samples, acts there (a lead cleared
// from 5000 on), and goes on; the driver takes nothing while held.
TEST(ScriptedSourceTest, HoldsAtAnExactSampleUntilReleased)
{
    Chain chain(173, kShortPoll);
    // 5000 is no multiple of 173: after 28 steps the source stands at 4844, and the next block
    // must be cut to 156 samples to end exactly at the hold.
    chain.source.holdAt(5000);
    ASSERT_EQ(chain.driver.start(), 0);
    ASSERT_TRUE(chain.source.runUntilWaiting());
    EXPECT_EQ(chain.signal.getSampleCount(), 5000);
    EXPECT_EQ(chain.observer.blockEnds.back(), 5000);
    // Time for many polls, during which a source that ignored the hold would serve more. The
    // position is checked as well as the signal, since it would show samples served but not yet
    // appended.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(chain.signal.getSampleCount(), 5000);
    EXPECT_EQ(chain.source.position(), 5000);

    // Set while the source is held and the signal has reached 5000, so the clearing starts at
    // exactly that sample.
    chain.driver.setClearLead(3, true);
    // 67 samples on, the shortest distance a hold can be moved from where the source stands.
    chain.source.holdAt(5067);
    ASSERT_TRUE(chain.source.runUntilWaiting());
    EXPECT_EQ(chain.signal.getSampleCount(), 5067);
    chain.source.release();
    ASSERT_TRUE(chain.source.runUntilWaiting());
    EXPECT_EQ(chain.driver.stop(), 0);

    ASSERT_EQ(chain.signal.getSampleCount(), length());
    for (int s = 0; s < length(); ++s) {
        const short recorded = recording()[3][s];
        // Lead 3 turns to zeros from 5000 on; lead 4 shows that the other leads are left alone.
        ASSERT_EQ(chain.signal.getSample(3, s), s < 5000 ? recorded : 0) << s;
        ASSERT_EQ(chain.signal.getSample(4, s), recording()[4][s]) << s;
    }
}

TEST(ScriptedSourceTest, AHoldTheDriverCouldNotReachExactlyIsRefused)
{
    ScriptedSource source(recording(), 100);
    source.holdAt(1000);
    EXPECT_THROW(source.holdAt(-1), Exception);
    Chain chain(100, kShortPoll);
    chain.source.holdAt(1000);
    ASSERT_EQ(chain.driver.start(), 0);
    ASSERT_TRUE(chain.source.runUntilWaiting());
    // From position 1000, sample 999 has already been served, and 1001 and 1066 would need a block
    // shorter than the driver takes.
    for (int sample : {999, 1001, 1066})
        EXPECT_THROW(chain.source.holdAt(sample), Exception) << sample;
    // Holding at the current position needs no block at all, and 1067 needs one of just 67
    // samples.
    EXPECT_NO_THROW(chain.source.holdAt(1000));
    EXPECT_NO_THROW(chain.source.holdAt(1067));
    EXPECT_EQ(chain.driver.stop(), 0);
}

// Pulses come before the block holding their sample, numbered from the run's
// start; a restarted source goes on where it stopped, numbering anew.
TEST(ScriptedSourceTest, PulsesArriveWithTheBlockOfTheirSampleNumberedFromTheStart)
{
    ASSERT_EQ(length(), 12000);
    // Chosen around block edges: 172 ends the first block and 173 opens the second. 2999 lies in
    // the block from 16 * 173 = 2768 up to the hold, and 11999 in the last one, which starts at
    // 3000 + 51 * 173 = 11823.
    const std::vector<int> pulses = {0, 172, 173, 2999, 3000, 3100, 11999};
    // Lives outside the loop, so that the second driver finds it at 3000; signal, observer and
    // driver are new for each run.
    ScriptedSource source(recording(), 173);
    for (int pulse : pulses)
        source.addPacemakerPulse(pulse);
    source.holdAt(3000);

    std::vector<std::pair<int, int>> seen;
    for (int run = 0; run < 2; ++run) {
        TBufferedSignal<short> signal(1000, 20000, kLeads, 1000);
        Observer observer(signal);
        ErgoDriver driver(&source, &signal, kShortPoll);
        driver.addObserver(&observer);
        ASSERT_EQ(driver.start(), 0);
        if (run == 1) source.release();
        ASSERT_TRUE(source.runUntilWaiting());
        EXPECT_EQ(driver.stop(), 0);
        // Both numbers start from 0 again in the second run, so 3000 is added to bring them back
        // to samples of the recording.
        for (const auto& [frame, appended] : observer.pulses)
            seen.push_back({frame + run * 3000, appended + run * 3000});
        if (run == 1) {
            for (int lead = 0; lead < kLeads; ++lead)
                EXPECT_EQ(signal.getSample(lead, 0), recording()[lead][3000]);
        }
    }
    // The short tails before the hold (59 samples) and the end (4) join the steps before them.
    const std::vector<std::pair<int, int>> expected = {{0, 0},       {172, 0},     {173, 173},    {2999, 2768},
                                                       {3000, 3000}, {3100, 3000}, {11999, 11823}};
    EXPECT_EQ(seen, expected);
}

TEST(ScriptedSourceTest, TheGeneratorsPacedBeatsArriveAsPulses)
{
    Chain chain(250);
    for (std::int64_t sample : synthetic().pacemakerSamples)
        chain.source.addPacemakerPulse(static_cast<int>(sample));
    ASSERT_EQ(chain.driver.start(), 0);
    ASSERT_TRUE(chain.source.runUntilWaiting(30s));
    EXPECT_EQ(chain.driver.stop(), 0);
    // Without a paced beat the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(synthetic().pacemakerSamples.empty());
    ASSERT_EQ(chain.observer.pulses.size(), synthetic().pacemakerSamples.size());
    for (std::size_t i = 0; i < chain.observer.pulses.size(); ++i) {
        EXPECT_EQ(chain.observer.pulses[i].first, synthetic().pacemakerSamples[i]);
        // Integer division gives the start of the pulse's block: sample 2130 would give 2000. It
        // holds up to the end because 12000 is a multiple of 250 and no tail is joined.
        EXPECT_EQ(chain.observer.pulses[i].second, synthetic().pacemakerSamples[i] / 250 * 250);
    }
}

// At each block's notice the state is that of the block's last sample.
TEST(ScriptedSourceTest, ElectrodesAreOffWhileTheLastSampleServedIsInTheirSpan)
{
    Chain chain(200);
    // Blocks end at samples 199, 399 and so on. Lead 2 is therefore off at 1199, 3199 and 3399.
    // Lead 12 is off only at 1199: the block ending at 1399 begins inside its span but ends after
    // it.
    chain.source.setElectrodeOff(2, 1000, 1199);
    chain.source.setElectrodeOff(2, 3000, 3399);
    chain.source.setElectrodeOff(12, 1100, 1300);
    ASSERT_EQ(chain.driver.start(), 0);
    ASSERT_TRUE(chain.source.runUntilWaiting(30s));
    EXPECT_EQ(chain.driver.stop(), 0);
    ASSERT_EQ(chain.observer.blockEnds.size(), chain.observer.electrodesOff.size());
    for (std::size_t block = 0; block < chain.observer.blockEnds.size(); ++block) {
        const int last = chain.observer.blockEnds[block] - 1;
        std::vector<bool> expected(kLeads, false);
        expected[2] = last == 1199 || last == 3199 || last == 3399;
        expected[12] = last == 1199;
        EXPECT_EQ(chain.observer.electrodesOff[block], expected) << last;
    }
    // Lead numbers outside the range are answered with false.
    EXPECT_FALSE(chain.driver.isElectrodeOff(-1));
    EXPECT_FALSE(chain.driver.isElectrodeOff(kLeads));
}

TEST(ScriptedSourceTest, TheErrorFlagRisesAfterTheSamplesBeforeIt)
{
    // At 0 the error comes before any sample. 4321 is 24 * 173 + 169, so the last block is cut
    // short to end right at the error.
    for (int errorAt : {0, 4321}) {
        Chain chain(173);
        chain.source.raiseErrorAt(errorAt);
        ASSERT_EQ(chain.driver.start(), 0);
        ASSERT_TRUE(chain.source.runUntilWaiting(30s)) << errorAt;
        EXPECT_TRUE(chain.source.hasError());
        // Told once, although the flag stays raised; stopping afterwards still succeeds.
        EXPECT_EQ(chain.observer.communicationErrors, 1) << errorAt;
        EXPECT_EQ(chain.signal.getSampleCount(), errorAt);
        EXPECT_EQ(chain.source.position(), errorAt);
        EXPECT_EQ(chain.driver.stop(), 0);
        chain.expectRecording(errorAt);
    }
}

TEST(ScriptedSourceTest, BaselineRestoresReachTheSource)
{
    Chain chain(100);
    // The driver is never started here, so the calls reach the source without a run, and two in a
    // row count as two.
    chain.driver.restoreBaseline();
    chain.driver.restoreBaseline();
    EXPECT_EQ(chain.source.baselineRestores(), 2);
}

}  // namespace

}  // namespace scripted_source_test
