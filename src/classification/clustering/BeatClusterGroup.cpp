/*
 * Sorts beats into clusters as they arrive and later folds another group's clusters into its own.
 * Each added beat is tested against the clusters in their present order, joins the first that
 * accepts it or opens a new one, and the list is then sorted again, so large clusters get the
 * first say. Merging compares whole clusters by a distance instead and takes the nearest, not the
 * first. Clusters are held by pointer, so sorting moves the pointers and leaves the clusters in
 * place.
 */
#include "classification/clustering/BeatClusterGroup.h"

#include <algorithm>
#include <cmath>

#include "classification/clustering/BeatCluster.h"
#include "classification/clustering/BeatClusterGroupObserver.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/wavelets/WaveletTransform.h"

namespace {

// Negative, so that the test for a distance of at least 0 in merge drops the pair; a real distance
// is a sum of squares and cannot fall below 0.
constexpr double noDistance = -1;
constexpr double farthest = 999999.9;

// One value below `low` and the other above `high`.
bool apart(double a, double b, double low, double high)
{
    return (a < low && b > high) || (b < low && a > high);
}

// Both inputs are templates already at unit norm, so the peak is at most 1 and needs no scaling
// here.
double correlationPeak(const VectorPropio& a, const VectorPropio& b)
{
    return VectorPropio::convolve(a, b.reverse()).max();
}

}  // namespace

TBeatClusterGroup::TBeatClusterGroup(TWaveletTransform* transform, int firstId)
    : transform_(transform),
      leadCount_(transform->getScale(TBeatCluster::scaleIndex)->getChannelCount()),
      nextId_(firstId)
{
}

TBeatClusterGroup::~TBeatClusterGroup() = default;

void TBeatClusterGroup::deleteClusters()
{
    clusters_.clear();
}

TBeatCluster* TBeatClusterGroup::firstCluster()
{
    cursor_ = 0;
    return nextCluster();
}

// The cursor is an index into the live list: adding a beat, sorting or merging during a walk can
// make it skip or repeat clusters. It also belongs to the group, so two walks cannot be nested.
TBeatCluster* TBeatClusterGroup::nextCluster()
{
    return cursor_ < clusters_.size() ? clusters_[cursor_++].get() : nullptr;
}

void TBeatClusterGroup::addObserver(IBeatClusterGroupObserver* observer)
{
    observers_.add(observer);
}

void TBeatClusterGroup::removeObserver(IBeatClusterGroupObserver* observer)
{
    observers_.remove(observer);
}

int TBeatClusterGroup::addBeat(const TBeat& beat)
{
    TBeatCluster* cluster = findCluster(beat);
    if (cluster == nullptr) cluster = createCluster();
    cluster->addBeat(beat);
    const int id = cluster->getId();
    // Sorting comes after the beat is counted, because the new count decides the cluster's place.
    sortClusters();
    return id;
}

TBeatCluster* TBeatClusterGroup::findCluster(const TBeat& beat)
{
    // Shared by all the clusters tried for this beat. They read the same scale with the same
    // window, so a vector cut through one cluster serves the others, and beats refused by the
    // cheap tests cost no cutting at all.
    BeatVectors vectors(static_cast<std::size_t>(leadCount_));
    for (const auto& cluster : clusters_) {
        if (leadCount_ <= fewLeads && !cluster->matchesLeadPattern(beat)) continue;
        if (!cluster->matchesLeadCodes(beat)) continue;
        if (cluster->getRRDistance(beat) > rrLimitSec) continue;
        if (cluster->getRRRatioDistance(beat) > rrRatioLimit) continue;
        if (correlates(*cluster, beat, vectors)) return cluster.get();
    }
    return nullptr;
}

bool TBeatClusterGroup::correlates(const TBeatCluster& cluster, const TBeat& beat, BeatVectors& vectors) const
{
    const auto correlation = [&](int lead) {
        auto& v = vectors[static_cast<std::size_t>(lead)];
        if (!v) {
            v = cluster.getBeatVector(beat, lead);
            v->normalize();
        }
        return cluster.correlation(*v, lead);
    };
    // With many leads one good lead is enough: peaks of 0.6, 0.7 and 0.96 pass, while 0.94 on
    // every lead does not. Without a usable lead best stays 0 and the cluster is refused.
    if (leadCount_ > fewLeads) {
        double best = 0;
        bool any = false;
        for (int lead = 0; lead < leadCount_; ++lead) {
            if (!cluster.hasLead(lead) || TBeatCluster::leadMark(beat, lead) == 0) continue;
            const double c = correlation(lead);
            best = any ? std::max(best, c) : c;
            any = true;
        }
        return best >= correlationLimit;
    }
    // With few leads a single weak one refuses the cluster: 0.99 and 0.79 fail. The beat's own
    // marks need no check here, because findCluster has already matched the lead pattern.
    for (int lead = 0; lead < leadCount_; ++lead) {
        if (cluster.hasLead(lead) && correlation(lead) < leadCorrelationLimit) return false;
    }
    return true;
}

