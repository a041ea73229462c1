#pragma once
// Gathers beats into morphology clusters: each beat joins the first cluster,
// largest first, that it matches, or starts a new one. A group can take in
// another group's clusters and then merges the alike ones; its observers
// hear of every merge.
//
// findCluster tries the clusters in order (largest first) and takes the
// first that passes every test, cheap ones first (L = the scale signal's
// leads):
//  1. L <= 4: the beat detected on exactly the cluster's lead pattern;
//  2. the lead codes match (TBeatCluster::matchesLeadCodes);
//  3. RR distance at most 0.1 s; 4. RR ratio distance at most 0.04;
//  5. L > 4: the best correlation over the pattern's leads where the beat
//     detected is at least 0.95 (0 without such a lead); L <= 4: every lead
//     of the pattern correlates at least 0.8.
// New clusters take ids from the first id on, windows of 0.1 s before and
// 0.2 s after the fiducial point. Clusters stay sorted by member count,
// largest first; equal counts keep their order.
//
// merge(other) appends the other group's clusters (this group now owns
// them; other is left empty), sorts, then for every cluster from the second
// on finds among the earlier unmerged ones the nearest by clusterDistance
// (not negative, strictly smaller than 999999.9 and than any earlier
// candidate's, so ties go to the earlier cluster), merges it into that one,
// tells clustersMerged(target, source) and marks it merged; the merged
// clusters are then deleted and the rest sorted.
//
// clusterDistance(a, b), a the earlier (target): -1 (never merge) when the
// lead codes differ on a lead, when one RR is below 1.5 s and the other above
// 2.0 s, when the RRs differ by more than 0.1 s, when one ratio is below 0.8
// and the other above 0.95, when the ratios differ by more than 0.04, or when
// a lead of a's pattern correlates below 0.8; otherwise r² + q² + (sum of
// the squared lead scores) / L with r = RR difference / 0.1, q = ratio
// difference / 0.04 and a lead score (1 - m) / 0.2 for a peak correlation m
// (1 at m = 0.8, 0 outside a's pattern).
//
// The group owns its clusters. One thread at a time, any thread; nothing here throws.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ObserverList.h"
#include "signal/core/VectorPropio.h"

class IBeatClusterGroupObserver;
class TBeat;
class TBeatCluster;
class TWaveletTransform;

class TBeatClusterGroup {
public:
    static constexpr double beforeSec = 0.1;
    static constexpr double afterSec = 0.2;
    static constexpr double leadCorrelationLimit = 0.8;  // every pattern lead, L <= 4
    static constexpr double correlationLimit = 0.95;     // best lead, L > 4
    static constexpr double rrLimitSec = 0.1;
    static constexpr double rrRatioLimit = 0.04;
    static constexpr int fewLeads = 4;

    // The transform is not owned and outlives the group.
    TBeatClusterGroup(TWaveletTransform* transform, int firstId);
    ~TBeatClusterGroup();
    TBeatClusterGroup(const TBeatClusterGroup&) = delete;
    TBeatClusterGroup& operator=(const TBeatClusterGroup&) = delete;

    void deleteClusters();
    int getClusterCount() const { return static_cast<int>(clusters_.size()); }
    // A walk over the clusters in their order; null after the last.
    TBeatCluster* firstCluster();
    TBeatCluster* nextCluster();

    void addObserver(IBeatClusterGroupObserver* observer);
    // Removes every entry of it; an observer may leave while it is told.
    void removeObserver(IBeatClusterGroupObserver* observer);

    // The id of the cluster the beat joined.
    int addBeat(const TBeat& beat);
    TBeatCluster* findCluster(const TBeat& beat);
    TBeatCluster* createCluster();
    void sortClusters();
    void merge(TBeatClusterGroup& other);
    void notifyClustersMerged(int targetId, int sourceId);
    double clusterDistance(const TBeatCluster& a, const TBeatCluster& b) const;

private:
    // The beat's vectors at unit norm, per lead, each read when first needed.
    using BeatVectors = std::vector<std::optional<VectorPropio>>;

    bool correlates(const TBeatCluster& cluster, const TBeat& beat, BeatVectors& vectors) const;

    TWaveletTransform* transform_;
    int leadCount_;
    int nextId_;
    std::vector<std::unique_ptr<TBeatCluster>> clusters_;
    std::size_t cursor_ = 0;
    ObserverList<IBeatClusterGroupObserver> observers_;
};
