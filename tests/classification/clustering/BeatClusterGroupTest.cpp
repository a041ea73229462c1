// A cluster group: which cluster a beat joins (lead pattern with few leads,
// lead codes, RR and ratio limits that a distance equal to the limit passes,
// template correlation on every lead or on the best one), the order of the
// clusters, the distance between two clusters, and the merge of another
// group's clusters with the notices it sends.

#include "classification/clustering/BeatClusterGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "ScaleFixture.h"
#include "classification/clustering/BeatCluster.h"
#include "classification/clustering/BeatClusterGroupObserver.h"

namespace beat_cluster_group_test {

namespace {

using enum Wave;

// The walk uses a cursor kept inside the group: nextCluster() takes no argument and continues from
// the last firstCluster(). That is why the group is passed by non-const reference, and why two
// walks over one group must not be interleaved.
std::vector<int> idsInOrder(TBeatClusterGroup& group)
{
    std::vector<int> ids;
    for (TBeatCluster* c = group.firstCluster(); c != nullptr; c = group.nextCluster())
        ids.push_back(c->getId());
    return ids;
}

// Gives the beat counts in the same order as idsInOrder() gives the ids, so position i in both
// results is the same cluster as long as the group is not changed between the two calls.
std::vector<int> countsInOrder(TBeatClusterGroup& group)
{
    std::vector<int> counts;
    for (TBeatCluster* c = group.firstCluster(); c != nullptr; c = group.nextCluster())
        counts.push_back(c->getBeatCount());
    return counts;
}

// Records merge and removal notices. Several logs can also write to one shared vector, each under
// its own tag, which shows the order in which different observers were told; separate logs could
// not show that.
struct MergeLog final : IBeatClusterGroupObserver {
    // The shared vector is borrowed, not owned, so it must outlive the log. With the default null
    // pointer the log keeps only its own lists.
    explicit MergeLog(std::vector<std::pair<int, int>>* shared = nullptr, int tag = 0) : shared_(shared), tag_(tag) {}
    void clustersMerged(int targetId, int sourceId) override
    {
        merges.emplace_back(targetId, sourceId);
        // The shared entry holds the observer's tag and the source id; the target id goes only
        // into merges.
        if (shared_ != nullptr) shared_->emplace_back(tag_, sourceId);
    }
    void clusterRemoved(int id) override { removed.push_back(id); }

