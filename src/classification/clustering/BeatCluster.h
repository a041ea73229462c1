#pragma once
// One morphology cluster of the clustering classifier: beats that look alike
// on one wavelet scale of a 250 Hz view of the recording, with a running
// template per lead, a running RR and a running RR ratio (RR / mean RR).
// Its group creates, fills and merges it; the clusterizer empties it into a
// beat class.
//
// Beat vector of a lead: window-length samples (scale rate × (before +
// after), truncated: 75 at 250 Hz) of the lead's scale signal from
// trunc((fiducial time of the lead - before) × rate), samples outside the
// signal reading 0, then halved twice by keeping the even elements (19
// values for 75). It is neither normalised nor centred.
//
// Running values: the k-th beat added weighs 2^-(k-1): template =
// normalise(w × beat vector at unit norm + (1 - w) × template), RR and RR
// ratio likewise, so they rest on the first beats of the cluster. The lead
// pattern (which leads detected) and the lead codes (lead value 6 truncated)
// are the first beat's.
//
// Lead value 6 is the detector's per-lead mark: ±1 where the lead took part
// in the detection, 0 where it did not; it is read truncated to an integer.
// Only the leads of the scale signal are used. Nothing here throws. Main
// thread only.

#include <array>
#include <set>
#include <vector>

#include "signal/core/VectorPropio.h"

class TBeat;
class TBeatClass;
class TSignal;
class TWaveletTransform;

class TBeatCluster {
public:
    // The scale read is index 2 of the transform (scale 2^3, see
    // TECGWaveletTransform). The transform is not owned and outlives the cluster.
    static constexpr int scaleIndex = 2;

    TBeatCluster(int id, TWaveletTransform* transform, double beforeSec, double afterSec);
    TBeatCluster(const TBeatCluster&) = delete;
    TBeatCluster& operator=(const TBeatCluster&) = delete;

    int getId() const { return id_; }
    // Beats added, those of merged clusters included.
    int getBeatCount() const { return memberCount_; }
    int getLeadCount() const { return static_cast<int>(templates_.size()); }
    int getWindowLength() const { return windowLength_; }

    VectorPropio getBeatVector(const TBeat& beat, int lead) const;
    bool hasLead(int lead) const;
    int getLeadCode(int lead) const;
    // The beat detected on exactly the leads of the pattern.
    bool matchesLeadPattern(const TBeat& beat) const;
    // Where both the cluster's code and the beat's mark are not 0 they are
    // equal, and there is at least one such lead.
    bool matchesLeadCodes(const TBeat& beat) const;
    // The peak of the cross-correlation of the beat vector at unit norm with
    // the lead's template: at most 1.
    double correlation(const TBeat& beat, int lead) const;
    // The same for a beat vector already brought to unit norm.
    double correlation(const VectorPropio& unitBeatVector, int lead) const;
    // |RR - the beat's RR|.
    double getRRDistance(const TBeat& beat) const;
    // |RR ratio - the beat's RR / mean RR| (the beat's ratio 0 without a mean RR above 0).
    double getRRRatioDistance(const TBeat& beat) const;

    void addBeat(const TBeat& beat);
    // Takes in other's members and, weighted by the member counts, its
    // templates, RR and ratio; the weight, pattern and codes stay this
    // cluster's. other is left as it was; merging with itself does nothing.
    void merge(const TBeatCluster& other);
    // Adds every member to the class (which writes the class code into each
    // beat), in ascending id order. The cluster keeps its members.
    void moveBeatsTo(TBeatClass& beatClass) const;

    const VectorPropio& getTemplate(int lead) const { return templates_[static_cast<std::size_t>(lead)]; }
    double getRR() const { return rrSec_; }
    double getRRRatio() const { return rrRatio_; }
    double getWeight() const { return weight_; }
    const std::set<int>& getMembers() const { return members_; }

    // The beat's RR over its mean RR; 0 when the mean RR is not above 0.
    static double rrRatioOf(const TBeat& beat);
    // Lead value 6 of the beat, truncated.
    static int leadMark(const TBeat& beat, int lead);

private:
    int id_;
    TSignal* scale_;
    double beforeSec_;
    int windowLength_;
    int memberCount_ = 0;
    std::set<int> members_;
    std::vector<bool> pattern_;
    std::vector<int> codes_;
    std::vector<VectorPropio> templates_;
    double rrSec_ = 0;
    double rrRatio_ = 0;
    double weight_ = 1.0;
};
