#include "session/BeatRefinement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"

namespace beat_refinement_test {

namespace {

using BeatRefinement::findLocalPeak;
using BeatRefinement::kKernelAdvance;
using BeatRefinement::refineBeat;
using BeatRefinement::smoothingKernel;

struct PeakCase {
    const char* name;
    std::vector<double> values;
    int center;
    bool minimaToo;
    int expected;
};

// Zeros with the given values set.
std::vector<double> zerosWith(int length, std::vector<std::pair<int, double>> set)
{
    std::vector<double> v(static_cast<std::size_t>(length));
    for (auto [i, x] : set)
        v[static_cast<std::size_t>(i)] = x;
    return v;
}

std::vector<double> ramp(int length)
{
    std::vector<double> v(static_cast<std::size_t>(length));
    std::iota(v.begin(), v.end(), 0.0);
    return v;
}

class FindLocalPeakTest : public ::testing::TestWithParam<PeakCase> {};

TEST_P(FindLocalPeakTest, FindsTheFirstExtremeWithinSixSamples)
{
    const PeakCase& c = GetParam();
    const VectorPropio v(c.values.data(), static_cast<int>(c.values.size()));
    EXPECT_EQ(findLocalPeak(v, c.center, c.minimaToo), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindLocalPeakTest,
    ::testing::Values(
        // A maximum at center - 3 and a minimum at center - 5: the earlier wins when minima count.
        PeakCase{"minimumFirst", zerosWith(30, {{10, -1}, {12, 1}}), 15, true, 10},
        PeakCase{"maximumOnly", zerosWith(30, {{10, -1}, {12, 1}}), 15, false, 12},
        PeakCase{"minimumIgnored", zerosWith(30, {{13, -1}}), 15, false, 15},
        PeakCase{"reachAfter", zerosWith(30, {{21, 1}}), 15, false, 21},
        PeakCase{"reachBefore", zerosWith(30, {{9, 1}}), 15, false, 9},
        PeakCase{"beyondReach", zerosWith(30, {{22, 1}, {8, -1}}), 15, true, 15},
        PeakCase{"plateau", zerosWith(30, {{14, 1}, {15, 1}}), 15, false, 15},
        PeakCase{"monotonic", ramp(30), 15, true, 15},
        // Near either end only the interior counts: the neighbours of 0 and of the last element do not exist.
        PeakCase{"nearStart", zerosWith(30, {{0, 5}, {2, 1}}), 1, false, 2},
        PeakCase{"nearEnd", zerosWith(30, {{29, 5}, {27, -1}}), 28, true, 27},
        PeakCase{"outsideVector", ramp(10), -20, true, -20}, PeakCase{"empty", {}, 3, true, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeatRefinementTest, KernelIsSymmetricAndRisesToItsMiddle)
{
    const VectorPropio kernel = BeatRefinement::smoothingKernel();
    ASSERT_EQ(kernel.getCount(), 32);
    double sum = 0;
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(*kernel.at(k), *kernel.at(31 - k)) << k;
        if (k > 0 && k < 16) {
            EXPECT_GT(*kernel.at(k), *kernel.at(k - 1)) << k;
        }
        sum += *kernel.at(k);
    }
    // A gain of about 1.02, which moves no extreme.
    EXPECT_NEAR(sum, 1.0192124, 1e-9);
    EXPECT_DOUBLE_EQ(*kernel.at(0), 0.0044187);
    EXPECT_DOUBLE_EQ(*kernel.at(15), 0.0615189);
}

// A 1000 Hz signal of two channels, zero but for smooth waves.
class RefineBeatTest : public ::testing::Test {
protected:
    struct Wave {
        int channel;
        double centre;  // sample position
        double amplitude;
        double width;  // samples
    };

    RefineBeatTest()
    {
        std::vector<std::vector<short>> leads(2, std::vector<short>(3000));
        for (const Wave& w : kWaves)
            for (int n = 0; n < 3000; ++n) {
                const double x = (n - w.centre) / w.width;
                leads[static_cast<std::size_t>(w.channel)][static_cast<std::size_t>(n)] +=
                    static_cast<short>(std::lround(w.amplitude * std::exp(-x * x / 2)));
            }
        const short* perChannel[] = {leads[0].data(), leads[1].data()};
        raw.appendChannelData(perChannel, 3000);
        beat.setTime(1.0);
        beat.setDuration(0.6);
    }

    // Waves centred between samples: the smoothing stands half a sample late, so
    // the smoothed extreme of a wave centred at n + 0.5 is sample n + 1.
    static constexpr Wave kWaves[] = {
        {0, 1194.5, -500, 4},  // Q
        {0, 1234.5, 2000, 6},  // R
        {0, 1284.5, -600, 4},  // S
        {1, 1300.5, 1500, 6},  // R of the other lead
    };

    TBufferedSignal<short> raw{1000, 3000, 2, 1000};
    TBeat beat{7, &raw};
};

TEST_F(RefineBeatTest, MovesEachWaveOntoTheSmoothedExtremeOfItsLead)
{
    beat.setLeadValue(0, TBeat::fiducialColumn, 1.232);
    beat.setLeadValue(0, TBeat::qWaveColumn, 1.191);
    beat.setLeadValue(0, TBeat::rWaveColumn, 1.230);
    beat.setLeadValue(0, TBeat::sWaveColumn, 1.288);
    beat.setLeadValue(0, TBeat::tWaveColumn, 1.5);  // flat: nothing to move to
    beat.setLeadValue(1, TBeat::rWaveColumn, 1.297);
    beat.setLeadValue(1, TBeat::sWaveColumn, 1.296);  // no minimum in reach: S takes the maximum

    refineBeat(beat, raw);

    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, TBeat::qWaveColumn), 1.195);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, TBeat::rWaveColumn), 1.235);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, TBeat::sWaveColumn), 1.285);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, TBeat::tWaveColumn), 1.5);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(1, TBeat::rWaveColumn), 1.301);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(1, TBeat::sWaveColumn), 1.301);
    // The fiducial time stays, and absent waves stay absent.
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, TBeat::fiducialColumn), 1.232);
    EXPECT_FALSE(beat.hasLeadValue(0, TBeat::pWaveColumn));
    EXPECT_FALSE(beat.hasLeadValue(1, TBeat::qWaveColumn));
    EXPECT_DOUBLE_EQ(beat.getTime(), 1.0);
}

