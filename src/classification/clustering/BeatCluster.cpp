/*
 * Keeps a running picture of beats that look alike and measures how close another beat comes to
 * it. Beat windows are cut, thinned and brought to unit norm in the same way for the templates and
 * for the beats compared with them, so lengths and scales agree. The comparing methods change
 * nothing; only addBeat and merge move the templates, RR, ratio and members. The first addBeat
 * fixes the lead pattern and codes, so before it no beat matches the codes.
 */
#include "classification/clustering/BeatCluster.h"

#include <cmath>

#include "classification/classes/BeatClass.h"
#include "platform/Saturate.h"
#include "signal/beats/Beat.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/core/Signal.h"
#include "signal/wavelets/WaveletTransform.h"

namespace {

// Two halvings turn 75 samples into 38 and then 19. Templates and beat vectors both pass through
// here, which keeps their lengths equal for the sums in addBeat.
VectorPropio halvedTwice(const VectorPropio& v) { return VectorPropio::downsample(VectorPropio::downsample(v)); }

VectorPropio unit(VectorPropio v)
{
    v.normalize();
    return v;
}

}  // namespace

// Members are initialised in the order the class declares them, so scale_ must stay declared ahead
// of windowLength_ and the per-lead vectors, which read it.
TBeatCluster::TBeatCluster(int id, TWaveletTransform* transform, double beforeSec, double afterSec)
    : id_(id),
      scale_(transform->getScale(scaleIndex)),
      beforeSec_(beforeSec),
      windowLength_(ExtendedPrecision::truncate(
          (static_cast<long double>(beforeSec) + static_cast<long double>(afterSec)) * scale_->getSampleRate())),
      pattern_(static_cast<std::size_t>(scale_->getChannelCount()), false),
      codes_(static_cast<std::size_t>(scale_->getChannelCount()), 0),
      templates_(static_cast<std::size_t>(scale_->getChannelCount()), halvedTwice(VectorPropio(windowLength_)))
{
}

double TBeatCluster::rrRatioOf(const TBeat& beat)
{
    const double meanRR = beat.getBeatValue(TBeat::meanRRValue);
    return meanRR > 0 ? beat.getBeatValue(TBeat::rrValue) / meanRR : 0.0;
}

int TBeatCluster::leadMark(const TBeat& beat, int lead)
{
    return saturatingCast<int>(beat.getLeadValue(lead, TBeat::qrsPolarityColumn));
}

VectorPropio TBeatCluster::getBeatVector(const TBeat& beat, int lead) const
{
    VectorPropio window(windowLength_);
    const long double startSec =
        static_cast<long double>(beat.getLeadValue(lead, TBeat::fiducialColumn)) - static_cast<long double>(beforeSec_);
    const int start = ExtendedPrecision::truncate(startSec * scale_->getSampleRate());
    scale_->getSamples(lead, start, windowLength_, window.getData());
    return halvedTwice(window);
}

bool TBeatCluster::hasLead(int lead) const
{
    return lead >= 0 && lead < getLeadCount() && pattern_[static_cast<std::size_t>(lead)];
}

int TBeatCluster::getLeadCode(int lead) const
{
    return lead >= 0 && lead < getLeadCount() ? codes_[static_cast<std::size_t>(lead)] : 0;
}

bool TBeatCluster::matchesLeadPattern(const TBeat& beat) const
{
    for (int lead = 0; lead < getLeadCount(); ++lead) {
        if ((leadMark(beat, lead) != 0) != hasLead(lead)) return false;
    }
    return true;
}

bool TBeatCluster::matchesLeadCodes(const TBeat& beat) const
{
    bool shared = false;
    for (int lead = 0; lead < getLeadCount(); ++lead) {
        const int code = getLeadCode(lead);
        const int mark = leadMark(beat, lead);
        if (code == 0 || mark == 0) continue;
        // One differing mark refuses the beat whatever the other leads say: codes 1, 0, -1 accept
        // marks 1, 1, -1 but refuse 1, 1, 1.
        if (code != mark) return false;
        shared = true;
    }
    return shared;
}

double TBeatCluster::correlation(const TBeat& beat, int lead) const
{
    return correlation(unit(getBeatVector(beat, lead)), lead);
}

// Reversing one side turns the convolution into a cross-correlation, and its peak lets a beat
// match although its fiducial point sits slightly off. The lead must be in range, as getTemplate
// does not check it.
double TBeatCluster::correlation(const VectorPropio& unitBeatVector, int lead) const
{
    return VectorPropio::convolve(unitBeatVector.reverse(), getTemplate(lead)).max();
}

double TBeatCluster::getRRDistance(const TBeat& beat) const
{
    return std::abs(rrSec_ - beat.getBeatValue(TBeat::rrValue));
}

double TBeatCluster::getRRRatioDistance(const TBeat& beat) const
{
    return std::abs(rrRatio_ - rrRatioOf(beat));
}

void TBeatCluster::addBeat(const TBeat& beat)
{
    const double w = weight_;
    // Must run before the count is raised, since a count of 0 is what marks the first beat.
    if (memberCount_ == 0) {
        for (int lead = 0; lead < getLeadCount(); ++lead) {
            const auto i = static_cast<std::size_t>(lead);
            codes_[i] = leadMark(beat, lead);
            pattern_[i] = codes_[i] != 0;
        }
    }
    ++memberCount_;
    for (int lead = 0; lead < getLeadCount(); ++lead) {
        VectorPropio& t = templates_[static_cast<std::size_t>(lead)];
        t = unit(VectorPropio::add(VectorPropio::scale(w, unit(getBeatVector(beat, lead))), VectorPropio::scale(1 - w, t)));
    }
    // At w = 1 the starting values drop out entirely; the weight then halves with each beat. RRs
    // of 0.8, 0.9 and 1.0 s in turn give 0.8, 0.85 and 0.8875.
    rrSec_ = (1 - w) * rrSec_ + w * beat.getBeatValue(TBeat::rrValue);
    rrRatio_ = (1 - w) * rrRatio_ + w * rrRatioOf(beat);
    weight_ = w * 0.5;
    members_.insert(beat.getId());
}

void TBeatCluster::merge(const TBeatCluster& other)
{
    if (&other == this) return;
    const double total = static_cast<double>(memberCount_) + other.memberCount_;
    // Two empty clusters have nothing to weigh, and the shares below would divide by 0.
    if (total <= 0) return;
    // Counts of 30 and 10 give shares of 0.75 and 0.25, so RRs of 0.8 and 0.9 s become 0.825. Both
    // shares are taken before memberCount_ grows.
    const double a = memberCount_ / total;
    const double b = other.memberCount_ / total;
    for (int lead = 0; lead < getLeadCount() && lead < other.getLeadCount(); ++lead) {
        VectorPropio& t = templates_[static_cast<std::size_t>(lead)];
        t = unit(VectorPropio::add(VectorPropio::scale(a, t), VectorPropio::scale(b, other.getTemplate(lead))));
    }
    rrSec_ = a * rrSec_ + b * other.rrSec_;
    rrRatio_ = a * rrRatio_ + b * other.rrRatio_;
    memberCount_ += other.memberCount_;
    members_.insert(other.members_.begin(), other.members_.end());
}

void TBeatCluster::moveBeatsTo(TBeatClass& beatClass) const
{
    for (const int id : members_)
        beatClass.addBeat(id);
}
