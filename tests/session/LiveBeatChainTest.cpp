/*
 * Plays synthetic ECG leads through LiveBeatChain in driver-sized blocks and compares the outcome
 * with what the generator put in. A recording at a constant 72 bpm is cut into blocks and
 * appended; the chain detects beats on its slower detection signal, refines and averages them, and
 * hands them to the observer. The collector copies the averager's state during that callback,
 * since later blocks change it. Beats arrive only between startDetection and stopDetection, while
 * the signals grow at other times too. The last two tests look at construction alone: the format
 * the signals receive, and the channel counts and rates that throw.
 */
#include "session/LiveBeatChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "platform/Exception.h"

namespace live_beat_chain_test {

namespace {

using ecgsynth::Lead;

constexpr int kBlock = 100;  // samples per append, as the driver hands them over

// The sample rate keeps its default, so these chains run at the 1000 Hz that
// GivesEveryLiveSignalTheFormat reads back from the raw signal.
LiveSignalFormat unitFormat(int channels)
{
    LiveSignalFormat format;
    format.channelCount = channels;
    format.bits = ecgsynth::kResolutionBits;
    format.minValue = -ecgsynth::kRangeMv;
    format.maxValue = ecgsynth::kRangeMv;
    return format;
}

// seconds of the generator's leads at 72 bpm; channel c takes lead c + 1 mod 13 (II first).
class Recording {
public:
    Recording(double seconds, int channels)
        : ecg_(ecgsynth::EcgSynthesizer::synthesize(options(seconds))),
          leads_(static_cast<std::size_t>(channels), std::vector<short>(static_cast<std::size_t>(ecg_.sampleCount)))
    {
        // The lead index wraps at 13: channel 0 takes lead 1, channel 12 takes lead 0, and with 16
        // channels the last three repeat leads 1 to 3.
        for (std::int64_t n = 0; n < ecg_.sampleCount; ++n)
            for (int c = 0; c < channels; ++c)
                leads_[static_cast<std::size_t>(c)][static_cast<std::size_t>(n)] =
                    ecg_.lead(n, static_cast<Lead>((c + 1) % ecgsynth::kLeadCount));
    }

    int length() const { return static_cast<int>(ecg_.sampleCount); }
    std::size_t beats() const { return ecg_.beats.size(); }

    // Samples [from, from + count) of every channel, appended through the chain.
    void play(LiveBeatChain& chain, int from, int count) const
    {
        // The pointers reach into leads_ without a copy, so from + count must not pass length();
        // nothing here checks it.
        std::vector<const short*> block;
        for (const auto& lead : leads_)
            block.push_back(lead.data() + from);
        chain.append(block.data(), count);
    }

    void playAll(LiveBeatChain& chain, int from = 0) const
    {
        for (int first = from; first < length(); first += kBlock)
            play(chain, first, std::min(kBlock, length() - first));
    }

private:
    static ecgsynth::SynthOptions options(double seconds)
    {
        ecgsynth::SynthOptions options;
        options.course = ecgsynth::RateCourse::constant(72, seconds);
        return options;
    }

    // Declared before leads_, whose size the constructor takes from ecg_.sampleCount; with the two
    // swapped, ecg_ would be read before it is built.
    ecgsynth::SyntheticEcg ecg_;
    std::vector<std::vector<short>> leads_;
};

// What the observer saw of each beat, and of the averager at that moment.
struct Seen {
    TBeat beat;
    int averagedBeats = 0;
    int newestWindowStart = 0;
    int referenceLead = 0;
};

class Collector final : public LiveBeatObserver {
public:
    void beatAveraged(LiveBeatChain& chain, const TBeat& beat) override
    {
        const TBeatAverager& averager = chain.getBeatAverager();
        const std::vector<int>& starts = averager.getWindowStarts();
        // A beat may arrive while the averager holds no window yet, hence the 0: back() on an
        // empty vector is undefined.
        seen.push_back(
            {beat, averager.getAveragedBeatCount(), starts.empty() ? 0 : starts.back(), averager.getReferenceLead()});
    }

