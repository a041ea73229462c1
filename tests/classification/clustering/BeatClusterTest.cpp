// One morphology cluster: its beat window on the scale signal, the running
// template, RR and ratio in which the first beats weigh most, the lead
// pattern and codes of its first beat, merges weighted by member counts, and
// the hand-over of its beats to a class.

#include "classification/clustering/BeatCluster.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ScaleFixture.h"
#include "classification/classes/BeatClass.h"

namespace beat_cluster_test {

namespace {

// Draws synthetic waves into a three-lead scale signal, stores beats at chosen times and checks
// what a cluster computes from them. Each test shapes the signal first and calls finish on it
// before a cluster reads it, then feeds beats through addBeat or merge and compares the running
// figures with values worked out by hand. The helpers rebuild the expected templates from the
// cluster's own beat vectors, so the window test has to hold for the template tests to mean
// anything.
constexpr int leads = 3;

class BeatClusterTest : public ::testing::Test {
protected:
    // Each call stores another beat, even for a time already used: three calls at 2 s give the ids
    // 0, 1 and 2. Tests that check ids therefore depend on the order of these calls.
    TBeat beat(const BeatAt& at) { return storeBeat(beats, leads, at); }
    TBeatCluster cluster(int id = 7) { return TBeatCluster(id, &transform, 0.1, 0.2); }

