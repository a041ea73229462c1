/*
 * Keeps the member ids of one beat class together with running sums, so that the average shape,
 * mean RR and lead figures come from a division instead of a pass over the beats. Beats that join
 * or leave go through applyBeat with opposite signs, while merge adds the other class's sums
 * directly. Ids and sums must change together, because the averages divide the sums by the number
 * of ids. Beats are read into local objects, so writeCode has to store the class code back through
 * the beat list.
 */
#include "classification/classes/BeatClass.h"

#include <algorithm>

#include "classification/classes/BeatClassification.h"
#include "classification/classes/LabelText.h"
#include "platform/Exception.h"
#include "platform/Saturate.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/core/Signal.h"

namespace {

// Beat window around a lead's fiducial time, s.
constexpr double windowBeforeSec = 0.1;
constexpr double windowAfterSec = 0.4;

// The addition is done in long long, so two int-sized operands cannot overflow before the result
// is narrowed.
int saturatingAdd(int sum, long long value)
{
    return saturatingCast<int>(static_cast<long long>(sum) + value);
}

}  // namespace

// The template length is fixed here from the sampling rate: at 250 Hz, 0.5 s gives 125 samples.
// templateLength_ must stay declared before templateSums_, whose vectors are sized from it.
TBeatClass::TBeatClass(int code, TSignal* signal, TBeatList* beatList)
    : code_(code),
      signal_(signal),
      beatList_(beatList),
      templateLength_(ExtendedPrecision::truncate(
          (static_cast<long double>(windowBeforeSec) + static_cast<long double>(windowAfterSec)) *
          signal->getSampleRate())),
      templateSums_(static_cast<std::size_t>(signal->getChannelCount()), VectorPropio(templateLength_)),
      leadIntegerSums_(static_cast<std::size_t>(signal->getChannelCount()), 0),
      leadSumsSec_(static_cast<std::size_t>(signal->getChannelCount()), 0.0)
{
}

void TBeatClass::addBeat(int beatId)
{
    TBeat beat;
    // The read must succeed before the id is listed; otherwise the id would count in the averages
    // with nothing in the sums.
    if (!beatList_->getBeatById(beatId, beat)) return;
    beatIds_.push_back(beatId);
    applyBeat(beat, +1);
    changed_ = true;
    writeCode(beat);
}

void TBeatClass::addUnlistedBeat(const TBeat& beat)
{
    beatIds_.push_back(beat.getId());
    applyBeat(beat, +1);
}

void TBeatClass::removeBeat(int beatId)
{
    const auto entry = std::find(beatIds_.begin(), beatIds_.end(), beatId);
    if (entry == beatIds_.end()) return;
    TBeat beat;
    // Read before the erase: a beat that cannot be read stays a member, since its share could not
    // be taken off the sums.
    if (!beatList_->getBeatById(beatId, beat)) return;
    beatIds_.erase(entry);
    applyBeat(beat, -1);
    changed_ = true;
}

void TBeatClass::merge(const TBeatClass& other)
{
    // Merging with itself would append to the vector being iterated, which invalidates the loop's
    // iterators.
    if (&other == this) return;
    for (const int beatId : other.beatIds_) {
        // Listed even when the beat cannot be read, because other's sums, added below, already
        // include its share.
        beatIds_.push_back(beatId);
        TBeat beat;
        if (beatList_->getBeatById(beatId, beat)) writeCode(beat);
    }
    for (int lead = 0; lead < getLeadCount() && lead < other.getLeadCount(); ++lead) {
        const auto i = static_cast<std::size_t>(lead);
        templateSums_[i] += other.templateSums_[i];
        leadIntegerSums_[i] = saturatingAdd(leadIntegerSums_[i], other.leadIntegerSums_[i]);
        leadSumsSec_[i] += other.leadSumsSec_[i];
    }
    rrSumSec_ += other.rrSumSec_;
    rrDifferenceSumSec_ += other.rrDifferenceSumSec_;
    changed_ = true;
}

// The RR sums hold each beat's values as they stood when it joined, so they go stale when the
// beats' RR values are changed later. Template and lead sums are not touched.
void TBeatClass::recomputeRR()
{
    rrSumSec_ = 0.0;
    rrDifferenceSumSec_ = 0.0;
    TBeat beat;
    for (const int beatId : beatIds_) {
        if (!beatList_->getBeatById(beatId, beat)) continue;
        rrSumSec_ += beat.getBeatValue(TBeat::rrValue);
        rrDifferenceSumSec_ += beat.getBeatValue(TBeat::rrValue) - beat.getBeatValue(TBeat::meanRRValue);
    }
    changed_ = true;
}

bool TBeatClass::getBeat(int index, TBeat& out) const
{
    if (index < 0 || index >= getBeatCount()) return false;
    return beatList_->getBeatById(beatIds_[static_cast<std::size_t>(index)], out);
}

VectorPropio TBeatClass::getTemplate(int lead) const
{
    if (beatIds_.empty() || !isLead(lead)) return VectorPropio(templateLength_);
    VectorPropio average = VectorPropio::scale(1.0 / getBeatCount(), templateSums_[static_cast<std::size_t>(lead)]);
    // The average of unit vectors is in general shorter than 1, so it is normalised again: two
    // windows at right angles average to length 0.71.
    average.normalize();
    return average;
}