    std::vector<std::pair<int, int>> merges;
    std::vector<int> removed;

private:
    std::vector<std::pair<int, int>>* shared_;
    int tag_;
};

TEST(BeatClusterGroupTest, BeatsJoinTheFirstMatchingClusterOrStartOne)
{
    ScaleScene scene(2, 30);
    const TBeat up1 = scene.beat({up});
    const TBeat up2 = scene.beat({up});
    const TBeat down1 = scene.beat({down});
    const TBeat silent1 = scene.beat({up}, {.marks = {0, 0}});
    const TBeat silent2 = scene.beat({up}, {.marks = {0, 0}});
    // The beats are all added before finish(), and the groups are built on the scene's transform
    // after it. The other tests keep the same order.
    scene.finish();

    // The second argument is the id of the first cluster; later ones count up from it, here 100001
    // to 100004.
    TBeatClusterGroup group(&scene.transform, 100001);
    EXPECT_EQ(group.firstCluster(), nullptr);
    EXPECT_EQ(group.findCluster(up1), nullptr);
    EXPECT_EQ(group.addBeat(up1), 100001);
    EXPECT_EQ(group.addBeat(up2), 100001);
    EXPECT_EQ(group.addBeat(down1), 100002);
    // A beat no lead detected starts a cluster with no codes, which no beat can join.
    EXPECT_EQ(group.addBeat(silent1), 100003);
    // The second silent beat has the same shape and marks as the first and still gets its own
    // cluster, because a cluster without lead codes matches nothing, not even an identical beat.
    EXPECT_EQ(group.addBeat(silent2), 100004);
    EXPECT_EQ(idsInOrder(group), (std::vector<int>{100001, 100002, 100003, 100004}));
    EXPECT_EQ(countsInOrder(group), (std::vector<int>{2, 1, 1, 1}));
    // The walk in countsInOrder() has already reached the end, so this checks that asking once
    // more still gives null and does not start again.
    EXPECT_EQ(group.nextCluster(), nullptr);
}

// A distance equal to its limit passes; the next double above it does not.
TEST(BeatClusterGroupTest, RRAndRatioLimitsAreInclusive)
{
    // Values whose differences are exact in doubles: 0.015625 + 0.1 and,
    // with a mean RR of 16 (a power of two), a ratio of exactly 0.04.
    const double lowRR = 0.015625;
    const double rrAtLimit = lowRR + TBeatClusterGroup::rrLimitSec;
    // Guards the premise of the boundary cases: if a changed limit made this sum round, the test
    // would stop here instead of checking a distance slightly off the limit.
    ASSERT_EQ(rrAtLimit - lowRR, TBeatClusterGroup::rrLimitSec);
    const double ratioRR = 0.64;
    ASSERT_EQ(ratioRR / 16, TBeatClusterGroup::rrRatioLimit);

    struct Case {
        const char* what;
        BeatAt first;  // the cluster's beat
        BeatAt second;
        bool joins;
    };
    // Each case exercises one limit. A mean RR of -1 gives a ratio of 0, so two such beats differ
    // in RR alone. In the ratio cases the RRs are equal or one double apart, and the ratios are 0
    // against 0.64 / 16 = 0.04.
    const Case cases[] = {
        {"RR at the limit", {.rrSec = lowRR, .meanRRSec = -1}, {.rrSec = rrAtLimit, .meanRRSec = -1}, true},
        {"RR above the limit",
         {.rrSec = lowRR, .meanRRSec = -1},
         {.rrSec = std::nextafter(rrAtLimit, 1.0), .meanRRSec = -1},
         false},
        {"RR at the limit, below", {.rrSec = rrAtLimit, .meanRRSec = -1}, {.rrSec = lowRR, .meanRRSec = -1}, true},
        {"ratio at the limit", {.rrSec = ratioRR, .meanRRSec = -1}, {.rrSec = ratioRR, .meanRRSec = 16}, true},
        {"ratio above the limit",
         {.rrSec = ratioRR, .meanRRSec = -1},
         {.rrSec = std::nextafter(ratioRR, 1.0), .meanRRSec = 16},
         false},
    };
    for (const Case& k : cases) {
        ScaleScene scene(2, 10);
        const TBeat first = scene.beat({up}, k.first);
        const TBeat second = scene.beat({up}, k.second);
        scene.finish();
        TBeatClusterGroup group(&scene.transform, 1);
        group.addBeat(first);
        // Ids start at 1, so a result of 1 means the second beat joined the first one's cluster; a
        // new cluster would return 2.
        EXPECT_EQ(group.addBeat(second) == 1, k.joins) << k.what;
    }
}

TEST(BeatClusterGroupTest, FewLeadsNeedTheSamePatternAndEveryLeadAlike)
{
    // With two leads every lead counts. The last wave given to a beat also serves the remaining
    // leads, so {up} is up on both and {up, down} differs on lead 1 only.
    ScaleScene scene(2, 20);
    const TBeat first = scene.beat({up});
    const TBeat oneLeadUnlike = scene.beat({up, down});
    const TBeat fewerLeads = scene.beat({up}, {.marks = {1, 0}});
    const TBeat same = scene.beat({up});
    scene.finish();
    TBeatClusterGroup group(&scene.transform, 1);
    group.addBeat(first);
    // findCluster() only looks and adds nothing, so the three queries meet the same one-beat
    // cluster.
    EXPECT_EQ(group.findCluster(oneLeadUnlike), nullptr);
    EXPECT_EQ(group.findCluster(fewerLeads), nullptr);
    EXPECT_NE(group.findCluster(same), nullptr);
}

TEST(BeatClusterGroupTest, ManyLeadsNeedOnlyTheBestDetectingLeadAlike)
{
    // With five leads {up, down} is up on lead 0 and down on the other four. That single alike
    // lead is enough here, while the same kind of difference on two leads prevents a match.
    ScaleScene scene(5, 20);
    const TBeat first = scene.beat({up});
    const TBeat oneLeadAlike = scene.beat({up, down});
    const TBeat fewerLeads = scene.beat({up}, {.marks = {1, 0, 0, 0, 0}});
    // Its one alike lead did not detect, so it does not count.
    const TBeat alikeLeadSilent = scene.beat({up, down}, {.marks = {0, 1, 1, 1, 1}});
    scene.finish();
    TBeatClusterGroup group(&scene.transform, 1);
    group.addBeat(first);
    EXPECT_NE(group.findCluster(oneLeadAlike), nullptr);
    EXPECT_NE(group.findCluster(fewerLeads), nullptr);
    EXPECT_EQ(group.findCluster(alikeLeadSilent), nullptr);
}

TEST(BeatClusterGroupTest, TheLargestMatchingClusterWinsAndEqualCountsKeepTheirOrder)
{
    // One shape at two RRs 0.15 s apart (ratios alike): two clusters; a beat
    // halfway matches both.
    for (const int extra : {0, 2}) {
        ScaleScene scene(2, 30);
        const TBeat slow = scene.beat({up}, {.rrSec = 1.0, .meanRRSec = 1.0});
        std::vector<TBeat> fast;
        for (int i = 0; i <= extra; ++i)
            fast.push_back(scene.beat({up}, {.rrSec = 1.15, .meanRRSec = 1.15}));
        // The halfway beat lies 0.075 s from either cluster, inside the 0.1 s limit, so only the
        // order of the clusters decides which one it joins.
        const TBeat halfway = scene.beat({up}, {.rrSec = 1.075, .meanRRSec = 1.075});
        scene.finish();
        TBeatClusterGroup group(&scene.transform, 1);
        group.addBeat(slow);
        for (const TBeat& b : fast)
            EXPECT_EQ(group.addBeat(b), 2);
        // With extra 0 both clusters hold one beat and keep their order of creation. With extra 2
        // the fast cluster holds three against one and moves to the front.
        EXPECT_EQ(idsInOrder(group), extra == 0 ? (std::vector<int>{1, 2}) : (std::vector<int>{2, 1}));
        EXPECT_EQ(group.addBeat(halfway), extra == 0 ? 1 : 2) << extra;
    }
}

TEST(BeatClusterGroupTest, SortingMovesAClusterOnlyPastSmallerOnes)
{
    ScaleScene scene(2, 30);
    const TBeat a = scene.beat({up});
    const TBeat b1 = scene.beat({down});
    const TBeat c1 = scene.beat({biphasic});
    const TBeat c2 = scene.beat({biphasic});
    const TBeat b2 = scene.beat({down});
    scene.finish();
    TBeatClusterGroup group(&scene.transform, 1);
    for (const TBeat& beat : {a, b1, c1})
        group.addBeat(beat);
    EXPECT_EQ(idsInOrder(group), (std::vector<int>{1, 2, 3}));
    // Cluster 3 now has two beats and passes both clusters of one.
    group.addBeat(c2);
    EXPECT_EQ(idsInOrder(group), (std::vector<int>{3, 1, 2}));
    // Cluster 2 also reaches two beats: it passes cluster 1, which has one, but stops behind
    // cluster 3, whose count is equal.
    group.addBeat(b2);
    EXPECT_EQ(idsInOrder(group), (std::vector<int>{3, 2, 1}));
}

TEST(BeatClusterGroupTest, ClusterDistance)
{
    const double lowRR = 0.015625;
    const double rrAtLimit = lowRR + TBeatClusterGroup::rrLimitSec;
    // Template scores: up against wider lies between 0.8 and 1.
    ScaleScene probe(2, 10);
    // The probe scene measures how alike the two shapes are, so the expected lead distances follow
    // from the actual templates and not from a fixed number.
    const TBeat probeUp = probe.beat({up});
    const TBeat probeBroad = probe.beat({wider});
    probe.finish();
    TBeatCluster upCluster(1, &probe.transform, 0.1, 0.2);
    TBeatCluster broadCluster(2, &probe.transform, 0.1, 0.2);
    upCluster.addBeat(probeUp);
    broadCluster.addBeat(probeBroad);
    // Convolving with the reversed template is a cross-correlation, and its maximum is the score
    // at the best alignment. Lead 0 is enough, since both leads of each probe beat carry the same
    // wave.
    const double m = VectorPropio::convolve(upCluster.getTemplate(0), broadCluster.getTemplate(0).reverse()).max();
    ASSERT_GT(m, 0.8);
    ASSERT_LT(m, 0.99);
    // Scales the score so that 1 gives 0 and 0.8 gives 1; a score of 0.9 would give 0.5.
    const double leadScore = (1 - m) / 0.2;

    struct Side {
        std::vector<Wave> waves = {};
        BeatAt at = {};
    };
    struct Case {
        const char* what;
        Side a;
        Side b;
        // Zero means alike and larger means further apart; -1 means that the clusters are too far
        // apart to merge, so it must not be read as a small distance.
        double distance;
    };
    // Differences count as squared fractions of their limit: 0.05 s of 0.1 s is 0.5, giving 0.25,
    // and a ratio difference of 0.02 against 0.04 gives the same. Lead scores are squared and
    // averaged over the compared leads, hence the division by 2 when only one of two leads
    // differs.
    const Case cases[] = {
        {"alike", {{up}}, {{up}}, 0},
        {"RR 0.05 s apart", {{up}, {.rrSec = 1.0, .meanRRSec = 1.0}}, {{up}, {.rrSec = 1.05, .meanRRSec = 1.05}}, 0.25},
        {"RR at the limit",
         {{up}, {.rrSec = lowRR, .meanRRSec = -1}},
         {{up}, {.rrSec = rrAtLimit, .meanRRSec = -1}},
         1},
        {"RR above the limit",
         {{up}, {.rrSec = lowRR, .meanRRSec = -1}},
         {{up}, {.rrSec = std::nextafter(rrAtLimit, 1.0), .meanRRSec = -1}},
         -1},
        {"RR 1.4 s and 2.1 s", {{up}, {.rrSec = 1.4}}, {{up}, {.rrSec = 2.1}}, -1},
        // Ratios 0 (no mean RR) and 0.02.
        {"ratio half the limit",
         {{up}, {.rrSec = 0.64, .meanRRSec = -1}},
         {{up}, {.rrSec = 0.64, .meanRRSec = 32}},
         0.25},
        {"ratio 0.79 and 0.96", {{up}, {.meanRRSec = 1 / 0.79}}, {{up}, {.meanRRSec = 1 / 0.96}}, -1},
        {"lead codes differ", {{up}, {.marks = {1, 1}}}, {{up}, {.marks = {1, -1}}}, -1},
        {"one lead unlike", {{up}}, {{up, down}}, -1},
        {"one lead a little unlike", {{up}}, {{up, wider}}, leadScore * leadScore / 2},
        {"both leads a little unlike", {{up}}, {{wider}}, leadScore * leadScore},
        // A lead outside the target's pattern is not compared.
        {"unlike on a silent lead", {{up}, {.marks = {1, 0}}}, {{up, down}, {.marks = {1, 0}}}, 0},
    };
    for (const Case& k : cases) {
        ScaleScene scene(2, 10);
        const TBeat a = scene.beat(k.a.waves, k.a.at);
        const TBeat b = scene.beat(k.b.waves, k.b.at);
        scene.finish();
        // The group stays empty: clusterDistance() works on the two clusters it is given, which
        // need not belong to the group.
        TBeatClusterGroup group(&scene.transform, 1);
        TBeatCluster ca(1, &scene.transform, 0.1, 0.2);
        TBeatCluster cb(2, &scene.transform, 0.1, 0.2);
        ca.addBeat(a);
        cb.addBeat(b);
        EXPECT_NEAR(group.clusterDistance(ca, cb), k.distance, 1e-9) << k.what;
    }
}

TEST(BeatClusterGroupTest, MergeTakesInTheOtherGroupAndMergesAlikeClusters)
{
    ScaleScene scene(2, 60);
    std::vector<TBeat> mine;
    std::vector<TBeat> theirs;
    for (int i = 0; i < 3; ++i)
        mine.push_back(scene.beat({up}));  // 1: up, 3 beats
    mine.push_back(scene.beat({down}));    // 2: down
    for (int i = 0; i < 2; ++i)
        theirs.push_back(scene.beat({up}));                                     // 100001: up, 2 beats
    theirs.push_back(scene.beat({up}, {.marks = {-1, -1}}));                    // 100002: other codes
    const TBeat slower = scene.beat({up}, {.rrSec = 1.05, .meanRRSec = 1.05});  // 200001
    scene.finish();

    // The three groups start their ids far apart, so a cluster taken over by another group keeps
    // its id without clashing with one already there.
    TBeatClusterGroup group(&scene.transform, 1);
    TBeatClusterGroup other(&scene.transform, 100001);
    TBeatClusterGroup late(&scene.transform, 200001);
    for (const TBeat& b : mine)
        group.addBeat(b);
    for (const TBeat& b : theirs)
        other.addBeat(b);
    late.addBeat(slower);
    std::vector<std::pair<int, int>> order;
    MergeLog first(&order, 1);
    MergeLog second(&order, 2);
    MergeLog gone;
    group.addObserver(&first);
    group.addObserver(&gone);
    group.addObserver(&second);
    // This observer is added twice and removed once, and must still hear nothing: a repeated
    // registration must not leave a second entry behind.
    group.addObserver(&gone);
    group.removeObserver(&gone);

    group.merge(other);
    // Sorted: 1 (3 beats), 100001 (2), 2 and 100002 (1 each): 100001 goes
    // into 1; 2 is unlike every earlier cluster and 100002 has other codes.
    EXPECT_EQ(first.merges, (std::vector<std::pair<int, int>>{{1, 100001}}));
    EXPECT_EQ(idsInOrder(group), (std::vector<int>{1, 2, 100002}));
    EXPECT_EQ(countsInOrder(group), (std::vector<int>{5, 1, 1}));
    // The merge empties the other group, including the cluster 100002 that found no partner and
    // moved over as it was.
    EXPECT_EQ(other.getClusterCount(), 0);

    group.merge(late);
    EXPECT_EQ(first.merges, (std::vector<std::pair<int, int>>{{1, 100001}, {1, 200001}}));
    EXPECT_EQ(second.merges, first.merges);
    // Each merge is told to the observers in the order they registered, and the first merge
    // reaches both before the second one is reported.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 100001}, {2, 100001}, {1, 200001}, {2, 200001}}));
    EXPECT_TRUE(gone.merges.empty());
    // A cluster absorbed by another is reported through clustersMerged() only; no clusterRemoved()
    // notice follows for the source.
    EXPECT_TRUE(first.removed.empty());
    EXPECT_EQ(countsInOrder(group), (std::vector<int>{6, 1, 1}));
    EXPECT_EQ(group.firstCluster()->getMembers().size(), 6u);
    // The merged RR is weighted by beats: five at 1.0 s and one at 1.05 s give about 1.0083 s,
    // where a plain mean of the two clusters would give 1.025 s.
    EXPECT_NEAR(group.firstCluster()->getRR(), (5 * 1.0 + 1.05) / 6, 1e-12);

    group.deleteClusters();
    EXPECT_EQ(group.getClusterCount(), 0);
}

// Leaves the group the first time it hears of a merge.
struct LeavingLog final : IBeatClusterGroupObserver {
    explicit LeavingLog(TBeatClusterGroup& group) : group_(group) {}
    void clustersMerged(int, int) override
    {
        ++merges;
        // This changes the observer list while the group is still going through it, which the
        // group has to tolerate.
        group_.removeObserver(this);
    }
    void clusterRemoved(int) override {}

