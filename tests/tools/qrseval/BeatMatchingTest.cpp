// The beat-by-beat comparison every detector figure rests on: one-to-one
// pairing, nearest first, within 150 ms, and the evaluation window that
// leaves out the first minutes, the end and flutter episodes.

#include "qrs-eval/BeatMatching.h"

#include <gtest/gtest.h>

#include <vector>

namespace beat_matching_test {

namespace {

using qrseval::EvaluationWindow;
using qrseval::matchBeats;
using qrseval::pairBeats;

TEST(BeatPairingTest, PairsNearestFirstOneToOneWithinTheTolerance)
{
    const struct {
        const char* what;
        std::vector<double> reference;
        std::vector<double> detected;
        std::vector<long> expected;
    } cases[] = {
        // The detection between two reference beats goes to the nearer one,
        // even when the earlier reference beat is looked at first.
        {"nearer wins", {1.0, 1.2}, {1.15}, {-1, 0}},
        {"each its own", {1.0, 1.2}, {1.02, 1.19}, {0, 1}},
        // Two detections near one beat: the nearer is paired, the other is left.
        {"one to one", {2.0}, {1.9, 2.05}, {1}},
        {"tolerance is inclusive", {0.0}, {0.15}, {0}},
        {"beyond the tolerance", {3.0}, {3.2}, {-1}},
        {"nothing detected", {1.0, 2.0}, {}, {-1, -1}},
        {"nothing to find", {}, {1.0}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pairBeats(c.reference, c.detected), c.expected) << c.what;
}

TEST(BeatMatchingTest, CountsOnlyWhatLiesInsideTheWindow)
{
    EvaluationWindow window;
    window.fromSec = 300.0;
    window.toSec = 400.0;
    window.excludedSec = {{350.0, 360.0}};

    const struct {
        const char* what;
        std::vector<double> reference;
        std::vector<double> detected;
        long long truePositives, falseNegatives, falsePositives;
    } cases[] = {
        {"inside, matched", {320.0}, {320.05}, 1, 0, 0},
        {"inside, missed and false", {320.0}, {325.0}, 0, 1, 1},
        {"before the start", {100.0}, {200.0}, 0, 0, 0},
        {"after the end", {450.0}, {420.0}, 0, 0, 0},
        {"window edges are inside", {300.0, 400.0}, {}, 0, 2, 0},
        {"in a flutter episode", {355.0}, {352.0}, 0, 0, 0},
        // A pair across the window's start: the reference beat outside does
        // not count, and its detection inside is not a false positive.
        {"paired across the start", {299.95}, {300.05}, 0, 0, 0},
        // Pairing happens over the whole record: an unmatched detection just
        // inside the window is still paired with a beat outside it.
        {"paired across the end", {400.05, 399.0}, {399.97}, 0, 1, 0},
        // Input in any order.
        {"unsorted input", {330.0, 310.0}, {330.01, 310.02}, 2, 0, 0},
    };
    for (const auto& c : cases) {
        const auto counts = matchBeats(c.reference, c.detected, window);
        EXPECT_EQ(counts.truePositives, c.truePositives) << c.what;
        EXPECT_EQ(counts.falseNegatives, c.falseNegatives) << c.what;
        EXPECT_EQ(counts.falsePositives, c.falsePositives) << c.what;
    }
}

TEST(BeatMatchingTest, RatesAreZeroWithNothingToDivideBy)
{
    qrseval::MatchCounts none;
    EXPECT_EQ(none.sensitivity(), 0.0);
    EXPECT_EQ(none.positivePredictivity(), 0.0);
    qrseval::MatchCounts some{.truePositives = 3, .falseNegatives = 1, .falsePositives = 0};
    some += qrseval::MatchCounts{.truePositives = 1, .falseNegatives = 0, .falsePositives = 4};
    EXPECT_DOUBLE_EQ(some.sensitivity(), 80.0);
    EXPECT_DOUBLE_EQ(some.positivePredictivity(), 50.0);
}

}  // namespace

}  // namespace beat_matching_test
