#include "signal/detection/OnlineQRSDetector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/detection/OnlineQRSDetectorObserver.h"
#include "signal/files/RawFileBeatList.h"
#include "support/TraceInTempFolder.h"

namespace online_qrs_detector_test {

namespace {

using BeatData = TOnlineQRSDetector::BeatData;

constexpr int kRate = 250;
constexpr int kChannels = 13;
constexpr int kStep = 50;  // samples per process step (0.2 s)

// A detector whose channels report what the test scripted: each detection
// comes out of the step whose range holds its report sample.
class ScriptedDetector final : public TOnlineQRSDetector {
public:
    struct Detection {
        int channel;
        BeatData data;
        int reportAt;
    };

    void start(TSignal* signal, double startTime, double endTime) override
    {
        TOnlineQRSDetector::start(signal, startTime, endTime);
        setDelay(0);
    }

    std::vector<Detection> script;

protected:
    int detectChannel(int channel, int from, int to, std::span<BeatData> out) override
    {
        int n = 0;
        for (const Detection& d : script) {
            if (d.channel == channel && d.reportAt >= from && d.reportAt < to) out[n++] = d.data;
        }
        return n;
    }
};

// A live list that refuses the writes of the beats offered to it from the
// first refused one (counted from 0) up to before the end, as a beat file
// refuses a write that fails.
class RefusingBeatList final : public TBeatList {
public:
    RefusingBeatList(TSignal* signal, int firstRefused, int endRefused)
        : stored_(signal, 10000), firstRefused_(firstRefused), endRefused_(endRefused)
    {
    }

    TSignal* getSignal() const override { return stored_.getSignal(); }
    int getCount() const override { return stored_.getCount(); }
    bool getBeat(int index, TBeat& out) const override { return stored_.getBeat(index, out); }
    int addBeat(const TBeat& beat) override
    {
        const int offer = offers_++;
        return offer >= firstRefused_ && offer < endRefused_ ? -1 : stored_.addBeat(beat);
    }
    void updateBeat(const TBeat&) override {}
    void discardBeat(int) override {}
    void restoreBeat(int) override {}

private:
    TBufferedBeatList stored_;
    int firstRefused_;
    int endRefused_;
    int offers_ = 0;
};

class Recorder final : public IOnlineQRSDetectorObserver {
public:
    void beatDetected(TOnlineQRSDetector*, const TBeat& beat) override { beats.push_back(beat); }
    std::vector<TBeat> beats;
};

// 13 leads of a 1 Hz sine of 400 counts (12-bit signal): every lead is good.
class OnlineQRSDetectorTest : public ::testing::Test {
protected:
    OnlineQRSDetectorTest() : signal_(4096, 81920, kChannels, kRate), list_(&signal_, 10000)
    {
        signal_.setBits(12);
        signal_.setRange(-5.34, 5.34);
        detector_.setBeatList(&list_);
        detector_.addObserver(&recorder_);
    }

    static short sine(int n) { return static_cast<short>(400 * std::sin(2 * std::numbers::pi * n / kRate)); }

    // Overrides the samples of a channel from a sample on.
    void setLead(int channel, short (*value)(int)) { leadValues_[channel] = value; }

    static BeatData detection(int fiducial, short qrsPolarity = 1)
    {
        BeatData d;
        d.fiducial = fiducial;
        d.R = fiducial;
        d.qrsPolarity = qrsPolarity;
        return d;
    }

    // One detection per listed channel, reported at reportAt (by default when
    // the next beat of a 0.8 s rhythm is found).
    void detect(std::initializer_list<int> channels, int fiducial, int reportAt = -1, short polarity = 1)
    {
        for (int c : channels)
            detector_.script.push_back({c, detection(fiducial, polarity), reportAt < 0 ? fiducial + 200 : reportAt});
    }
    void detectAll(int fiducial, int reportAt = -1, short polarity = 1)
    {
        for (int c = 0; c < kChannels; ++c)
            detect({c}, fiducial, reportAt, polarity);
    }

