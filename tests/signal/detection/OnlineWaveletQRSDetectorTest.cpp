#include "signal/detection/OnlineWaveletQRSDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace online_wavelet_qrs_detector_test {

namespace {

using Detector = TOnlineWaveletQRSDetector<short>;
using State = Detector::TChannelState;
using BeatData = TOnlineQRSDetector::BeatData;

constexpr double kRate = 250;
constexpr int kLength = 3000;

// Scale values a test writes by hand; the same values on scales 2^2, 2^3
// and 2^4 make every modulus maximum confirmed across the scales.
class Scales {
public:
    Scales() : values_(4, std::vector<double>(kLength, 0.0)) {}

    // A triangle of the given peak centred at `at`, 13 samples wide.
    Scales& triangle(int at, double peak, std::initializer_list<int> scales = {1, 2, 3})
    {
        for (int k : scales) {
            for (int d = -6; d <= 6; ++d)
                values_[k][at + d] += peak * (1.0 - std::abs(d) / 7.0);
        }
        return *this;
    }
    // A QRS-like pair: a negative maximum at at - 10 and a positive one at at + 10 (an upright wave).
    Scales& wave(int at, double peak) { return triangle(at - 10, -peak).triangle(at + 10, peak); }
    // A monotonic ramp over every scale: energy without extrema.
    Scales& ramp(double slope)
    {
        for (auto& scale : values_) {
            for (int n = 0; n < kLength; ++n)
                scale[n] += slope * n;
        }
        return *this;
    }

    TWaveletScaleHistory history() const
    {
        TWaveletScaleHistory history(4096);
        for (int k = 0; k < 4; ++k)
            history.append(k, values_[k].data(), kLength);
        return history;
    }

private:
    std::vector<std::vector<double>> values_;
};

int run(State& state, int from, int to, TWaveletScaleHistory& history, std::vector<BeatData>& out)
{
    out.assign(64, BeatData{});
    const int count = Detector::detectLead(state, from, to, history, out);
    out.resize(static_cast<std::size_t>(count));
    return count;
}

TEST(OnlineWaveletQRSDetectorMarker, KeepsTenSecondsEachWayAndShiftsInZeros)
{
    Detector::TMarker markers(10, 0);
    markers.set(-10, 1);
    markers.set(9, -1);
    markers.set(-11, 1);  // outside: ignored
    markers.set(10, 1);
    EXPECT_EQ(markers.get(-10), 1);
    EXPECT_EQ(markers.get(9), -1);
    EXPECT_EQ(markers.get(-11), 0);
    EXPECT_EQ(markers.get(10), 0);

    markers.shift(5);
    EXPECT_EQ(markers.getOffset(), 5);
    EXPECT_EQ(markers.get(-10), 0);  // left the window
    EXPECT_EQ(markers.get(9), -1);
    for (int s = 10; s < 15; ++s)
        EXPECT_EQ(markers.get(s), 0) << s;  // entered the window empty
    markers.set(14, 1);
    EXPECT_EQ(markers.get(14), 1);
    markers.shift(100);
    for (int s = 95; s < 125; ++s)
        EXPECT_EQ(markers.get(s), 0) << s;
}

// Markers put by hand before `from` are paired but not judged again.
class PairingTest : public ::testing::TestWithParam<int> {
protected:
    PairingTest() : state(kRate, 12, 200), history(Scales().history())
    {
        state.lastProcessed = 50;
        state.searchedTo = 2000;  // nothing left to search
    }

