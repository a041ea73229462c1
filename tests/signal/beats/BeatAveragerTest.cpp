#include "signal/beats/BeatAverager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <numeric>
#include <random>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "signal/CountingRing.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/core/GeneratedSignal.h"
#include "signal/filters/SquareFitFilter.h"

namespace beat_averager_test {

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

// Re-averages every recent beat at every addBeat, as the averager did before
// it kept running sums: the reference lead with the most upright R waves (the
// lower lead on ties), each admitted window read whole, less its mean, times
// 1 / count, added in the order of the recent beats. 1000 Hz only.
class Reaveraging {
public:
    static constexpr int kWindow = 3799;

    Reaveraging(TSignal& signal, double maximalAgeSec) : signal_(signal), maximalAgeSec_(maximalAgeSec) {}

    bool addBeat(const TBeat& beat)
    {
        recent_.push_back(beat);
        while (!recent_.empty() &&
               static_cast<long double>(beat.getTime()) - static_cast<long double>(recent_.front().getTime()) >=
                   maximalAgeSec_)
            recent_.pop_front();
        referenceLead = chooseReferenceLead();
        windowStarts.clear();
        for (const TBeat& b : recent_)
            if (isAdmitted(b)) windowStarts.push_back(windowStart(b.getLeadValue(referenceLead, kRWave)));
        averages.assign(static_cast<std::size_t>(signal_.getChannelCount()), std::vector<double>(kWindow));
        if (windowStarts.empty()) return false;
        const double weight = 1.0 / static_cast<double>(windowStarts.size());
        // Plain loops over pointers: this runs under the sanitizers unoptimised.
        double window[kWindow];
        for (int lead = 0; lead < signal_.getChannelCount(); ++lead) {
            double* average = averages[static_cast<std::size_t>(lead)].data();
            for (int start : windowStarts) {
                signal_.getSamples(lead, start, kWindow, window);
                double sum = 0;
                for (double x : window)
                    sum += x;
                const double mean = sum / kWindow;
                for (int i = 0; i < kWindow; ++i)
                    average[i] += weight * (window[i] - mean);
            }
        }
        return true;
    }

    std::size_t recentCount() const { return recent_.size(); }
    bool isAdmitted(const TBeat& beat) const
    {
        if (!hasUprightR(beat, referenceLead)) return false;
        const double rr = beat.getBeatValue(TBeat::rrValue);
        const double meanRr = beat.getBeatValue(TBeat::meanRRValue);
        const long double ratio =
            rr > 0 && meanRr > 0 ? static_cast<long double>(rr) / static_cast<long double>(meanRr) : 0.0L;
        return rr > 0.2 && rr < 2.0 && ratio > 0.85 && ratio < 1.2;
    }

    int referenceLead = 0;
    std::vector<int> windowStarts;
    std::vector<std::vector<double>> averages;

private:
    static bool hasUprightR(const TBeat& beat, int lead)
    {
        return beat.hasLeadValue(lead, kRWave) && beat.getLeadValue(lead, kPolarity) == 1;
    }

    static int windowStart(double t)
    {
        return ExtendedPrecision::truncate((static_cast<long double>(t) - static_cast<long double>(1.8)) * 1000);
    }

    int chooseReferenceLead() const
    {
        int best = 0;
        long bestCount = -1;
        for (int lead = 0; lead < signal_.getChannelCount(); ++lead) {
            const long count = std::count_if(recent_.begin(), recent_.end(),
                                             [lead](const TBeat& beat) { return hasUprightR(beat, lead); });
            if (count > bestCount) {
                best = lead;
                bestCount = count;
            }
        }
        return best;
    }