TBeatCluster* TBeatClusterGroup::createCluster()
{
    clusters_.push_back(std::make_unique<TBeatCluster>(nextId_++, transform_, beforeSec, afterSec));
    return clusters_.back().get();
}

void TBeatClusterGroup::sortClusters()
{
    // Insertion sort: a cluster moves ahead only past clusters with fewer
    // members, so after a beat only the cluster that grew moves.
    for (std::size_t i = 1; i < clusters_.size(); ++i) {
        for (std::size_t j = i; j > 0 && clusters_[j - 1]->getBeatCount() < clusters_[j]->getBeatCount(); --j)
            std::swap(clusters_[j - 1], clusters_[j]);
    }
}

void TBeatClusterGroup::merge(TBeatClusterGroup& other)
{
    if (&other == this) return;
    for (auto& cluster : other.clusters_)
        clusters_.push_back(std::move(cluster));
    other.clusters_.clear();
    sortClusters();

    // The flags go by position in clusters_, so nothing may be sorted or removed until the loop
    // below has ended.
    std::vector<bool> merged(clusters_.size(), false);
    for (std::size_t i = 1; i < clusters_.size(); ++i) {
        TBeatCluster& source = *clusters_[i];
        std::optional<std::size_t> target;
        double best = farthest;
        // Only earlier clusters not yet merged can be targets, so a source never goes into one
        // that is about to be dropped. A target's template and RR have already moved with the
        // clusters it took in, so later sources are measured against the merged values.
        for (std::size_t j = 0; j < i; ++j) {
            if (merged[j]) continue;
            const double distance = clusterDistance(*clusters_[j], source);
            if (distance >= 0 && distance < best) {
                best = distance;
                target = j;
            }
        }
        if (!target) continue;
        clusters_[*target]->merge(source);
        // The source still exists at this point, as the flagged clusters are dropped only after
        // the loop, so its id can be read.
        notifyClustersMerged(clusters_[*target]->getId(), source.getId());
        merged[i] = true;
    }

    std::vector<std::unique_ptr<TBeatCluster>> kept;
    for (std::size_t i = 0; i < clusters_.size(); ++i) {
        if (!merged[i]) kept.push_back(std::move(clusters_[i]));
    }
    clusters_ = std::move(kept);
    sortClusters();
}

void TBeatClusterGroup::notifyClustersMerged(int targetId, int sourceId)
{
    observers_.notify([&](IBeatClusterGroupObserver& observer) { observer.clustersMerged(targetId, sourceId); });
}

double TBeatClusterGroup::clusterDistance(const TBeatCluster& a, const TBeatCluster& b) const
{
    for (int lead = 0; lead < leadCount_; ++lead) {
        if (a.getLeadCode(lead) != b.getLeadCode(lead)) return noDistance;
    }
    if (apart(a.getRR(), b.getRR(), 1.5, 2.0)) return noDistance;
    const double d = std::abs(a.getRR() - b.getRR());
    if (d > rrLimitSec) return noDistance;
    const double r = d < rrLimitSec ? d / rrLimitSec : 1.0;
    if (apart(a.getRRRatio(), b.getRRRatio(), 0.8, 0.95)) return noDistance;
    const double e = std::abs(a.getRRRatio() - b.getRRRatio());
    if (e > rrRatioLimit) return noDistance;
    const double q = e < rrRatioLimit ? e / rrRatioLimit : 1.0;

    // Example with two leads, one of them in the pattern: RRs 0.05 s apart give r = 0.5, ratios
    // 0.02 apart give q = 0.5, and a peak of 0.9 scores 0.5. The distance is 0.25 + 0.25 + 0.25 /
    // 2 = 0.625.
    double leadScores = 0;
    for (int lead = 0; lead < leadCount_; ++lead) {
        if (!a.hasLead(lead)) continue;
        const double m = correlationPeak(a.getTemplate(lead), b.getTemplate(lead));
        if (m < leadCorrelationLimit) return noDistance;
        const double score = m > leadCorrelationLimit ? (1 - m) / (1 - leadCorrelationLimit) : 1.0;
        leadScores += score * score;
    }
    return r * r + q * q + leadScores / leadCount_;
}
