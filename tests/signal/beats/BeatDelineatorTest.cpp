#include "signal/beats/BeatDelineator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/Exception.h"
#include "signal/wavelets/WaveletFilters.h"

namespace beat_delineator_test {

namespace {

constexpr int kRate = 250;
constexpr int kLength = 200;
constexpr int kFiducial = 75;

struct Wave {
    double centre;
    double sigma;
    double amplitude;
};

// A 250 Hz averaged beat made of Gaussian waves.
VectorPropio beatOf(std::initializer_list<Wave> waves, int length = kLength)
{
    VectorPropio beat(length);
    for (int i = 0; i < length; ++i)
        for (const Wave& w : waves)
            *beat.at(i) += w.amplitude * std::exp(-0.5 * std::pow((i - w.centre) / w.sigma, 2));
    return beat;
}

// Scale 2^(index + 1) of the beat straight from the detector's table:
// s[i] = sum_j c[j] x[i + delay - j], zeros outside the beat.
std::vector<double> scale(const VectorPropio& beat, int index)
{
    const WaveletFilters::Filter& f = WaveletFilters::kFilters[static_cast<std::size_t>(index)];
    std::vector<double> s(static_cast<std::size_t>(beat.getCount()));
    for (int i = 0; i < beat.getCount(); ++i)
        for (int j = 0; j < f.length; ++j) {
            const int k = i + f.delay - j;
            if (k >= 0 && k < beat.getCount()) s[static_cast<std::size_t>(i)] += f.coefficients[j] * *beat.at(k);
        }
    return s;
}

// Index of the largest (or smallest) value of s in [from, to].
int argExtreme(const std::vector<double>& s, int from, int to, bool largest)
{
    int best = from;
    for (int i = from; i <= to; ++i) {
        const double v = s[static_cast<std::size_t>(i)];
        if (largest ? v > s[static_cast<std::size_t>(best)] : v < s[static_cast<std::size_t>(best)]) best = i;
    }
    return best;
}

TEST(BeatDelineatorTest, ScaleFiltersAreTheDetectorsTables)
{
    const TBeatDelineator delineator;
    for (int k = 0; k < 4; ++k) {
        const WaveletFilters::Filter& table = WaveletFilters::kFilters[static_cast<std::size_t>(k)];
        const VectorPropio& filter = delineator.getScaleFilter(k);
        ASSERT_EQ(filter.getCount(), table.length) << k;
        for (int j = 0; j < table.length; ++j)
            EXPECT_EQ(*filter.at(j), table.coefficients[j]) << k << " " << j;
    }
}

TEST(BeatDelineatorTest, RefusesRatesOtherThan250KeepingThePreviousResults)
{
    TBeatDelineator delineator;
    delineator.delineate(beatOf({{kFiducial, 3, 1000}}), kRate, kFiducial, 200);
    const int onset = delineator.getQRSOnset();
    const int end = delineator.getQRSOffset();
    ASSERT_NE(onset, 0);
    for (int rate : {500, 1000, 0}) {
        try {
            delineator.delineate(beatOf({{kFiducial, 3, 1000}}), rate, kFiducial, 200);
            FAIL() << rate;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "TBeatDelineator::delineate : expecting 250 hz sampling rate");
        }
        EXPECT_EQ(delineator.getQRSOnset(), onset);
        EXPECT_EQ(delineator.getQRSOffset(), end);
    }
}

// A beat of 200 samples with its R wave at 75, delineated with an RR of 200
// samples, and the largest negative (n) and positive (p) values of its scale
// 2^2 around the R wave.
struct Delineated {
    explicit Delineated(std::initializer_list<Wave> waves)
        : beat(beatOf(waves)),
          s2(scale(beat, 1)),
          n(argExtreme(s2, kFiducial - 26, kFiducial + 25, false)),
          p(argExtreme(s2, kFiducial - 26, kFiducial + 25, true))
    {
        delineator.delineate(beat, kRate, kFiducial, 200);
    }

    double s2At(int i) const { return s2[static_cast<std::size_t>(i)]; }