    TSignal& signal_;
    double maximalAgeSec_;
    std::deque<TBeat> recent_;
};

// Ten minutes would take the generator and the re-averaging too long for a
// unit test, above all under the sanitizers; 125 s at 90 to 170 bpm on four
// of the generator's leads hold everything that changes which windows are
// averaged: ectopic beats and their pauses (refused), a stretch where lead I
// is inverted (the reference moves to lead II and back), beats missing the R
// wave or inverted in one of the first three leads (which moves the reference
// for 20 s when it is the reference), and a 40-s pause with no beat, longer
// than the 32.8-s ring below, after which every beat has aged out and the
// windows of the settled ones have left the ring. From the end of the
// inverted stretch to 10 s after the pause every beat is upright in every
// lead, so the reference lead is the same before and after the pause.
constexpr double kRecordingSec = 125;
constexpr double kInvertedLeadIFromSec = 25;
constexpr double kInvertedLeadIToSec = 40;
const ecgsynth::Span kPause{70, 40};
const ecgsynth::Lead kAveragedLeads[] = {ecgsynth::Lead::I, ecgsynth::Lead::II, ecgsynth::Lead::V2, ecgsynth::Lead::V5};
constexpr int kAveragedLeadCount = 4;

ecgsynth::SyntheticEcg longRecording()
{
    ecgsynth::SynthOptions options;
    options.seed = 29;
    options.course = ecgsynth::RateCourse({{0, 90}, {50, 170}, {kRecordingSec, 170}});
    options.rrJitter = 0.02;
    options.ectopy.ventricularProbability = 0.04;
    options.ectopy.supraventricularProbability = 0.03;
    options.pauses = {kPause};
    options.muscle.restRmsUv = 20;
    options.wander = {0.25, 200};
    return ecgsynth::EcgSynthesizer::synthesize(options);
}

// The generator's beats as the detector hands them over: R waves a few
// milliseconds apart between leads (so the windows move when the reference
// lead does), RR and the mean of the last eight RR, and each beat due 0.2 to
// 2.6 s after its R wave (the detector's lag is 1.7 to 2.0 s), in order.
struct DueBeat {
    TBeat beat;
    double dueSec;
};

std::vector<DueBeat> detectedBeats(const ecgsynth::SyntheticEcg& ecg, TSignal* signal, std::mt19937& random)
{
    std::uniform_real_distribution<double> lag(0.2, 2.6);
    std::uniform_real_distribution<double> chance(0, 1);
    std::uniform_int_distribution<int> firstLeads(0, 2);
    std::deque<double> lastRrs;
    std::vector<DueBeat> beats;
    double dueSec = 0;
    for (const ecgsynth::BeatTruth& truth : ecg.beats) {
        const double rSec = static_cast<double>(truth.sample) / ecg.sampleRateHz;
        const double rrSec = truth.rrMs / 1000;
        const double meanRrSec =
            lastRrs.empty() ? 0.0 : std::accumulate(lastRrs.begin(), lastRrs.end(), 0.0) / lastRrs.size();
        if (rrSec > 0) lastRrs.push_back(rrSec);
        if (lastRrs.size() > 8) lastRrs.pop_front();

        const bool aroundThePause = rSec >= kInvertedLeadIToSec && rSec < kPause.startSec + kPause.durationSec + 10;
        const double draw = aroundThePause ? 1.0 : chance(random);
        const int invertedLead = draw < 0.06 ? firstLeads(random) : -1;
        const int leadWithoutR = draw >= 0.06 && draw < 0.12 ? firstLeads(random) : -1;
        TBeat beat(0, signal);
        beat.setTime(rSec);
        beat.setBeatValue(TBeat::rrValue, rrSec);
        beat.setBeatValue(TBeat::meanRRValue, meanRrSec);
        for (int lead = 0; lead < kAveragedLeadCount; ++lead) {
            if (lead == leadWithoutR) continue;
            const bool inverted =
                lead == invertedLead || (lead == 0 && rSec >= kInvertedLeadIFromSec && rSec < kInvertedLeadIToSec);
            beat.setLeadValue(lead, kRWave, rSec + 0.002 * (lead % 4));
            beat.setLeadValue(lead, kPolarity, inverted ? -1 : 1);
        }
        dueSec = std::max(dueSec, rSec + lag(random));
        beats.push_back({beat, dueSec});
    }
    return beats;
}

// Appends the averaged leads of a recording to a signal in blocks of 1 to
// 1500 samples.
class UnevenBlocks {
public:
    UnevenBlocks(const ecgsynth::SyntheticEcg& ecg, TSignal& signal)
        : ecg_(ecg), signal_(signal), block_(kAveragedLeadCount), channels_(kAveragedLeadCount)
    {
    }