    State state;
    TWaveletScaleHistory history;
    std::vector<BeatData> out;
};

TEST_P(PairingTest, OppositeMarkersPairWithinThirtySevenSamples)
{
    const int gap = GetParam();
    state.markers.set(100, -1);
    state.markers.set(100 + gap, 1);
    run(state, 200, 400, history, out);
    EXPECT_EQ(state.rPresent, gap <= 37);
    if (gap <= 37) {
        EXPECT_EQ(state.previousR, 100 + gap / 2);
    }
    EXPECT_EQ(state.markers.get(100), gap <= 37 ? -1 : 0);
}

TEST_P(PairingTest, AnRWithinThirtySevenSamplesOfThePreviousIsRefractory)
{
    const int gap = GetParam();  // from R 105 to the next R
    state.markers.set(100, -1);
    state.markers.set(110, 1);
    state.markers.set(103 + gap, -1);
    state.markers.set(107 + gap, 1);
    const int count = run(state, 200, 400, history, out);
    if (gap <= 37) {
        EXPECT_EQ(count, 0);
        EXPECT_EQ(state.previousR, 105);
        EXPECT_EQ(state.markers.get(103 + gap), 0);
        EXPECT_EQ(state.markers.get(107 + gap), 0);
    } else {
        ASSERT_EQ(count, 1);
        EXPECT_EQ(out[0].fiducial, 105);
        EXPECT_EQ(state.previousR, 105 + gap);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, PairingTest, ::testing::Values(37, 38));

TEST(OnlineWaveletQRSDetector, SearchesALongGapAgainAtLowerThresholds)
{
    // Beats at 105 and 371 (1.064 s, more than 1.4 x 0.75 s): the gap holds a
    // wave that the search back finds and that then becomes a beat of its own.
    State state(kRate, 12, 300);
    state.lastProcessed = 50;
    state.searchedTo = 2000;
    state.markers.set(100, -1);
    state.markers.set(110, 1);
    state.markers.set(366, -1);
    state.markers.set(376, 1);
    TWaveletScaleHistory history = Scales().wave(240, 200).history();
    std::vector<BeatData> out;
    ASSERT_EQ(run(state, 300, 500, history, out), 2);
    EXPECT_EQ(out[0].fiducial, 105);
    EXPECT_EQ(out[1].fiducial, 244);  // where scale 2^2 turns positive
    EXPECT_EQ(state.previousR, 371);
    EXPECT_EQ(state.markers.get(230), -1);
    EXPECT_EQ(state.markers.get(250), 1);
}

TEST(OnlineWaveletQRSDetector, AWaveStraddlingTheEndOfACallIsPairedInTheNext)
{
    // The wave at 700 has its negative maximum before the end of the first
    // call and its positive one after it: searched ahead, it is not judged
    // isolated, and the next call pairs it.
    State state(kRate, 12, 0);
    TWaveletScaleHistory history = Scales().wave(300, 300).wave(500, 300).wave(700, 300).history();
    std::vector<BeatData> out;
    run(state, 0, 700, history, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].fiducial, 304);  // where scale 2^2 turns positive
    EXPECT_EQ(out[0].qrsPolarity, 1);
    EXPECT_EQ(state.previousR, 504);
    EXPECT_EQ(state.markers.get(690), -1);
    EXPECT_EQ(state.markers.get(710), 1);
    run(state, 700, 900, history, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].fiducial, 504);
    EXPECT_EQ(state.previousR, 704);
}

TEST(OnlineWaveletQRSDetector, AFlatChannelKeepsItsPairingState)
{
    State state(kRate, 12, 1100);
    state.rPresent = true;
    state.previousR = 300;
    state.lastProcessed = 200;
    TWaveletScaleHistory history = Scales().history();
    std::vector<BeatData> out;
    EXPECT_EQ(run(state, 1100, 1150, history, out), 0);
    EXPECT_TRUE(state.rPresent);
    EXPECT_EQ(state.lastProcessed, 200);
    EXPECT_EQ(state.markers.getOffset(), 1150);
    // What lies ahead of a flat call is searched by the first call with a signal.
    EXPECT_EQ(state.searchedTo, 1150);
}

TEST(OnlineWaveletQRSDetector, RestartAfterThreeSecondsReportsTheWaitingBeat)
{
    // The last pairing consumed a marker at 310; at 1100 the channel starts
    // afresh and first reports the beat at 300 it was holding back.
    State state(kRate, 12, 1100);
    state.rPresent = true;
    state.previousR = 300;
    state.lastProcessed = 310;
    state.meanRR = 0.8;
    TWaveletScaleHistory history = Scales().ramp(0.1).history();
    std::vector<BeatData> out;
    ASSERT_EQ(run(state, 1100, 1150, history, out), 1);
    EXPECT_EQ(out[0].fiducial, 300);
    EXPECT_FALSE(state.rPresent);
    EXPECT_EQ(state.lastProcessed, 1100);
    EXPECT_EQ(run(state, 1150, 1200, history, out), 0);
}