double TBeatClass::getMeanRR() const
{
    return beatIds_.empty() ? 0.0 : rrSumSec_ / getBeatCount();
}

double TBeatClass::getMeanRRDifference() const
{
    return beatIds_.empty() ? 0.0 : rrDifferenceSumSec_ / getBeatCount();
}

int TBeatClass::getLeadSign(int lead) const
{
    const int sum = getLeadIntegerSum(lead);
    // Each comparison yields 0 or 1, so a sum of -3 gives 0 - 1 = -1.
    return (sum > 0) - (sum < 0);
}

double TBeatClass::getLeadMean(int lead) const
{
    return beatIds_.empty() ? 0.0 : getLeadSum(lead) / getBeatCount();
}

VectorPropio TBeatClass::getBeatVector(const TBeat& beat, int lead) const
{
    VectorPropio window(templateLength_);
    if (!isLead(lead)) return window;
    // The start may lie before the recording: a fiducial time of 0.05 s at 200 Hz puts it about 10
    // samples ahead of sample 0.
    const long double startSec =
        static_cast<long double>(beat.getLeadValue(lead, TBeat::fiducialColumn)) - windowBeforeSec;
    const int start = ExtendedPrecision::truncate(startSec * signal_->getSampleRate());
    signal_->getSamples(lead, start, templateLength_, window.getData());
    // Removing the mean keeps a constant baseline offset out of the norm, and so out of the
    // templates.
    window.subtract(window.mean());
    return window;
}

void TBeatClass::setLabel(int basicType, const char* subtype)
{
    if (basicType < 0 || basicType > 4) throw Exception("TBeatClass::setLabel : el código de tipo no es válido");
    const std::string newSubtype = subtype != nullptr ? subtype : "";
    // The result is not used; the call is made for the exception it throws on a subtype that
    // cannot be stored.
    if (!newSubtype.empty()) labelText::subtypeOnDisk(newSubtype, "TBeatClass::setLabel");
    std::string newLabel = TBeatClassification::getBasicTypeLabel(basicType);
    if (!newSubtype.empty()) newLabel += "/" + newSubtype;

    // The checks that can refuse the label have all run on local values, so a refused label leaves
    // the old one in place.
    basicType_ = basicType;
    subtype_ = newSubtype;
    label_ = std::move(newLabel);
    changed_ = true;
}

VectorPropio TBeatClass::getTemplateSum(int lead) const
{
    return isLead(lead) ? templateSums_[static_cast<std::size_t>(lead)] : VectorPropio(templateLength_);
}

void TBeatClass::setTemplateSum(int lead, std::span<const double> values)
{
    // Values of another length are ignored without marking the class changed, since every sum must
    // keep the template length for additions to line up.
    if (!isLead(lead) || values.size() != static_cast<std::size_t>(templateLength_)) return;
    templateSums_[static_cast<std::size_t>(lead)] = VectorPropio(values.data(), templateLength_);
    changed_ = true;
}

int TBeatClass::getLeadIntegerSum(int lead) const
{
    return isLead(lead) ? leadIntegerSums_[static_cast<std::size_t>(lead)] : 0;
}

void TBeatClass::setLeadIntegerSum(int lead, int sum)
{
    if (!isLead(lead)) return;
    leadIntegerSums_[static_cast<std::size_t>(lead)] = sum;
    changed_ = true;
}

double TBeatClass::getLeadSum(int lead) const
{
    return isLead(lead) ? leadSumsSec_[static_cast<std::size_t>(lead)] : 0.0;
}

void TBeatClass::setLeadSum(int lead, double sum)
{
    if (!isLead(lead)) return;
    leadSumsSec_[static_cast<std::size_t>(lead)] = sum;
    changed_ = true;
}

// Adding and then removing a beat whose values did not change cancels out, apart from rounding and
// a lead integer sum that reached its limit in between.
void TBeatClass::applyBeat(const TBeat& beat, int sign)
{
    for (int lead = 0; lead < getLeadCount(); ++lead) {
        const auto i = static_cast<std::size_t>(lead);
        VectorPropio window = getBeatVector(beat, lead);
        // At unit norm each beat weighs the same in the template, whatever its amplitude.
        window.normalize();
        if (sign > 0)
            templateSums_[i] += window;
        else
            templateSums_[i] -= window;
        const int polarity = saturatingCast<int>(beat.getLeadValue(lead, TBeat::qrsPolarityColumn));
        // The product is formed in long long because negating the smallest int would not fit in an
        // int.
        leadIntegerSums_[i] = saturatingAdd(leadIntegerSums_[i], static_cast<long long>(sign) * polarity);
        // A lead without a width adds nothing, yet the beat still counts in getLeadMean: widths of
        // 0.10 s and none give 0.05 s.
        if (beat.hasLeadValue(lead, TBeat::qrsWidthColumn))
            leadSumsSec_[i] += sign * beat.getLeadValue(lead, TBeat::qrsWidthColumn);
    }
    const double rr = beat.getBeatValue(TBeat::rrValue);
    rrSumSec_ += sign * rr;
    // An RR of 0.9 s against a mean RR of 0.8 s adds 0.1 when the beat joins and takes 0.1 off
    // when it leaves.
    rrDifferenceSumSec_ += sign * (rr - beat.getBeatValue(TBeat::meanRRValue));
}

void TBeatClass::writeCode(TBeat& beat) const
{
    beat.setClassId(code_);
    beatList_->updateBeat(beat);
}