    int merges = 0;

private:
    TBeatClusterGroup& group_;
};

TEST(BeatClusterGroupTest, AnObserverLeavingWhileItIsToldSkipsNoOther)
{
    ScaleScene scene(2, 30);
    scene.finish();
    TBeatClusterGroup group(&scene.transform, 1);
    LeavingLog leaving(group);
    MergeLog next;
    MergeLog last;
    // The leaving observer is placed first on purpose: if its removal shifted the list under a
    // running loop, the one after it would be skipped.
    group.addObserver(&leaving);
    group.addObserver(&next);
    group.addObserver(&last);
    // The notice is sent directly, so the test needs neither beats nor clusters.
    group.notifyClustersMerged(1, 2);
    group.notifyClustersMerged(1, 3);
    EXPECT_EQ(leaving.merges, 1);
    EXPECT_EQ(next.merges, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}}));
    EXPECT_EQ(last.merges, next.merges);
}

TEST(BeatClusterGroupTest, OnATieTheEarlierClusterTakesTheSource)
{
    // RRs 1.0 and 1.125 s (ratios 1) are two clusters, 1 and 2; one of
    // 1.0625 s lies exactly halfway, as alike to both. The earlier of the two
    // in the group's order takes it: 1 while the counts are equal, 2 once it
    // is larger.
    for (const int fastCount : {1, 2}) {
        ScaleScene scene(2, 30);
        // These RRs are exact in doubles, and so is the mean of two beats at 1.125 s, so both
        // distances are exactly equal; rounding could otherwise break the tie.
        std::vector<TBeat> mine{scene.beat({up}, {.rrSec = 1.0, .meanRRSec = 1.0})};
        for (int i = 0; i < fastCount; ++i)
            mine.push_back(scene.beat({up}, {.rrSec = 1.125, .meanRRSec = 1.125}));
        const TBeat halfway = scene.beat({up}, {.rrSec = 1.0625, .meanRRSec = 1.0625});
        scene.finish();
        TBeatClusterGroup group(&scene.transform, 1);
        TBeatClusterGroup other(&scene.transform, 100001);
        for (const TBeat& b : mine)
            group.addBeat(b);
        other.addBeat(halfway);
        ASSERT_EQ(group.getClusterCount(), 2);
        MergeLog log;
        group.addObserver(&log);
        group.merge(other);
        const int target = fastCount == 1 ? 1 : 2;
        // Exactly one merge is expected. With one fast beat, cluster 1 then has a mean RR of
        // 1.03125 s, only 0.09375 s from cluster 2 and so within the limit, yet those two are not
        // merged in the same pass.
        EXPECT_EQ(log.merges, (std::vector<std::pair<int, int>>{{target, 100001}})) << fastCount;
    }
}

}  // namespace

}  // namespace beat_cluster_group_test