TEST(OnlineWaveletQRSDetector, ThreeSecondsWithoutPairingIsNotYetARestart)
{
    State state(kRate, 12, 1060);
    state.rPresent = true;
    state.previousR = 300;
    state.lastProcessed = 310;  // exactly 750 samples before
    TWaveletScaleHistory history = Scales().ramp(0.1).history();
    std::vector<BeatData> out;
    EXPECT_EQ(run(state, 1060, 1110, history, out), 0);
    EXPECT_TRUE(state.rPresent);
}

class DelineationTest : public ::testing::Test {
protected:
    BeatData delineate(const Scales& scales, int b, int c)
    {
        const TWaveletScaleHistory history = scales.history();
        BeatData record;
        Detector::delineateBeat(state, history, {10, 10, 10, 10}, b, c, 0.8, record);
        return record;
    }

    State state{kRate, 12, 0};
};

TEST_F(DelineationTest, AnUprightQrsGetsItsRAtTheZeroCrossing)
{
    const BeatData record = delineate(Scales().wave(500, 300), 500, 700);
    EXPECT_EQ(record.fiducial, 500);
    EXPECT_EQ(record.qrsPolarity, 1);
    // Scale 2^2 turns positive at 504; 503 (a zero) is nearer the crossing.
    EXPECT_EQ(record.R, 503);
    EXPECT_FALSE(BeatData::isPresent(record.Q));
    EXPECT_FALSE(BeatData::isPresent(record.S));
    EXPECT_TRUE(BeatData::isPresent(record.baseline));
}

TEST_F(DelineationTest, OnlyANegativeMaximumLeavesTheQrsUndelineated)
{
    const BeatData record = delineate(Scales().triangle(500, -300), 500, 700);
    EXPECT_EQ(record.fiducial, 500);
    EXPECT_EQ(record.qrsPolarity, 0);
    EXPECT_FALSE(BeatData::isPresent(record.Q));
    EXPECT_FALSE(BeatData::isPresent(record.R));
    EXPECT_FALSE(BeatData::isPresent(record.S));
    EXPECT_FALSE(BeatData::isPresent(record.baseline));
}

TEST_F(DelineationTest, AQsComplexHasQAndSAtTheSameSample)
{
    // Falling then rising: a negative main wave with nothing before or after it.
    const BeatData record = delineate(Scales().triangle(490, 300).triangle(510, -300), 500, 700);
    EXPECT_EQ(record.qrsPolarity, -1);
    ASSERT_TRUE(BeatData::isPresent(record.Q));
    EXPECT_EQ(record.Q, record.S);
    EXPECT_FALSE(BeatData::isPresent(record.R));
    EXPECT_FALSE(BeatData::isPresent(record.baseline));
}

TEST_F(DelineationTest, TheTWindowEndsATenthOfASecondBeforeTheNextR)
{
    // Next R 100 samples on: the T window ends at c - 26 = 574.
    const BeatData late = delineate(Scales().wave(500, 300).triangle(578, -100, {3}).triangle(590, 100, {3}), 500, 600);
    EXPECT_EQ(late.tPolarity, 0);
    EXPECT_FALSE(BeatData::isPresent(late.T));
    const BeatData inside =
        delineate(Scales().wave(500, 300).triangle(545, -100, {3}).triangle(565, 100, {3}), 500, 600);
    EXPECT_EQ(inside.tPolarity, 1);
    ASSERT_TRUE(BeatData::isPresent(inside.T));
    EXPECT_GT(inside.T, 545);
    EXPECT_LT(inside.T, 565);
}

}  // namespace

}  // namespace online_wavelet_qrs_detector_test