    VectorPropio beat;
    std::vector<double> s2;
    int n;
    int p;
    TBeatDelineator delineator;
};

TEST(BeatDelineatorTest, UprightRWithoutQOrSEndsAtTheMainWaveMaxima)
{
    const Delineated d({{kFiducial, 3, 1000}});
    ASSERT_LT(d.n, d.p);
    EXPECT_EQ(d.delineator.getQRSOnset(), d.n - 6);
    EXPECT_EQ(d.delineator.getQRSOffset(), d.p + 5);
    EXPECT_EQ(d.delineator.getPOffset(), 0);
}

TEST(BeatDelineatorTest, QAndSEdgesMoveTheBoundaries)
{
    const Delineated d({{kFiducial - 7, 2.5, -250}, {kFiducial, 3, 1000}, {kFiducial + 8, 3, -400}});
    ASSERT_LT(d.n, d.p);

    // The Q downstroke: the largest positive scale-2^2 value within 12 samples before n.
    const int q = argExtreme(d.s2, d.n - 12, d.n - 1, true);
    ASSERT_GT(d.s2At(q), 0);
    EXPECT_EQ(d.delineator.getQRSOnset(), q - 3);

    // The S upstroke: the most negative value within 12 samples after p; the
    // QRS ends where scale 2^2 is back over half of it.
    const int e = argExtreme(d.s2, d.p + 1, d.p + 12, false);
    ASSERT_LT(d.s2At(e), 0);
    int back = e;
    while (d.s2At(back) < 0.5 * d.s2At(e))
        ++back;
    ASSERT_LE(back, e + 12);
    ASSERT_NE(back, e + 2);
    EXPECT_EQ(d.delineator.getQRSOffset(), back);
}

TEST(BeatDelineatorTest, NegativeMainWaveSwapsTheRoles)
{
    {
        const Delineated d({{kFiducial, 3, -1000}});
        ASSERT_LT(d.p, d.n);
        EXPECT_EQ(d.delineator.getQRSOnset(), d.p - 6);
        EXPECT_EQ(d.delineator.getQRSOffset(), d.n + 5);
    }
    {
        // A small R before and an R' after the QS wave give the edges of its boundaries.
        const Delineated d({{kFiducial - 7, 2.5, 250}, {kFiducial, 3, -1000}, {kFiducial + 8, 3, 400}});
        ASSERT_LT(d.p, d.n);
        const int o = argExtreme(d.s2, d.p - 12, d.p - 1, false);
        const int h = argExtreme(d.s2, d.n + 1, d.n + 12, true);
        ASSERT_LT(d.s2At(o), 0);
        ASSERT_GT(d.s2At(h), 0);
        EXPECT_EQ(d.delineator.getQRSOnset(), o - 3);
        EXPECT_EQ(d.delineator.getQRSOffset(), h + 2);
    }
}

TEST(BeatDelineatorTest, PWaveEndsAfterItsSecondScaleMaximum)
{
    TBeatDelineator delineator;
    // An upright P rises then falls, an inverted one falls then rises.
    for (double amplitude : {150.0, -150.0}) {
        const double pCentre = kFiducial - 45;
        const VectorPropio beat = beatOf({{pCentre, 6, amplitude}, {kFiducial, 3, 1000}});
        delineator.delineate(beat, kRate, kFiducial, 200);
        ASSERT_NE(delineator.getQRSOnset(), 0);
        // The wave's second extremum of scale 2^4 is on its second slope.
        const std::vector<double> s4 = scale(beat, 3);
        const int second = argExtreme(s4, static_cast<int>(pCentre), static_cast<int>(pCentre) + 20, amplitude > 0);
        EXPECT_EQ(delineator.getPOffset(), second + 5) << amplitude;
        EXPECT_LT(delineator.getPOffset(), delineator.getQRSOnset());

        // Without an RR interval the search starts at the R wave: no P end.
        delineator.delineate(beat, kRate, kFiducial, 0);
        EXPECT_NE(delineator.getQRSOnset(), 0);
        EXPECT_EQ(delineator.getPOffset(), 0) << amplitude;
        // A short RR keeps the search within 0.4 RR of the R wave, after this P wave.
        delineator.delineate(beat, kRate, kFiducial, 60);
        EXPECT_EQ(delineator.getPOffset(), 0) << amplitude;
    }
}

TEST(BeatDelineatorTest, PEndReachingTheQrsOnsetStopsJustBeforeIt)
{
    const double pCentre = kFiducial - 20;
    const VectorPropio beat = beatOf({{pCentre, 8, 150}, {kFiducial, 3, 1000}});
    TBeatDelineator delineator;
    delineator.delineate(beat, kRate, kFiducial, 200);
    const int onset = delineator.getQRSOnset();
    ASSERT_NE(onset, 0);
    const std::vector<double> s4 = scale(beat, 3);
    ASSERT_GE(argExtreme(s4, static_cast<int>(pCentre), onset - 2, true) + 5, onset);
    EXPECT_EQ(delineator.getPOffset(), onset - 1);
}

TEST(BeatDelineatorTest, BeatsTooShortForTheSearchOrWithoutQrsGiveNothing)
{
    TBeatDelineator delineator;
    struct Case {
        int length, fiducial;
        bool covered;
    };
    for (const Case& c : {Case{200, 40, true}, Case{200, 39, false}, Case{200, 150, true}, Case{200, 151, false},
                          Case{60, 30, false}, Case{0, 0, false}}) {
        delineator.delineate(beatOf({{kFiducial, 3, 1000}}), kRate, kFiducial, 200);
        ASSERT_NE(delineator.getQRSOffset(), 0);
        delineator.delineate(beatOf({{static_cast<double>(c.fiducial), 3, 1000}}, c.length), kRate, c.fiducial, 200);
        EXPECT_EQ(delineator.getQRSOnset() != 0, c.covered) << c.length << " " << c.fiducial;
        EXPECT_EQ(delineator.getQRSOffset() != 0, c.covered) << c.length << " " << c.fiducial;
        if (!c.covered) {
            EXPECT_EQ(delineator.getPOffset(), 0);
        }
    }
    delineator.delineate(VectorPropio(kLength), kRate, kFiducial, 200);
    EXPECT_EQ(delineator.getQRSOnset(), 0);
    EXPECT_EQ(delineator.getQRSOffset(), 0);
    EXPECT_EQ(delineator.getPOffset(), 0);
}

}  // namespace

}  // namespace beat_delineator_test
