#include "signal/beats/BeatAverager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"

namespace {

constexpr int kRWave = 3;
constexpr int kPolarity = 6;

// A signal of doubles holding the given samples, channel c in values[c].
class Recording {
public:
    Recording(int channels, int rateHz, int sampleCount)
        : signal(1000, 1000 * (sampleCount / 1000 + 1), channels, rateHz),
          values(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(sampleCount)))
    {
    }

    void append()
    {
        std::vector<const double*> channels;
        for (const auto& v : values)
            channels.push_back(v.data());
        signal.appendChannelData(channels.data(), static_cast<int>(values[0].size()));
    }

    TBufferedSignal<double> signal;
    std::vector<std::vector<double>> values;
};

// A regular beat with an upright R wave at rTime in every lead of `leads`.
TBeat beatAt(TSignal* signal, double rTime, std::vector<int> leads = {0}, double rr = 0.8, double meanRr = 0.8)
{
    TBeat beat(0, signal);
    beat.setTime(rTime);
    beat.setBeatValue(0, rr);
    beat.setBeatValue(1, meanRr);
    for (int lead : leads) {
        beat.setLeadValue(lead, kRWave, rTime);
        beat.setLeadValue(lead, kPolarity, 1);
    }
    return beat;
}

class BeatAveragerTest : public ::testing::Test {
protected:
    Recording recording{2, 1000, 30000};
    TBufferedBeatList beats{&recording.signal, 100};
};

TEST(BeatAveragerLengths, TruncatedProductsOfTheRate)
{
    struct Case {
        int rateHz, window, segment, preFiducial, fiducial;
    };
    for (const Case& c :
         {Case{1000, 3799, 800, 1800, 299}, Case{500, 1899, 400, 900, 149}, Case{250, 949, 200, 450, 74}}) {
        TBufferedSignal<short> signal(16, 16, 3, c.rateHz);
        TBeatAverager averager(&signal, nullptr, 20.0);
        EXPECT_EQ(averager.getSampleRate(), c.rateHz);
        EXPECT_EQ(averager.getWindowLength(), c.window) << c.rateHz;
        EXPECT_EQ(averager.getSegmentLength(), c.segment) << c.rateHz;
        EXPECT_EQ(averager.getPreFiducialLength(), c.preFiducial) << c.rateHz;
        EXPECT_EQ(averager.getFiducialIndex(), c.fiducial) << c.rateHz;
        for (int lead = 0; lead < 3; ++lead) {
            EXPECT_EQ(averager.getAverage(lead).getCount(), c.window);
            EXPECT_EQ(averager.getAverageSegment(lead).getCount(), c.segment);
        }
    }
}

TEST_F(BeatAveragerTest, AdmitsOnlyStrictlyRegularRhythm)
{
    struct Case {
        double rr, meanRr;
        bool admitted;
    };
    const Case cases[] = {
        {0.8, 0.8, true},   {0.2, 0.2, false},   {0.2001, 0.2001, true}, {2.0, 2.0, false}, {1.999, 1.999, true},
        {0.85, 1.0, false}, {0.86, 1.0, true},   {1.2, 1.0, false},      {1.19, 1.0, true}, {0.8, 0.0, false},
        {0.0, 0.8, false},  {-1.0, -1.0, false}, {0.8, -0.8, false},     {0.51, 0.6, true}, {0.55, 0.5, true},
    };
    for (const Case& c : cases) {
        TBeatAverager averager(&recording.signal, &beats, 20.0);
        EXPECT_EQ(averager.addBeat(beatAt(&recording.signal, 5.0, {0}, c.rr, c.meanRr)), c.admitted)
            << c.rr << " / " << c.meanRr;
        EXPECT_EQ(averager.getAveragedBeatCount(), c.admitted ? 1 : 0);
    }
}

TEST_F(BeatAveragerTest, NeedsAnUprightRWaveInTheReferenceLead)
{
    TBeatAverager averager(&recording.signal, &beats, 20.0);
    TBeat noR(0, &recording.signal);
    noR.setBeatValue(0, 0.8);
    noR.setBeatValue(1, 0.8);
    noR.setLeadValue(0, kPolarity, 1);
    EXPECT_FALSE(averager.addBeat(noR));

    TBeat inverted = beatAt(&recording.signal, 6.0);
    inverted.setLeadValue(0, kPolarity, -1);
    EXPECT_FALSE(averager.addBeat(inverted));
    EXPECT_EQ(averager.getAveragedBeatCount(), 0);
    EXPECT_EQ(averager.getAverage(0).energy(), 0.0);

    EXPECT_TRUE(averager.addBeat(beatAt(&recording.signal, 7.0)));
    EXPECT_EQ(averager.getAveragedBeatCount(), 1);
}