    // Appends the signal in 0.2 s steps up to `samples`, processing after each.
    void runTo(int samples)
    {
        if (!started_) {
            detector_.start(&signal_, 0, 0);
            started_ = true;
        }
        while (signal_.getSampleCount() < samples) {
            const int first = signal_.getSampleCount();
            std::vector<std::vector<short>> block(kChannels, std::vector<short>(kStep));
            std::vector<const short*> rows;
            for (int c = 0; c < kChannels; ++c) {
                for (int k = 0; k < kStep; ++k)
                    block[c][k] = leadValues_[c] != nullptr ? leadValues_[c](first + k) : sine(first + k);
                rows.push_back(block[c].data());
            }
            signal_.appendChannelData(rows.data(), kStep);
            detector_.process();
            ++steps_;
        }
    }

    std::vector<double> fiducialTimes() const
    {
        std::vector<double> times;
        for (const TBeat& beat : recorder_.beats)
            times.push_back(beat.getLeadValue(0, 0));
        return times;
    }

    TBufferedSignal<short> signal_;
    TBufferedBeatList list_;
    ScriptedDetector detector_;
    Recorder recorder_;
    std::array<short (*)(int), kChannels> leadValues_{};
    bool started_ = false;
    int steps_ = 0;
};

TEST(OnlineQRSDetectorAverager, MeanOfEarlierPositiveValuesOverARing)
{
    TOnlineQRSDetector::TAverager averager(3);
    EXPECT_EQ(averager.add(0.8), 0.0);  // nothing stored before
    EXPECT_EQ(averager.add(-1.0), 0.8);
    EXPECT_EQ(averager.add(1.0), 0.8);  // -1 is not positive
    EXPECT_EQ(averager.countPositive(), 2);
    EXPECT_DOUBLE_EQ(averager.add(0.6), 0.9);  // 0.8 and 1.0; 0.6 replaces 0.8
    EXPECT_DOUBLE_EQ(averager.add(2.0), 0.8);  // -1 replaced: 1.0 and 0.6
    EXPECT_DOUBLE_EQ(averager.getLastMean(), 0.8);
    EXPECT_EQ(averager.countPositive(), 3);
    averager.reset();
    EXPECT_EQ(averager.countPositive(), 0);
    EXPECT_EQ(averager.getLastMean(), 0.0);
    EXPECT_EQ(averager.add(0.5), 0.0);
}

TEST(OnlineQRSDetectorKernel, SmoothsToFiveHertzAndStopsFromEighteen)
{
    const VectorPropio kernel = TOnlineQRSDetector::smoothingKernel();
    ASSERT_EQ(kernel.getCount(), 48);
    auto gain = [&](double hz) {
        std::complex<double> sum;
        for (int k = 0; k < kernel.getCount(); ++k)
            sum += *kernel.at(k) * std::polar(1.0, -2 * std::numbers::pi * hz * k / kRate);
        return std::abs(sum);
    };
    EXPECT_NEAR(gain(0), 1.008, 0.001);
    for (double hz = 0; hz <= 5; hz += 0.5) {
        EXPECT_GE(gain(hz), 0.999) << hz;
        EXPECT_LE(gain(hz), 1.031) << hz;
    }
    EXPECT_NEAR(gain(10), 0.47, 0.01);
    EXPECT_NEAR(gain(15), 0.03, 0.01);
    for (double hz = 18; hz <= 125; hz += 0.25)
        EXPECT_LE(gain(hz), 0.01) << hz;
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ(*kernel.at(k), *kernel.at(47 - k));
}

TEST_F(OnlineQRSDetectorTest, FirstBeatHasIdZeroAndNoRate)
{
    detectAll(500);
    detectAll(700);
    runTo(1000);
    ASSERT_EQ(recorder_.beats.size(), 1u);
    const TBeat& beat = recorder_.beats[0];
    EXPECT_EQ(beat.getId(), 0);
    EXPECT_EQ(beat.getBeatValue(0), 0.0);
    EXPECT_EQ(beat.getBeatValue(1), 0.0);
    EXPECT_EQ(beat.getBeatValue(2), 0.0);
    EXPECT_TRUE(beat.isValid());
    EXPECT_EQ(list_.getCount(), 1);
    for (int c = 0; c < kChannels; ++c) {
        EXPECT_DOUBLE_EQ(beat.getLeadValue(c, 0), 2.0);
        EXPECT_EQ(beat.getLeadValue(c, 9), 1.0);
        EXPECT_EQ(beat.getLeadValue(c, 6), 1.0);
    }
}

class OnlineQRSDetectorGroupTest : public OnlineQRSDetectorTest, public ::testing::WithParamInterface<int> {};

TEST_P(OnlineQRSDetectorGroupTest, GroupsDetectionsWithinSeventyFiveMilliseconds)
{
    // 18 samples apart: one group; 19 apart: channel 1 forms a group of its
    // own, which the refractory period then drops.
    const int gap = GetParam();
    detect({0}, 500);
    detect({1}, 500 + gap);
    for (int c = 2; c < kChannels; ++c)
        detect({c}, 500);
    detectAll(700);
    runTo(1000);
    ASSERT_EQ(recorder_.beats.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder_.beats[0].getLeadValue(1, 0), 2.0);
    EXPECT_EQ(recorder_.beats[0].getLeadValue(1, 9), gap <= 18 ? 1.0 : 0.0);
    EXPECT_EQ(recorder_.beats[0].getLeadValue(1, 6), gap <= 18 ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Gaps, OnlineQRSDetectorGroupTest, ::testing::Values(18, 19));

TEST_F(OnlineQRSDetectorTest, BeatTakesTheUpperMedianOfItsGroup)
{
    detect({0}, 100 + 400);
    detect({1}, 102 + 400);
    detect({2}, 104 + 400);
    detect({3}, 110 + 400);
    for (int c = 4; c < kChannels; ++c)
        detect({c}, 104 + 400);
    detectAll(800);
    runTo(1100);
    ASSERT_EQ(recorder_.beats.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder_.beats[0].getLeadValue(5, 0), 504.0 / kRate);
}

TEST_F(OnlineQRSDetectorTest, WaitsTwoStepsForMoreThanHalfTheChannels)
{
    // Six of 13 channels: two merge passes are deferred, the third groups.
    // Six of 13 channels (the heavy precordial ones, so the beat passes).
    detect({6, 7, 8, 9, 10, 11}, 500, 520);
    detect({6}, 700, 520);
    runTo(550);
    EXPECT_TRUE(recorder_.beats.empty());
    runTo(600);
    EXPECT_TRUE(recorder_.beats.empty());
    runTo(650);
    ASSERT_EQ(recorder_.beats.size(), 1u);

    // Seven channels group at once.
    detect({5, 6, 7, 8, 9, 10, 11}, 1500, 1520);
    detect({6}, 1700, 1520);
    runTo(1550);
    EXPECT_EQ(recorder_.beats.size(), 2u);
}

TEST_F(OnlineQRSDetectorTest, DropsCandidatesWithinTwoTenthsOfASecond)
{
    // 0.2 s after the last beat is dropped; one sample later passes.
    detectAll(500, 560);
    detectAll(550, 560);
    detectAll(1000, 1060);
    detectAll(1051, 1060);
    detectAll(1300, 1360);
    runTo(1400);
    EXPECT_EQ(fiducialTimes(), (std::vector<double>{500.0 / kRate, 1000.0 / kRate, 1051.0 / kRate}));
}

TEST_F(OnlineQRSDetectorTest, DropsBeatsBeforeTheStartAndAfterTheEnd)
{
    detectAll(200);
    for (int n = 400; n <= 2000; n += 200)
        detectAll(n);
    detector_.start(&signal_, 1.0, 6.0);
    started_ = true;
    runTo(2500);
    std::vector<double> expected;
    for (int n = 400; n <= 1400; n += 200)
        expected.push_back(n / double(kRate));
    EXPECT_EQ(fiducialTimes(), expected);
}

TEST_F(OnlineQRSDetectorTest, MeanRateFromEarlierIntervalsAfterFiveSeconds)
{
    for (int n = 250; n <= 5250; n += 200)
        detectAll(n);
    runTo(5500);
    ASSERT_GE(recorder_.beats.size(), 20u);
    for (std::size_t i = 1; i < recorder_.beats.size(); ++i) {
        const TBeat& beat = recorder_.beats[i];
        EXPECT_NEAR(beat.getBeatValue(0), 0.8, 1e-12) << i;
        // The first interval goes in with nothing before it.
        EXPECT_NEAR(beat.getBeatValue(1), i == 1 ? 0.0 : 0.8, 1e-12) << i;
        // A detection arrives 0.8 s late and groups when the next one arrives:
        // the beat at 3.4 s is finished in the step from 5.0 s, the next after 5 s.
        const bool rateKnown = beat.getLeadValue(0, 0) + 1.6 > 5.0 && i >= 4;
        EXPECT_NEAR(beat.getBeatValue(2), rateKnown ? 75.0 : 0.0, 1e-9) << i;
    }
}

TEST_F(OnlineQRSDetectorTest, HeldEarlyBeatIsKeptWhenItSplitsALongInterval)
{
    // A regular rhythm, then an early beat seen by the last three
    // precordial leads only (r = 30/51) at 0.6 of the interval, then the
    // next beat after a compensatory pause: the early beat was real.
    for (int n = 250; n <= 2250; n += 200)
        detectAll(n);
    const int early = 2250 + 120;
    for (int c = 0; c < kChannels; ++c)
        detect({c}, early, -1, c >= 9 && c <= 11 ? 1 : 0);
    detectAll(2250 + 400);
    detectAll(2250 + 600);
    runTo(3200);
    const auto times = fiducialTimes();
    ASSERT_GE(times.size(), 3u);
    const auto at = std::find(times.begin(), times.end(), early / double(kRate));
    ASSERT_NE(at, times.end());
    const TBeat& held = recorder_.beats[static_cast<std::size_t>(at - times.begin())];
    EXPECT_TRUE(held.isValid());
    EXPECT_EQ(held.getClassId(), 0);
    const TBeat& next = recorder_.beats[static_cast<std::size_t>(at - times.begin()) + 1];
    EXPECT_DOUBLE_EQ(next.getLeadValue(0, 0), (2250 + 400) / double(kRate));
    EXPECT_NEAR(next.getBeatValue(0), 0.28 * 4, 1e-9);  // 1.6 s from the beat before the held one, minus 0.48
    EXPECT_EQ(held.getId() + 1, next.getId());
}

TEST_F(OnlineQRSDetectorTest, HeldEarlyBeatIsDiscardedWhenTheRhythmGoesOn)
{
    for (int n = 250; n <= 2250; n += 200)
        detectAll(n);
    const int early = 2250 + 120;
    for (int c = 0; c < kChannels; ++c)
        detect({c}, early, -1, c >= 9 && c <= 11 ? 1 : 0);
    detectAll(2250 + 200 + 60);  // only 0.32 s after the early beat: interval ratio 1.3
    detectAll(2250 + 460);
    runTo(3200);
    const auto times = fiducialTimes();
    const auto at = std::find(times.begin(), times.end(), early / double(kRate));
    ASSERT_NE(at, times.end());
    const TBeat& held = recorder_.beats[static_cast<std::size_t>(at - times.begin())];
    EXPECT_FALSE(held.isValid());
    EXPECT_EQ(held.getClassId(), -1);
    // The beat after it measures its interval from the last accepted beat.
    const TBeat& next = recorder_.beats[static_cast<std::size_t>(at - times.begin()) + 1];
    EXPECT_NEAR(next.getBeatValue(0), 1.04, 1e-9);
    EXPECT_TRUE(next.isValid());
}

TEST_F(OnlineQRSDetectorTest, EarlyBeatSeenByFewLeadsIsDropped)
{
    // r = 20/51 (below 0.4): dropped below 0.6 of the mean interval.
    for (int n = 250; n <= 2250; n += 200)
        detectAll(n);
    const int early = 2250 + 110;  // 0.55 of the interval
    for (int c = 0; c < kChannels; ++c)
        detect({c}, early, -1, c == 9 || c == 10 ? 1 : 0);
    detectAll(2450);
    detectAll(2650);
    runTo(3000);
    const auto times = fiducialTimes();
    EXPECT_EQ(std::count(times.begin(), times.end(), early / double(kRate)), 0);
    EXPECT_EQ(std::count(times.begin(), times.end(), 2450 / double(kRate)), 1);
    for (const TBeat& beat : recorder_.beats)
        EXPECT_TRUE(beat.isValid());
}

TEST_F(OnlineQRSDetectorTest, WeakBeatsAreNotReported)
{
    // With 13 leads a beat needs 30 % of the weighted good leads.
    for (int n = 250; n <= 1450; n += 200) {
        for (int c = 0; c < kChannels; ++c)
            detect({c}, n, -1, c < 7 ? 1 : 0);  // weight 11 of 51
    }
    runTo(2000);
    EXPECT_TRUE(recorder_.beats.empty());
}

TEST_F(OnlineQRSDetectorTest, FlatAndClippedLeadsLoseTheirWaves)
{
    setLead(3, [](int) -> short { return 20; });
    setLead(4, [](int n) -> short { return (n / 10) % 2 ? 2047 : -2048; });
    detectAll(1000);
    detectAll(1200);
    runTo(1500);
    ASSERT_EQ(recorder_.beats.size(), 1u);
    const TBeat& beat = recorder_.beats[0];
    for (int c : {3, 4}) {
        EXPECT_DOUBLE_EQ(beat.getLeadValue(c, 0), 4.0) << c;
        EXPECT_EQ(beat.getLeadValue(c, 9), 1.0) << c;
        EXPECT_EQ(beat.getLeadValue(c, 6), 0.0) << c;
        EXPECT_FALSE(beat.hasLeadValue(c, 3)) << c;
    }
    EXPECT_TRUE(beat.hasLeadValue(2, 3));
}

TEST_F(OnlineQRSDetectorTest, MeasuresTheWavesOfEachLead)
{
    BeatData d = detection(1010);
    d.P = 960;
    d.Q = 1000;
    d.S = 1020;
    d.T = 1090;
    d.baseline = 990;
    d.pPolarity = 1;
    d.tPolarity = -1;
    detector_.script.push_back({0, d, 1200});
    for (int c = 1; c < kChannels; ++c)
        detect({c}, 1010, 1200);
    detectAll(1210);
    runTo(1500);
    ASSERT_EQ(recorder_.beats.size(), 1u);
    const TBeat& beat = recorder_.beats[0];
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, 0), 4.04);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, 1), 3.84);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, 5), 4.36);
    EXPECT_EQ(beat.getLeadValue(0, 7), 1.0);
    EXPECT_EQ(beat.getLeadValue(0, 8), -1.0);
    EXPECT_NEAR(beat.getLeadValue(0, 13), 0.11, 1e-12);  // (S + 0.02) - (Q - 0.01)
    EXPECT_EQ(beat.getLeadValue(0, 14), std::abs(sine(1010) - sine(990)));
    EXPECT_NEAR(beat.getLeadValue(0, 15), 0.14, 1e-12);  // (Q - 0.01) - (P + 0.01)
    EXPECT_NEAR(beat.getLeadValue(0, 16), 0.47, 1e-12);  // (T + 0.1) - (Q - 0.01)
    // Without a baseline the amplitude is the R sample itself; without Q and S no width.
    EXPECT_EQ(beat.getLeadValue(1, 14), std::abs(sine(1010)));
    EXPECT_FALSE(beat.hasLeadValue(1, 13));
    // The beat spans from 50 ms before the mean P to 100 ms after the mean T.
    EXPECT_NEAR(beat.getTime(), 3.79, 1e-12);
    EXPECT_NEAR(beat.getDuration(), 0.67, 1e-12);
}