// Only the smoothed samples around each wave are formed: they must be those of the whole smoothing, at the beat's
// edges and in the zeros past the convolution's end too.
TEST_F(RefineBeatTest, MovesEveryWaveAsTheWholeSmoothingWould)
{
    constexpr int kFirst = 1000;
    constexpr int kLength = 250;  // the R wave of lead 0 near the end: the zeros come within reach
    beat.setDuration(0.25);
    const VectorPropio kernel = smoothingKernel();
    for (int lead : {0, 1}) {
        VectorPropio samples(kLength);
        raw.getSamples(lead, kFirst, kLength, samples.getData());
        const VectorPropio whole = VectorPropio::shift(VectorPropio::convolve(samples, kernel), -kKernelAdvance);
        for (int position = kFirst - 10; position < kFirst + kLength + 40; ++position) {
            TBeat probe = beat;
            const double time = raw.sampleToTime(position);
            probe.setLeadValue(lead, TBeat::sWaveColumn, time);
            refineBeat(probe, raw);
            const int center = raw.timeToSample(time) - kFirst;
            EXPECT_DOUBLE_EQ(probe.getLeadValue(lead, TBeat::sWaveColumn),
                             raw.sampleToTime(findLocalPeak(whole, center, true) + kFirst))
                << lead << " " << position;
        }
    }
}

TEST_F(RefineBeatTest, LooksOnlyWithinTheBeat)
{
    // The R wave of lead 0 lies past the end of a beat that stops at 1.2 s, so
    // nothing is found there; a beat without duration is left as it is.
    beat.setDuration(0.2);
    beat.setLeadValue(0, TBeat::rWaveColumn, 1.232);
    refineBeat(beat, raw);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, TBeat::rWaveColumn), 1.232);

    beat.setDuration(0);
    beat.setLeadValue(1, TBeat::rWaveColumn, 1.297);
    refineBeat(beat, raw);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(1, TBeat::rWaveColumn), 1.297);
}

}  // namespace

}  // namespace beat_refinement_test