    bool atEnd() const { return appended_ == ecg_.sampleCount; }
    int appended() const { return static_cast<int>(appended_); }

    void appendNext(std::mt19937& random)
    {
        const auto count = std::min<std::int64_t>(size_(random), ecg_.sampleCount - appended_);
        for (int lead = 0; lead < kAveragedLeadCount; ++lead) {
            auto& values = block_[static_cast<std::size_t>(lead)];
            values.resize(static_cast<std::size_t>(count));
            for (std::int64_t i = 0; i < count; ++i)
                values[static_cast<std::size_t>(i)] = ecg_.lead(appended_ + i, kAveragedLeads[lead]);
            channels_[static_cast<std::size_t>(lead)] = values.data();
        }
        signal_.appendChannelData(channels_.data(), static_cast<int>(count));
        appended_ += count;
    }

private:
    const ecgsynth::SyntheticEcg& ecg_;
    TSignal& signal_;
    std::uniform_int_distribution<int> size_{1, 1500};
    std::vector<std::vector<short>> block_;
    std::vector<const short*> channels_;
    std::int64_t appended_ = 0;
};

void expectSameAverages(const TBeatAverager& averager, const Reaveraging& reference, double fullScaleCounts)
{
    ASSERT_EQ(averager.getReferenceLead(), reference.referenceLead);
    ASSERT_EQ(averager.getWindowStarts(), reference.windowStarts);
    ASSERT_EQ(averager.getAveragedBeatCount(), static_cast<int>(reference.windowStarts.size()));
    for (int lead = 0; lead < static_cast<int>(reference.averages.size()); ++lead) {
        const VectorPropio average = averager.getAverage(lead);
        const std::vector<double>& expected = reference.averages[static_cast<std::size_t>(lead)];
        double worst = 0;
        for (int i = 0; i < Reaveraging::kWindow; ++i)
            worst = std::max(worst, std::abs(average.getData()[i] - expected[static_cast<std::size_t>(i)]));
        ASSERT_LE(worst, 1e-9 * fullScaleCounts) << "lead " << lead;
    }
}

// The averager keeps running sums of the windows the signal holds for good
// and reads only the others again; beat by beat, over a long recording whose
// blocks arrive in uneven sizes, it must agree with re-averaging every window
// to 1e-9 of the unit's full scale (12 bits). Over the ring itself (every
// sample it holds is settled) and over a square-fit view of it (the last
// blocks of a view are computed again as its source grows).
TEST(BeatAveragerIncremental, AgreesWithReaveragingBeatByBeat)
{
    constexpr int kBlock = 4096;
    constexpr double kFullScaleCounts = 2048;
    const ecgsynth::SyntheticEcg ecg = longRecording();
    ASSERT_EQ(ecg.sampleRateHz, 1000);

    for (bool throughView : {false, true}) {
        SCOPED_TRACE(throughView ? "square-fit view of the ring" : "ring");
        TBufferedSignal<short> ring(kBlock, 8 * kBlock, kAveragedLeadCount, 1000);
        TSquareFitFilter<short, short> fit(39);
        TGeneratedSignal<short, short> view(&ring, &fit);
        TSignal& averaged = throughView ? static_cast<TSignal&>(view) : ring;
        TBeatAverager averager(&averaged, nullptr, 20.0);
        Reaveraging reference(averaged, 20.0);

        std::mt19937 random(3);
        const std::vector<DueBeat> beats = detectedBeats(ecg, &averaged, random);
        UnevenBlocks blocks(ecg, ring);
        int referenceChanges = 0;
        int refused = 0;
        int agedOut = 0;
        int unsettledNewest = 0;
        for (std::size_t next = 0; next < beats.size();) {
            if (!blocks.atEnd()) blocks.appendNext(random);
            // Beats still due at the end come once the recording has ended.
            for (; next < beats.size() && (beats[next].dueSec * 1000 <= blocks.appended() || blocks.atEnd()); ++next) {
                const TBeat& beat = beats[next].beat;
                const int previousLead = reference.referenceLead;
                const std::size_t previousCount = reference.recentCount();
                const bool admitted = reference.addBeat(beat);
                ASSERT_EQ(averager.addBeat(beat), admitted) << "beat at " << beat.getTime();
                ASSERT_NO_FATAL_FAILURE(expectSameAverages(averager, reference, kFullScaleCounts))
                    << "beat at " << beat.getTime();

                referenceChanges += reference.referenceLead != previousLead;
                refused += !reference.isAdmitted(beat);
                agedOut += reference.recentCount() <= previousCount;
                unsettledNewest +=
                    admitted && reference.windowStarts.back() + Reaveraging::kWindow > averaged.getSettledSampleCount();
            }
        }
        // The recording does what it is meant to.
        EXPECT_GE(referenceChanges, 4);
        EXPECT_GE(refused, 20);
        EXPECT_GE(agedOut, 50);
        EXPECT_GE(unsettledNewest, 40);
    }
}

// A change of reference lead puts every window back in the sums; windows far
// apart (beats 5 s apart that still carry regular RR values) are then read one
// by one rather than in one read of their span.
TEST(BeatAveragerIncremental, WindowsFarApartAgreeWithReaveraging)
{
    Recording recording(2, 1000, 30000);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> counts(-2048, 2047);
    for (auto& lead : recording.values)
        for (double& x : lead)
            x = counts(random);
    recording.append();

    TBeatAverager averager(&recording.signal, nullptr, 20.0);
    Reaveraging reference(recording.signal, 20.0);
    // The fourth beat has no R wave in lead 0: lead 1 becomes the reference.
    for (double t : {4.0, 9.0, 14.0, 19.0, 24.0}) {
        const TBeat beat = t == 19.0 ? beatAt(&recording.signal, t, {1}) : beatAt(&recording.signal, t, {0, 1});
        ASSERT_EQ(averager.addBeat(beat), reference.addBeat(beat)) << "beat at " << t;
        ASSERT_NO_FATAL_FAILURE(expectSameAverages(averager, reference, 2048)) << "beat at " << t;
    }
    EXPECT_EQ(averager.getReferenceLead(), 1);
}

// Re-averaging read the whole 24-s span of the windows on every lead for every
// beat and added all 57 windows. In the steady state at 170 bpm, fed as the
// live chain feeds it (beats 1.8 s after their R wave, driver blocks of 100
// samples), an addBeat reads no more than the window that ages out, the window
// the signal has come to hold and the newest one or two that still reach past
// its end.
TEST(BeatAveragerIncremental, ReadsOnlyTheWindowsThatChange)
{
    constexpr int kLeads = 13;
    constexpr double kRrSec = 60.0 / 170;
    CountingRing signal(kLeads, 1000, 100);  // the live chain's ring
    TBeatAverager averager(&signal, nullptr, 20.0);
    std::vector<int> all(kLeads);
    std::iota(all.begin(), all.end(), 0);
    std::vector<std::vector<short>> block(kLeads, std::vector<short>(100));
    std::vector<const short*> channels;
    for (auto& values : block) {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<short>(i * 37 % 200);
        channels.push_back(values.data());
    }

    for (double t = 2.0; t < 60.0; t += kRrSec) {
        while (signal.getSampleCount() < (t + 1.8) * 1000)
            signal.appendChannelData(channels.data(), 100);
        const long long before = signal.samplesRead;
        averager.addBeat(beatAt(&signal, t, all, kRrSec, kRrSec));
        if (t >= 30.0) {
            ASSERT_EQ(averager.getAveragedBeatCount(), 57);
            ASSERT_LE(signal.samplesRead - before, 4LL * kLeads * averager.getWindowLength()) << "beat at " << t;
        }
    }
}

}  // namespace

}  // namespace beat_averager_test