TEST_F(OnlineQRSDetectorTest, ObserversAreToldInOrderAndRemovedEveryTime)
{
    Recorder other;
    detector_.addObserver(&other);
    detector_.addObserver(&other);
    detectAll(500);
    detectAll(700);
    detectAll(900);
    runTo(1000);
    EXPECT_EQ(recorder_.beats.size(), 1u);
    EXPECT_EQ(other.beats.size(), 2u);
    detector_.removeObserver(&other);
    runTo(1200);
    EXPECT_EQ(recorder_.beats.size(), 2u);
    EXPECT_EQ(other.beats.size(), 2u);
}

// Leaves the detector at its first beat, as a classifier stopped from inside
// a notification does.
class LeavingRecorder final : public IOnlineQRSDetectorObserver {
public:
    explicit LeavingRecorder(TOnlineQRSDetector& detector) : detector_(detector) {}
    void beatDetected(TOnlineQRSDetector*, const TBeat&) override
    {
        ++beats;
        detector_.removeObserver(this);
    }
    int beats = 0;

private:
    TOnlineQRSDetector& detector_;
};

TEST_F(OnlineQRSDetectorTest, AnObserverLeavingWhileItIsToldSkipsNoOther)
{
    LeavingRecorder leaving(detector_);
    Recorder after;
    detector_.addObserver(&leaving);
    detector_.addObserver(&after);
    detectAll(500);
    detectAll(700);
    detectAll(900);
    runTo(1200);
    ASSERT_EQ(recorder_.beats.size(), 2u);
    EXPECT_EQ(leaving.beats, 1);
    EXPECT_EQ(after.beats.size(), 2u);
}