TEST_F(BeatAveragerTest, BeatsAgeOutAtTheMaximalAge)
{
    TBeatAverager averager(&recording.signal, &beats, 20.0);
    averager.addBeat(beatAt(&recording.signal, 1.0));
    averager.addBeat(beatAt(&recording.signal, 20.999));
    EXPECT_EQ(averager.getAveragedBeatCount(), 2);
    averager.addBeat(beatAt(&recording.signal, 21.0));
    EXPECT_EQ(averager.getAveragedBeatCount(), 2);
    averager.addBeat(beatAt(&recording.signal, 42.0));
    EXPECT_EQ(averager.getAveragedBeatCount(), 1);
}

TEST_F(BeatAveragerTest, AgeIsTakenInExtendedPrecision)
{
    // The doubles nearest 0.2 and 20.2 lie 19.99999999999999928 s apart, which
    // a double difference rounds up to 20.0; those nearest 1.3 and 21.3 lie
    // just over 20 s apart.
    struct Case {
        double oldest, newest;
        int averaged;
    };
    for (const Case& c : {Case{0.2, 20.2, 2}, Case{1.3, 21.3, 1}}) {
        TBeatAverager averager(&recording.signal, &beats, 20.0);
        averager.addBeat(beatAt(&recording.signal, c.oldest));
        averager.addBeat(beatAt(&recording.signal, c.newest));
        EXPECT_EQ(averager.getAveragedBeatCount(), c.averaged) << c.oldest << " " << c.newest;
    }
}

TEST_F(BeatAveragerTest, WithoutAPositiveMaximalAgeNoBeatStays)
{
    for (double age : {0.0, -1.0}) {
        TBeatAverager averager(&recording.signal, &beats, age);
        EXPECT_FALSE(averager.addBeat(beatAt(&recording.signal, 5.0)));
        EXPECT_FALSE(averager.addBeat(beatAt(&recording.signal, 5.8)));
        EXPECT_EQ(averager.getAveragedBeatCount(), 0);
    }
}

TEST_F(BeatAveragerTest, ReferenceLeadHasTheMostUprightBeatsLowerLeadOnTies)
{
    // Lead 0 has a spike at 5.000 s, lead 1 at 5.010 s; a beat's R times
    // per lead place the spike where the reference lead's R wave says.
    recording.values[0][5000] = 100;
    recording.values[1][5010] = 100;
    recording.append();

    TBeat both = beatAt(&recording.signal, 5.0, {0});
    both.setLeadValue(1, kRWave, 5.010);
    both.setLeadValue(1, kPolarity, 1);
    {
        TBeatAverager averager(&recording.signal, &beats, 20.0);
        ASSERT_TRUE(averager.addBeat(both));
        EXPECT_EQ(averager.getReferenceLead(), 0);
        // Window start trunc((5.0 - 1.8) × 1000) = 3199 (5.0 - 1.8 lies just below 3.2).
        EXPECT_GT(averager.getAverage(0).getData()[5000 - 3199], 99.0);
    }
    {
        // Lead 1 reaches two upright beats, lead 0 one.
        TBeat second = beatAt(&recording.signal, 5.8, {1});
        TBeatAverager averager(&recording.signal, &beats, 20.0);
        averager.addBeat(both);
        ASSERT_TRUE(averager.addBeat(second));
        EXPECT_EQ(averager.getReferenceLead(), 1);
        // Both beats are aligned on lead 1's R time: the first beat's spike of
        // lead 1 lands at 5010 - trunc((5.010 - 1.8) × 1000).
        const int start =
            static_cast<int>(std::trunc((static_cast<long double>(5.010) - static_cast<long double>(1.8)) * 1000));
        EXPECT_NEAR(averager.getAverage(1).getData()[5010 - start], 50.0, 0.1);
    }
}

TEST_F(BeatAveragerTest, ExtractBeatTruncatesTheStartAndRemovesTheWindowMean)
{
    recording.values[0][2000] = 3799;
    recording.append();
    TBeatAverager averager(&recording.signal, &beats, 20.0);
    const TBeat beat = beatAt(&recording.signal, 2.0);

    // (2.0 - 1.8) × 1000 lies just below 200: the window starts at 199.
    const VectorPropio window = averager.extractBeat(beat, 0, 2.0);
    ASSERT_EQ(window.getCount(), 3799);
    EXPECT_DOUBLE_EQ(window.getData()[1801], 3799.0 - 1.0);
    EXPECT_DOUBLE_EQ(window.getData()[0], -1.0);

    // Before 1.8 s the start of the window lies before the signal: zeros, then the signal.
    const VectorPropio early = averager.extractBeat(beat, 0, 1.0);
    EXPECT_DOUBLE_EQ(early.getData()[0], -1.0);
    EXPECT_DOUBLE_EQ(early.getData()[800 + 2000], 3799.0 - 1.0);
}