    // Must be declared before beats, which takes the address of its scale signal when it is
    // constructed.
    ScaleTransform transform{leads, 20};
    MemoryBeatList beats{&transform.scale};
};

VectorPropio unit(VectorPropio v)
{
    v.normalize();
    return v;
}

// A failed ASSERT_EQ leaves just this helper, not the calling test; it is there so that the loop
// does not read past the shorter vector.
void expectNear(const VectorPropio& actual, const VectorPropio& expected, double tolerance = 1e-12)
{
    ASSERT_EQ(actual.getCount(), expected.getCount());
    for (int i = 0; i < actual.getCount(); ++i)
        EXPECT_NEAR(*actual.at(i), *expected.at(i), tolerance) << "element " << i;
}

// The sum is normalised again after blending, as the template is. Nested blends therefore cannot
// be folded into one sum with multiplied weights.
VectorPropio weighted(double a, const VectorPropio& x, double b, const VectorPropio& y)
{
    return unit(VectorPropio::add(VectorPropio::scale(a, x), VectorPropio::scale(b, y)));
}

TEST_F(BeatClusterTest, TheBeatVectorIsTheWindowFromBeforeTheFiducialPointHalvedTwice)
{
    // The value tells which sample was read: lead 2, sample 477 holds 2478. The + 1 keeps sample 0
    // apart from the 0 read before the recording's start.
    transform.fill([](int lead, int n) { return 1000.0 * lead + n + 1; });
    transform.finish();
    const TBeatCluster c = cluster();
    // 0.1 s before plus 0.2 s after the fiducial point is 0.3 s, or 75 samples at 250 Hz.
    EXPECT_EQ(c.getWindowLength(), 75);
    // Halving rounds up: 75 becomes 38, then 19.
    EXPECT_EQ(c.getTemplate(0).getCount(), 19);

    struct Case {
        double fiducialSec;
        int start;  // first sample of the window; before the recording's start it reads 0
    };
    // (2.01 - 0.1) × 250 = 477.5; (0.05 - 0.1) × 250 = -12.5, truncated toward zero.
    for (const Case& k : {Case{2.01, 477}, Case{0.05, -12}}) {
        const TBeat b = beat({.timeSec = k.fiducialSec});
        for (int lead = 0; lead < leads; ++lead) {
            const VectorPropio v = c.getBeatVector(b, lead);
            ASSERT_EQ(v.getCount(), 19);
            for (int i = 0; i < 19; ++i) {
                // Two halvings leave every fourth sample. From -12, elements 0 to 2 fall at -12,
                // -8 and -4 and read 0, and element 3 is sample 0. Rounding down to -13 instead
                // would shift every later value by one.
                const int n = k.start + 4 * i;
                EXPECT_EQ(*v.at(i), n < 0 ? 0.0 : 1000.0 * lead + n + 1)
                    << k.fiducialSec << " lead " << lead << " i " << i;
            }
        }
    }
}

TEST_F(BeatClusterTest, TheFirstBeatSetsEverythingOutright)
{
    transform.draw(0, 2, Wave::up);
    transform.draw(1, 2, Wave::biphasic);
    transform.draw(2, 2, Wave::down);
    transform.finish();
    TBeatCluster c = cluster();
    for (int lead = 0; lead < leads; ++lead)
        EXPECT_EQ(c.getTemplate(lead).energy(), 0.0);

    const TBeat b = beat({.timeSec = 2, .rrSec = 0.8, .meanRRSec = 1.0, .marks = {1, -1.9, 0.6}});
    c.addBeat(b);
    EXPECT_EQ(c.getBeatCount(), 1);
    EXPECT_EQ(c.getMembers(), std::set<int>{b.getId()});
    // Blending with the empty cluster's zero at weight 0.5 would give 0.4 here.
    EXPECT_DOUBLE_EQ(c.getRR(), 0.8);
    EXPECT_DOUBLE_EQ(c.getRRRatio(), 0.8);
    // This is the weight the next beat will get, not the one the first beat had.
    EXPECT_EQ(c.getWeight(), 0.5);
    for (int lead = 0; lead < leads; ++lead)
        expectNear(c.getTemplate(lead), unit(c.getBeatVector(b, lead)));
    // The marks are truncated: -1.9 is -1 and 0.6 is 0.
    EXPECT_EQ(c.getLeadCode(0), 1);
    EXPECT_EQ(c.getLeadCode(1), -1);
    EXPECT_EQ(c.getLeadCode(2), 0);
    EXPECT_TRUE(c.hasLead(0));
    EXPECT_TRUE(c.hasLead(1));
    EXPECT_FALSE(c.hasLead(2));
}

TEST_F(BeatClusterTest, EachLaterBeatWeighsHalfAsMuchAsTheOneBefore)
{
    transform.draw(0, 2, Wave::up);
    transform.draw(0, 4, Wave::broad);
    transform.draw(0, 6, Wave::biphasic);
    transform.finish();
    const TBeat first = beat({.timeSec = 2, .rrSec = 0.8, .meanRRSec = 1.0, .marks = {1, 1, 1}});
    const TBeat second = beat({.timeSec = 4, .rrSec = 1.0, .meanRRSec = 0.5, .marks = {-1, 0, 1}});
    const TBeat third = beat({.timeSec = 6, .rrSec = 0.6, .meanRRSec = 1.2});
    TBeatCluster c = cluster();
    c.addBeat(first);
    c.addBeat(second);
    c.addBeat(third);

    EXPECT_EQ(c.getBeatCount(), 3);
    EXPECT_EQ(c.getWeight(), 0.125);
    // The second beat enters at 0.5, giving 0.9, and the third at 0.25: 0.675 + 0.15 = 0.825. In
    // the result the first two beats have equal shares of 0.375.
    EXPECT_NEAR(c.getRR(), 0.75 * (0.5 * 0.8 + 0.5 * 1.0) + 0.25 * 0.6, 1e-15);
    // The ratios are 0.8, 1.0 / 0.5 = 2.0 and 0.6 / 1.2 = 0.5, so 0.75 × 1.4 + 0.125 = 1.175.
    EXPECT_NEAR(c.getRRRatio(), 0.75 * (0.5 * 0.8 + 0.5 * 2.0) + 0.25 * 0.5, 1e-15);
    const auto vector = [&](const TBeat& b) { return unit(c.getBeatVector(b, 0)); };
    const VectorPropio afterTwo = weighted(0.5, vector(second), 0.5, vector(first));
    expectNear(c.getTemplate(0), weighted(0.25, vector(third), 0.75, afterTwo));
    // The lead codes stay the first beat's.
    EXPECT_EQ(c.getLeadCode(0), 1);
    EXPECT_TRUE(c.hasLead(1));
}

TEST_F(BeatClusterTest, ABeatWithoutAMeanRRCountsWithARatioOfZero)
{
    transform.finish();
    const TBeat unset = beat({.rrSec = 0.9, .meanRRSec = -1});
    const TBeat zero = beat({.rrSec = 0.9, .meanRRSec = 0});
    const TBeat regular = beat({.rrSec = 0.9, .meanRRSec = 1.2});

    TBeatCluster fromRegular = cluster();
    fromRegular.addBeat(regular);
    // The regular beat's ratio is 0.9 / 1.2 = 0.75 and the unset one counts as 0. Dividing by the
    // -1 would give -0.9 and a distance of 1.65.
    EXPECT_DOUBLE_EQ(fromRegular.getRRRatioDistance(unset), 0.75);
    EXPECT_DOUBLE_EQ(fromRegular.getRRRatioDistance(zero), 0.75);
    EXPECT_DOUBLE_EQ(fromRegular.getRRDistance(unset), 0.0);

    TBeatCluster fromUnset = cluster();
    fromUnset.addBeat(unset);
    EXPECT_EQ(fromUnset.getRRRatio(), 0.0);
    EXPECT_DOUBLE_EQ(fromUnset.getRRRatioDistance(regular), 0.75);
}

TEST_F(BeatClusterTest, LeadPatternAndLeadCodes)
{
    transform.finish();
    TBeatCluster c = cluster();
    c.addBeat(beat({.marks = {1, -1, 0}}));

    struct Case {
        std::vector<double> marks;
        bool pattern;
        bool codes;
    };
    const Case cases[] = {
        {{1, -1, 0}, true, true},       {{1, 1, 0}, true, false},        // a shared lead of the other sign
        {{-1, -1, 0}, true, false},     {{1, 0, 0}, false, true},        // one shared lead is enough
        {{0, -1, 1}, false, true},                                       // the cluster's code 0 is no test
        {{0, 0, 1}, false, false},                                       // no lead where both are not 0
        {{0, 0, 0}, false, false},      {{0.9, -0.5, 0}, false, false},  // truncated to 0
        {{1.5, -1.7, 0.2}, true, true},                                  // truncated to 1, -1, 0
    };
    for (const Case& k : cases) {
        const TBeat b = beat({.marks = k.marks});
        // The pattern compares which leads are not 0 after truncation and ignores their signs.
        EXPECT_EQ(c.matchesLeadPattern(b), k.pattern) << k.marks[0] << " " << k.marks[1] << " " << k.marks[2];
        // The codes need at least one lead where both sides are not 0, and the same sign on each
        // such lead. In {-1, -1, 0} lead 1 agrees, but lead 0 alone rules the beat out.
        EXPECT_EQ(c.matchesLeadCodes(b), k.codes) << k.marks[0] << " " << k.marks[1] << " " << k.marks[2];
    }

    // Nothing detected: no code, no pattern, and no beat can match its codes.
    TBeatCluster silent = cluster();
    silent.addBeat(beat({.marks = {0, 0, 0}}));
    EXPECT_FALSE(silent.matchesLeadCodes(beat({.marks = {0, 0, 0}})));
    EXPECT_FALSE(silent.matchesLeadCodes(beat({.marks = {1, -1, 1}})));
    // Two empty patterns are equal, so the pattern matches where the codes cannot.
    EXPECT_TRUE(silent.matchesLeadPattern(beat({.marks = {0, 0, 0}})));
}

TEST_F(BeatClusterTest, CorrelationIsThePeakOfTheCrossCorrelationWithTheTemplate)
{
    transform.draw(0, 2, Wave::up);
    transform.draw(0, 4, Wave::up, 3);   // three times as tall
    transform.draw(0, 6.016, Wave::up);  // 16 ms later: 4 samples, one element of the halved vector
    transform.draw(0, 8, Wave::down);
    transform.draw(0, 10, Wave::biphasic);
    transform.finish();
    TBeatCluster c = cluster();
    c.addBeat(beat({.timeSec = 2}));

    EXPECT_NEAR(c.correlation(beat({.timeSec = 2}), 0), 1.0, 1e-12);
    // Height drops out because both vectors are compared at unit length.
    EXPECT_NEAR(c.correlation(beat({.timeSec = 4}), 0), 1.0, 1e-12);
    // The window stays at 6 s while the wave sits 16 ms later in it, so the peak is found at a lag
    // of one element.
    const double shifted = c.correlation(beat({.timeSec = 6}), 0);
    EXPECT_GT(shifted, 0.99);
    EXPECT_LE(shifted, 1.0 + 1e-12);
    // The sign counts: an inverted wave correlates at -1 without a lag, and taking the magnitude
    // would make it a perfect match.
    EXPECT_LT(c.correlation(beat({.timeSec = 8}), 0), 0.01);
    EXPECT_LT(c.correlation(beat({.timeSec = 10}), 0), 0.8);
}

TEST_F(BeatClusterTest, MergeWeighsByMemberCountsAndKeepsItsOwnWeightAndCodes)
{
    transform.draw(0, 2, Wave::up);
    for (const double t : {4.0, 6.0, 8.0})
        transform.draw(0, t, Wave::broad);
    transform.finish();
    TBeatCluster one = cluster(1);
    one.addBeat(beat({.timeSec = 2, .rrSec = 0.8, .meanRRSec = 1.0, .marks = {1, 1, 1}}));
    TBeatCluster three = cluster(2);
    for (const double t : {4.0, 6.0, 8.0})
        three.addBeat(beat({.timeSec = t, .rrSec = 1.2, .meanRRSec = 1.0, .marks = {-1, -1, 0}}));
    // Taken before the merge, which replaces the template that the expected blend starts from.
    const VectorPropio before = one.getTemplate(0);

    one.merge(three);
    EXPECT_EQ(one.getBeatCount(), 4);
    EXPECT_EQ(one.getMembers(), (std::set<int>{0, 1, 2, 3}));
    // One member against three: 0.2 + 0.9 = 1.1.
    EXPECT_NEAR(one.getRR(), 0.25 * 0.8 + 0.75 * 1.2, 1e-15);
    EXPECT_NEAR(one.getRRRatio(), 0.25 * 0.8 + 0.75 * 1.2, 1e-15);
    expectNear(one.getTemplate(0), weighted(0.25, before, 0.75, three.getTemplate(0)));
    // The source's weight is 0.125 after three beats. Keeping 0.5 means the next beat added here
    // still counts for half, despite the four members.
    EXPECT_EQ(one.getWeight(), 0.5);
    EXPECT_EQ(one.getLeadCode(0), 1);
    EXPECT_TRUE(one.hasLead(2));
    // The source is left as it was.
    EXPECT_EQ(three.getBeatCount(), 3);
    EXPECT_DOUBLE_EQ(three.getRR(), 1.2);

    // Merging with itself changes nothing.
    const VectorPropio merged = one.getTemplate(0);
    // Without a special case the cluster would blend with itself and could count its four members
    // twice.
    one.merge(one);
    EXPECT_EQ(one.getBeatCount(), 4);
    EXPECT_NEAR(one.getRR(), 0.25 * 0.8 + 0.75 * 1.2, 1e-15);
    // Zero tolerance demands an untouched template; even a renormalisation that altered the last
    // digit would fail.
    expectNear(one.getTemplate(0), merged, 0);
}

TEST_F(BeatClusterTest, MoveBeatsToFillsTheClassInAscendingIdOrder)
{
    transform.draw(0, 2, Wave::up);
    transform.finish();
    std::vector<TBeat> stored;
    for (int i = 0; i < 3; ++i)
        stored.push_back(beat({.timeSec = 2}));
    TBeatCluster c = cluster(5);
    // Added out of order on purpose, so that ascending ids in the class cannot come from the order
    // of adding.
    for (const int i : {2, 0, 1})
        c.addBeat(stored[static_cast<std::size_t>(i)]);
    // Empties the log, so that the writes checked below are those of moveBeatsTo.
    beats.writes.clear();

    TBeatClass target(5, &transform.scale, &beats);
    c.moveBeatsTo(target);
    EXPECT_EQ(target.getBeatIds(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(beats.writes, (std::vector<int>{0, 1, 2}));
    for (int id = 0; id < 3; ++id)
        EXPECT_EQ(beats.classIdOf(id), 5);
    // Despite the name of moveBeatsTo, the cluster keeps its members and count after the
    // hand-over.
    EXPECT_EQ(c.getBeatCount(), 3);
    EXPECT_EQ(c.getMembers().size(), 3u);
}

}  // namespace

}  // namespace beat_cluster_test