TEST_F(OnlineQRSDetectorTest, StopIsSafeAnyTimeAndStartBeginsAfresh)
{
    detector_.stop();  // before start
    detector_.process();
    EXPECT_EQ(detector_.getCurrentTime(), 0.0);
    detectAll(500);
    detectAll(700);
    runTo(800);  // 500 queued, not finished
    detector_.stop();
    detector_.stop();
    detector_.process();  // stopped: nothing happens
    EXPECT_TRUE(recorder_.beats.empty());
    detector_.start(&signal_, 0, 0);
    runTo(1000);
    ASSERT_EQ(recorder_.beats.size(), 1u);
    EXPECT_EQ(recorder_.beats[0].getId(), 0);
    // Destroyed while started with queued records: the sanitizers see nothing leak.
    ScriptedDetector started;
    started.script.push_back({0, detection(100), 0});
    started.start(&signal_, 0, 0);
    started.process();
}

// Every beat announced is the beat stored at its id, and ids run on from 0
// without a gap: a beat the list refused is neither announced nor numbered.
struct RefusedWrites {
    const char* name;
    int firstRefused;
    int endRefused;
};

void PrintTo(const RefusedWrites& c, std::ostream* out)
{
    *out << c.name;
}

class OnlineQRSDetectorRefusedTest : public OnlineQRSDetectorTest,
                                     public ::testing::WithParamInterface<RefusedWrites> {};