TEST_F(BeatAveragerTest, AverageIsTheMeanOfAdmittedWindowsAndResetClearsIt)
{
    recording.values[0][5000] = 30;
    recording.values[0][10000] = 90;
    recording.values[0][15000] = 500;  // its beat is irregular, never averaged
    recording.append();
    TBeatAverager averager(&recording.signal, &beats, 20.0);
    averager.addBeat(beatAt(&recording.signal, 5.0));
    averager.addBeat(beatAt(&recording.signal, 10.0));
    averager.addBeat(beatAt(&recording.signal, 15.0, {0}, 0.3, 0.8));
    ASSERT_EQ(averager.getAveragedBeatCount(), 2);
    EXPECT_EQ(averager.getWindowStarts(), (std::vector<int>{3199, 8199}));

    const VectorPropio expected = VectorPropio::add(VectorPropio::scale(0.5, averager.extractBeat(TBeat(), 0, 5.0)),
                                                    VectorPropio::scale(0.5, averager.extractBeat(TBeat(), 0, 10.0)));
    const VectorPropio average = averager.getAverage(0);
    for (int i = 0; i < 3799; ++i)
        ASSERT_NEAR(average.getData()[i], expected.getData()[i], 1e-12) << i;
    EXPECT_NEAR(average.getData()[1801], 60 - 60.0 / 3799, 1e-9);

    averager.reset();
    EXPECT_EQ(averager.getAveragedBeatCount(), 0);
    EXPECT_TRUE(averager.getWindowStarts().empty());
    for (int lead = 0; lead < 2; ++lead) {
        const VectorPropio cleared = averager.getAverage(lead);
        ASSERT_EQ(cleared.getCount(), 3799);
        for (int i = 0; i < 3799; ++i)
            ASSERT_EQ(cleared.getData()[i], 0.0);
    }
    // Reset also forgets the recent beats.
    averager.addBeat(beatAt(&recording.signal, 7.0, {0}, 0.3, 0.8));
    EXPECT_EQ(averager.getAveragedBeatCount(), 0);
}

TEST(BeatAveragerSegment, CoversTheRWaveAtEveryRate)
{
    // R wave at 10 s: segment index fiducial (± the window truncation) holds it.
    for (int rate : {1000, 500, 250}) {
        const int n = 12 * rate;
        TBufferedSignal<double> signal(rate, 13 * rate, 1, rate);
        std::vector<double> samples(static_cast<std::size_t>(n));
        samples[static_cast<std::size_t>(10 * rate)] = 1000;
        const double* channels[] = {samples.data()};
        signal.appendChannelData(channels, n);
        TBeatAverager averager(&signal, nullptr, 20.0);
        ASSERT_TRUE(averager.addBeat(beatAt(&signal, 10.0)));
        const VectorPropio segment = averager.getAverageSegment(0);
        ASSERT_EQ(segment.getCount(), averager.getSegmentLength());
        const double* s = segment.getData();
        int peak = 0;
        for (int i = 1; i < segment.getCount(); ++i)
            if (s[i] > s[peak]) peak = i;
        EXPECT_NEAR(peak, averager.getFiducialIndex(), 2) << rate;
        // The segment is the average from trunc(1.5 × rate) on.
        const VectorPropio average = averager.getAverage(0);
        for (int i = 0; i < segment.getCount(); ++i)
            ASSERT_EQ(s[i], average.getData()[3 * rate / 2 + i]) << rate;
    }
}

// The averages are summed faster than the Part's order of vector operations;
// they must agree with that order to 1e-9 relative on a full 20-s window of
// 13 leads at 170 bpm.
TEST(BeatAveragerOrder, FastSumsAgreeWithTheVectorOrder)
{
    const int rate = 1000;
    const int leads = 13;
    const int n = 26 * rate;
    TBufferedSignal<short> signal(4096, 4096 * 8, leads, rate);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> counts(-2048, 2047);
    std::vector<std::vector<short>> values(leads, std::vector<short>(static_cast<std::size_t>(n)));
    std::vector<const short*> channels;
    for (auto& v : values) {
        for (short& x : v)
            x = static_cast<short>(counts(random));
        channels.push_back(v.data());
    }
    signal.appendChannelData(channels.data(), n);

    std::vector<int> all(leads);
    for (int i = 0; i < leads; ++i)
        all[static_cast<std::size_t>(i)] = i;
    TBeatAverager averager(&signal, nullptr, 20.0);
    std::vector<double> times;
    for (double t = 2.0; t < 24.0; t += 60.0 / 170) {
        averager.addBeat(beatAt(&signal, t, all, 60.0 / 170, 60.0 / 170));
        times.push_back(t);
    }
    ASSERT_GE(averager.getAveragedBeatCount(), 56);

    const std::size_t first = times.size() - static_cast<std::size_t>(averager.getAveragedBeatCount());
    const double weight = 1.0 / averager.getAveragedBeatCount();
    for (int lead = 0; lead < leads; ++lead) {
        VectorPropio expected(averager.getWindowLength());
        for (std::size_t b = first; b < times.size(); ++b)
            expected =
                VectorPropio::add(expected, VectorPropio::scale(weight, averager.extractBeat(TBeat(), lead, times[b])));
        const VectorPropio average = averager.getAverage(lead);
        for (int i = 0; i < averager.getWindowLength(); ++i) {
            const double e = expected.getData()[i];
            ASSERT_LE(std::abs(average.getData()[i] - e), 1e-9 * std::max(std::abs(e), 1e-3)) << lead << " " << i;
        }
    }
}

}  // namespace
