/*
 * Checks the ST measurement on synthetic recordings whose waves lie at known times. Samples go
 * into a buffered signal, regular beats go through the averager, and the averaged segment is
 * reduced to 250 Hz, where the waves are delineated. The main test repeats the arithmetic on the
 * same reduced segment, taking the wave positions the delineator still holds after measure has
 * run.
 */
#include "signal/beats/AutomaticSt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatDelineator.h"
#include "signal/core/BufferedSignal.h"

namespace automatic_st_test {

namespace {

constexpr double kRrSec = 1.0;
constexpr int kBeats = 12;

double bump(double t, double centre, double sigma)
{
    return std::exp(-0.5 * std::pow((t - centre) / sigma, 2));
}

// One lead at rateHz with a beat every second: a P wave, an R wave at each
// whole second from 2 s and an ST segment depressed by stDepression counts.
class Recording {
public:
    Recording(int rateHz, double stDepression) : signal(rateHz, rateHz * 16, 1, rateHz)
    {
        std::vector<double> samples(static_cast<std::size_t>(rateHz * 16));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / rateHz;
            // The waves of a beat lie within half a second of its R wave, so a sample needs only
            // the nearest beat.
            const double r = std::round(t);
            // At 0.03 s the R wave is 3 sigma down, 1000 * exp(-4.5) or about 11 counts, so the ST
            // step starts almost clear of it.
            samples[i] = 100 * bump(t, r - 0.15, 0.025) + 1000 * bump(t, r, 0.010) -
                         stDepression * (t > r + 0.03 && t < r + 0.25 ? 1 : 0);
        }
        const double* channels[] = {samples.data()};
        signal.appendChannelData(channels, static_cast<int>(samples.size()));
    }

    TBeat beatAt(double rTime)
    {
        TBeat beat(0, &signal);
        beat.setTime(rTime);
        // RR equal to the mean RR is a ratio of 1, which the averager admits as regular.
        beat.setBeatValue(0, kRrSec);
        beat.setBeatValue(1, kRrSec);
        beat.setLeadValue(0, 3, rTime);
        beat.setLeadValue(0, 6, 1);
        return beat;
    }

    TBufferedSignal<double> signal;
};

TEST(AutomaticStTest, DecimateAveragesWholeGroups)
{
    const double values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const VectorPropio v(values, 10);
    const VectorPropio by4 = AutomaticSt::decimate(v, 4);
    // 0 to 3 average 1.5 and 4 to 7 average 5.5; the leftover 8 and 9 are dropped.
    ASSERT_EQ(by4.getCount(), 2);
    EXPECT_EQ(*by4.at(0), 1.5);
    EXPECT_EQ(*by4.at(1), 5.5);
    EXPECT_EQ(AutomaticSt::decimate(v, 3).getCount(), 3);
    const VectorPropio by1 = AutomaticSt::decimate(v, 1);
    ASSERT_EQ(by1.getCount(), 10);
    EXPECT_EQ(*by1.at(9), 9.0);
}

TEST(AutomaticStTest, MeasuresAtTheDelineatedWavesOfTheReducedSegment)
{
    for (int rate : {1000, 500, 250}) {
        Recording recording(rate, 40);
        TBeatAverager averager(&recording.signal, nullptr, 20.0);
        for (int b = 0; b < kBeats; ++b)
            averager.addBeat(recording.beatAt(2.0 + b));
        TBeatDelineator delineator;
        const double gain = 2.5;
        const AutomaticSt::Measurement m = AutomaticSt::measure(averager, delineator, 0, kRrSec, gain);
        ASSERT_TRUE(m.measured) << rate;

        // Factors 4, 2 and 1 turn segments of 800, 400 and 200 samples into 200 at every rate.
        const int factor = rate / 250;
        const VectorPropio s = AutomaticSt::decimate(averager.getAverageSegment(0), factor);
        ASSERT_EQ(s.getCount(), 200);
        EXPECT_EQ(m.pEnd, delineator.getPOffset());
        EXPECT_EQ(m.qrsOnset, delineator.getQRSOnset());
        EXPECT_EQ(m.qrsEnd, delineator.getQRSOffset());
        // A P end of 0 means none was found, and ISO would then not be the midpoint checked next.
        ASSERT_NE(m.pEnd, 0) << rate;
        EXPECT_EQ(m.iso, (m.pEnd + m.qrsOnset) / 2);
        EXPECT_EQ(m.j, m.qrsEnd + 2);
        EXPECT_EQ(m.st, m.qrsEnd + 20);
        EXPECT_EQ(m.level, (*s.at(m.j) - *s.at(m.iso)) * gain);
        // ST lies 20 - 2 = 18 samples after J, 72 ms at 250 Hz, so 250 / 18 makes the slope a
        // change per second.
        EXPECT_EQ(m.slope, gain * 250 * (*s.at(m.st) - *s.at(m.j)) / 18);
        // The depressed segment reads as a level of about -40 counts.
        EXPECT_NEAR(m.level / gain, -40, 8) << rate;
    }
}

TEST(AutomaticStTest, IsoFallsBackToBeforeTheOnsetWithoutAPEnd)
{
    Recording recording(1000, 0);
    TBeatAverager averager(&recording.signal, nullptr, 20.0);
    // These beats keep an RR of 1 s, or the averager would refuse them; only measure is given 0.
    for (int b = 0; b < kBeats; ++b)
        averager.addBeat(recording.beatAt(2.0 + b));
    TBeatDelineator delineator;
    // An RR of 0 confines the P search to after the R wave.
    const AutomaticSt::Measurement m = AutomaticSt::measure(averager, delineator, 0, 0.0, 1.0);
    ASSERT_TRUE(m.measured);
    EXPECT_EQ(m.pEnd, 0);
    EXPECT_EQ(m.iso, m.qrsOnset - 3);  // trunc(onset - 2.5)
}

TEST(AutomaticStTest, NothingMeasuredWithoutQrsOrBelow250Hz)
{
    TBeatDelineator delineator;
    {
        TBufferedSignal<double> flat(1000, 16000, 1, 1000);
        TBeatAverager averager(&flat, nullptr, 20.0);
        EXPECT_FALSE(AutomaticSt::measure(averager, delineator, 0, kRrSec, 1.0).measured);
    }
    {
        // 200 / 250 is 0 in integer division, so no whole reduction factor exists, and qrsEnd
        // stays 0 although the R waves are clear.
        Recording recording(200, 40);
        TBeatAverager averager(&recording.signal, nullptr, 20.0);
        for (int b = 0; b < kBeats; ++b)
            averager.addBeat(recording.beatAt(2.0 + b));
        const AutomaticSt::Measurement m = AutomaticSt::measure(averager, delineator, 0, kRrSec, 1.0);
        EXPECT_FALSE(m.measured);
        EXPECT_EQ(m.qrsEnd, 0);
    }
}

}  // namespace

}  // namespace automatic_st_test