// How many beats the detector has traced as refused so far.
std::size_t tracedRefusals()
{
    const std::string text = TraceInTempFolder::tracedText();
    const std::string line = "not stored in the beat list";
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

TEST_P(OnlineQRSDetectorRefusedTest, AnnouncesOnlyTheBeatsTheListTook)
{
    const RefusedWrites& c = GetParam();
    const std::size_t refusalsBefore = tracedRefusals();
    RefusingBeatList refusing(&signal_, c.firstRefused, c.endRefused);
    detector_.setBeatList(&refusing);
    constexpr int kOffered = 10;
    for (int n = 250; n <= 250 + 200 * kOffered; n += 200)
        detectAll(n);
    runTo(2800);

    const int refused = std::max(0, std::min(c.endRefused, kOffered) - c.firstRefused);
    ASSERT_EQ(refusing.getCount(), kOffered - refused);
    ASSERT_EQ(recorder_.beats.size(), static_cast<std::size_t>(refusing.getCount()));
    for (std::size_t i = 0; i < recorder_.beats.size(); ++i) {
        const TBeat& announced = recorder_.beats[i];
        EXPECT_EQ(announced.getId(), static_cast<int>(i));
        TBeat stored;
        ASSERT_TRUE(refusing.getBeat(announced.getId(), stored)) << i;
        // The record keeps whole milliseconds; the beats are 0.8 s apart.
        EXPECT_NEAR(stored.getLeadValue(0, TBeat::fiducialColumn), announced.getLeadValue(0, TBeat::fiducialColumn),
                    0.002)
            << i;
    }
    EXPECT_EQ(tracedRefusals() - refusalsBefore, static_cast<std::size_t>(refused));
}

INSTANTIATE_TEST_SUITE_P(Cases, OnlineQRSDetectorRefusedTest,
                         ::testing::Values(RefusedWrites{"fromTheFourthBeatOn", 3, 1 << 30},
                                           RefusedWrites{"theFourthBeatOnly", 3, 4},
                                           RefusedWrites{"theFirstTwoBeats", 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineQRSDetectorTest, AFileThatTakesNoBeatGetsNoneAnnounced)
{
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TRawFileBeatList full(&signal_, "/dev/full", 1);
    detector_.setBeatList(&full);
    for (int n = 250; n <= 1450; n += 200)
        detectAll(n);
    runTo(2000);
    EXPECT_EQ(full.getCount(), 0);
    EXPECT_TRUE(recorder_.beats.empty());
}

}  // namespace

}  // namespace online_qrs_detector_test