    std::vector<Seen> seen;
};

TEST(LiveBeatChainTest, RefinesAndAveragesEveryBeatBeforeHandingItOn)
{
    const Recording recording(40, ecgsynth::kLeadCount);
    Collector collector;
    LiveBeatChain chain(unitFormat(ecgsynth::kLeadCount), &collector);
    chain.startDetection();
    recording.playAll(chain);

    // Every beat of the live list reaches the observer once, in order, with its
    // fiducial time; the list keeps the beat as the detector found it, its
    // times in whole milliseconds.
    TBeatList& list = chain.getBeatList();
    ASSERT_EQ(static_cast<int>(collector.seen.size()), list.getCount());
    // 40 s at 72 bpm is about 48 beats, of which up to four may go unfound.
    EXPECT_GE(collector.seen.size(), recording.beats() - 4);
    int moved = 0;
    int averaged = 0;
    for (int i = 0; i < list.getCount(); ++i) {
        const Seen& seen = collector.seen[static_cast<std::size_t>(i)];
        TBeat found;
        ASSERT_TRUE(list.getBeat(i, found));
        EXPECT_EQ(seen.beat.getId(), found.getId());
        // Whole milliseconds can be up to 0.001 s away from the refined time; the rest of the
        // tolerance absorbs floating-point error.
        EXPECT_NEAR(seen.beat.getLeadValue(0, TBeat::fiducialColumn), found.getLeadValue(0, TBeat::fiducialColumn),
                    0.0011);
        const int lead = seen.referenceLead;
        const double refinedR = seen.beat.getLeadValue(lead, TBeat::rWaveColumn);
        const double foundR = found.getLeadValue(lead, TBeat::rWaveColumn);
        EXPECT_LE(std::abs(refinedR - foundR), 0.0075) << i;
        if (std::abs(refinedR - foundR) >= 0.002) ++moved;
        // A beat the averager admitted is its newest window, placed on the refined R wave.
        if (seen.averagedBeats > (i == 0 ? 0 : collector.seen[static_cast<std::size_t>(i) - 1].averagedBeats)) {
            // The window opens 1.8 s before the R wave: an R wave at 10.000 s gives a start of
            // 8200. A count higher than at the previous beat is the sign of admission, so beats
            // the averager turned down are not checked.
            ++averaged;
            EXPECT_NEAR(seen.newestWindowStart, std::lround((refinedR - 1.8) * 1000), 1) << i;
        }
    }
    // Without these two floors the loop would also pass if no R wave had moved and no beat had
    // been admitted.
    EXPECT_GT(moved, 5);
    EXPECT_GT(averaged, 5);
}

TEST(LiveBeatChainTest, DetectorStepsAsSoonAsTheStepIsDue)
{
    const Recording recording(20, 2);
    for (double stepSec : {0.2, 1.0, 4.0}) {
        LiveBeatChain chain(unitFormat(2), nullptr);
        chain.setDetectionStep(stepSec);
        chain.startDetection();
        const TOnlineQRSDetector& detector = chain.getDetector();
        int steps = 0;
        for (int first = 0; first + 40 <= recording.length(); first += 40) {
            // Read before the block goes in, because append moves the detector's time and due is
            // judged from where it stood. A block of 40 samples adds 10 samples, or 40 ms, to the
            // detection signal.
            const double before = detector.getCurrentTime();
            recording.play(chain, first, 40);
            const bool due = chain.getDetectionSignal().getDuration() >= before + detector.getDelay() + stepSec;
            ASSERT_EQ(detector.getCurrentTime() > before, due) << stepSec << " s step, block at " << first;
            steps += due ? 1 : 0;
        }
        // The formula gives 94 steps of 0.2 s, 18 of 1 s and 3.75 of 4 s.
        EXPECT_NEAR(steps, (20 - 1 - stepSec) / stepSec, 2) << stepSec;
    }
}

TEST(LiveBeatChainTest, FollowsTheRawSignalWhileNotDetecting)
{
    const Recording recording(30, 3);
    const int monitored = 10000;
    Collector collector;
    LiveBeatChain chain(unitFormat(3), &collector);
    recording.play(chain, 0, monitored);  // before startDetection, and between two stops
    chain.stopDetection();
    chain.stopDetection();
    EXPECT_FALSE(chain.isDetecting());
    EXPECT_TRUE(collector.seen.empty());
    // The raw signal holds all appended samples at once, while the derived ones lag: 10000 samples
    // give 2499 on the detection signal, and the low-pass signal is fewer than 50 behind.
    EXPECT_EQ(chain.getRawSignal().getSampleCount(), monitored);
    // A group of four leaves the downsampler once a sample follows it.
    EXPECT_EQ(chain.getDetectionSignal().getSampleCount(), monitored / 4 - 1);
    EXPECT_GT(chain.getLowPassSignal().getSampleCount(), monitored - 50);

    chain.startDetection();
    EXPECT_TRUE(chain.isDetecting());
    for (int first = monitored; first < recording.length(); first += kBlock)
        recording.play(chain, first, kBlock);
    EXPECT_GE(collector.seen.size(), recording.beats() / 2);

    chain.stopDetection();
    const std::size_t found = collector.seen.size();
    // A second pass from the start of the recording, so the raw count ends at twice its length
    // while no beat is added.
    recording.playAll(chain);
    EXPECT_EQ(collector.seen.size(), found);
    EXPECT_EQ(chain.getRawSignal().getSampleCount(), 2 * recording.length());
}

TEST(LiveBeatChainTest, DetectsOnAnyChannelCount)
{
    // One channel is left out: the detector judges a beat by the share of
    // channels that saw it among those of good quality, and it judges no
    // channel's quality when there is only one.
    for (int channels : {2, 5, 16}) {
        const Recording leads(20, channels);
        Collector collector;
        LiveBeatChain chain(unitFormat(channels), &collector);
        chain.startDetection();
        leads.playAll(chain);
        EXPECT_GE(collector.seen.size(), leads.beats() - 4) << channels;
        EXPECT_LE(collector.seen.size(), leads.beats()) << channels;
        EXPECT_EQ(chain.getRawSignal().getChannelCount(), channels);
    }
}

TEST(LiveBeatChainTest, GivesEveryLiveSignalTheFormat)
{
    TBufferedSignal<short> study(4096, 4096, 2, 1000);
    // Using a different attribute index on each channel tells a copy per channel from one that
    // gives both the same set: channel 1 must still read 0 at index 0.
    study.getChannel(0)->setAttribute(0, 3);
    study.getChannel(1)->setAttribute(1, 5);
    LiveSignalFormat format = unitFormat(2);
    format.channelNames = {"V5", "CM5"};
    format.attributesFrom = &study;
    LiveBeatChain chain(format, nullptr);
    for (TSignal* signal : {static_cast<TSignal*>(&chain.getRawSignal()),
                            static_cast<TSignal*>(&chain.getDetectionSignal()), &chain.getLowPassSignal()}) {
        EXPECT_EQ(signal->getBits(), ecgsynth::kResolutionBits);
        EXPECT_EQ(signal->getMaxValue(), ecgsynth::kRangeMv);
        EXPECT_EQ(signal->getMinValue(), -ecgsynth::kRangeMv);
        EXPECT_STREQ(signal->getChannel(0)->getName(), "V5");
        EXPECT_STREQ(signal->getChannel(1)->getName(), "CM5");
        EXPECT_EQ(signal->getChannel(0)->getAttribute(0), 3);
        EXPECT_EQ(signal->getChannel(1)->getAttribute(1), 5);
        EXPECT_EQ(signal->getChannel(1)->getAttribute(0), 0);
    }
    EXPECT_EQ(chain.getRawSignal().getSampleRate(), 1000);
    EXPECT_EQ(chain.getDetectionSignal().getSampleRate(), 250);
    EXPECT_EQ(chain.getRawSignal().getBufferSize(), 81920);
    EXPECT_EQ(chain.getDetectionSignal().getBufferSize(), 81920);
}

TEST(LiveBeatChainTest, RefusesWhatItCannotRun)
{
    struct Case {
        int channels;
        int rateHz;
        const char* text;
    };
    // Bad rates come with a good channel count and bad counts with a good rate, so a case has one
    // reason to throw. 0 and 17 lie just outside the range 1 to 16.
    for (const Case& c : {Case{13, 500, "Error: Frecuencia de muestreo no soportada"},
                          Case{13, 250, "Error: Frecuencia de muestreo no soportada"},
                          Case{13, 999, "Error: Frecuencia de muestreo no soportada"},
                          Case{0, 1000, "TSignal::TSignal : la cantidad de canales debe estar entre 1 y 16"},
                          Case{17, 1000, "TSignal::TSignal : la cantidad de canales debe estar entre 1 y 16"}}) {
        LiveSignalFormat format = unitFormat(c.channels);
        format.sampleRateHz = c.rateHz;
        try {
            LiveBeatChain chain(format, nullptr);
            ADD_FAILURE() << c.channels << " channels at " << c.rateHz << " Hz built";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

}  // namespace

}  // namespace live_beat_chain_test
