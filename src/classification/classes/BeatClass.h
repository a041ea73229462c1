#pragma once
// One morphology class of the beats of a recording: its member beats, its
// code, its basic type with an optional subtype and the label built from
// them, and running sums from which the average beat shape of every lead, the
// mean RR and the per-lead figures are read without a pass over the members.
//
// Members are beat ids, read by id from the beat list (getBeatById): from the
// live ring only while it still holds the beat.
//
// Adding a beat (addBeat, merge) writes the class code into the beat and
// rewrites it in the beat list; taking a beat out (removeBeat) writes nothing:
// whoever takes it out adds it to its next class. The class owns no beat and
// neither the signal nor the beat list.
//
// Beat window of a lead: template-length samples (rate × 0.5 s) from 0.1 s
// before the lead's fiducial time (lead column 0), mean removed; samples
// outside the recording read as 0.
//
// Invariant: the sums are those of the present members, each counted with
// what it held when it was added or removed. An id the beat list cannot read
// is never written: addBeat and removeBeat ignore it, merge moves it without
// writing it, and recomputeRR leaves it out of the RR sums.
//
// Lead arguments outside the signal's leads read as 0 (a zero template) and
// are ignored by the setters. One thread at a time, any thread.
//
// The class remembers whether it was changed (by a beat operation or a setter
// that took its value) since it was built or clearChanged was last called, so
// that its owner writes its store only when something is new.

#include <span>
#include <string>
#include <vector>

#include "signal/core/VectorPropio.h"

class TBeat;
class TBeatList;
class TSignal;

class TBeatClass {
public:
    // The class neither owns nor outlives the signal and the beat list.
    TBeatClass(int code, TSignal* signal, TBeatList* beatList);
    // Copied only on purpose (copy()), never by accident; moved freely.
    TBeatClass(TBeatClass&&) = default;
    TBeatClass& operator=(TBeatClass&&) = default;
    // The whole class as it is now, its changed mark included.
    TBeatClass copy() const { return TBeatClass(*this); }

    int getCode() const { return code_; }
    int getBeatCount() const { return static_cast<int>(beatIds_.size()); }
    // -1 until labelled, then 0 normal, 1 ventricular, 2 F, 3 supraventricular, 4 other.
    int getBasicType() const { return basicType_; }
    const std::string& getSubtype() const { return subtype_; }
    // Empty until labelled; then the display label of the basic type, alone or
    // followed by "/" and the subtype.
    const std::string& getLabel() const { return label_; }
    int getTemplateLength() const { return templateLength_; }
    int getLeadCount() const { return static_cast<int>(templateSums_.size()); }

    // Appends the id (a repeated id is listed and counted again), adds the
    // beat to the sums and rewrites it with this class's code.
    void addBeat(int beatId);
    // Appends a beat that already holds this class's code though the class's
    // store does not list it, and adds it to the sums; neither the beat nor
    // the changed mark is written: where the beat belongs follows from its
    // code, so the store says the same with or without it.
    void addUnlistedBeat(const TBeat& beat);
    // Takes the first entry of the id out and its contribution, as the beat
    // reads now, off the sums; nothing when the id is not a member.
    void removeBeat(int beatId);
    // Moves every member of other into this class, writing this class's code
    // into each beat, and adds other's sums to this class's; other is left as
    // it was (its owner deletes it). A class merged with itself is left as it is.
    void merge(const TBeatClass& other);
    // Rebuilds the RR sums from the member beats as the beat list holds them now.
    void recomputeRR();
    // The index-th member read from the beat list; false, out untouched, when
    // index is outside the member list or the beat list cannot read it.
    bool getBeat(int index, TBeat& out) const;

    // The lead's average beat shape at unit Euclidean norm; zeros without members.
    VectorPropio getTemplate(int lead) const;
    double getMeanRR() const;            // s; 0 without members
    double getMeanRRDifference() const;  // mean of RR - mean RR, s; 0 without members
    // +1, -1 or 0: the sign of the sum of the members' lead value 6.
    int getLeadSign(int lead) const;
    // Sum of the members' lead value 13 (QRS width, s) over the whole member count.
    double getLeadMean(int lead) const;
    // The beat's window of one lead.
    VectorPropio getBeatVector(const TBeat& beat, int lead) const;

    // Basic type 0..4, subtype null or empty for none. The label is built
    // first and the class changes only when that worked. Throws Exception
    // "TBeatClass::setLabel : el código de tipo no es válido" for another
    // type, the text of TBeatClassification::getBasicTypeLabel when the
    // type's display label is not set, and the texts of
    // labelText::subtypeOnDisk (operation "TBeatClass::setLabel") for a
    // subtype the class file cannot keep.
    void setLabel(int basicType, const char* subtype);

    bool isChanged() const { return changed_; }
    void clearChanged() { changed_ = false; }

    // Persistence of the class file. The setters replace the stored value
    // and write nothing to the beats.
    const std::vector<int>& getBeatIds() const { return beatIds_; }
    void setBeatIds(std::vector<int> ids)
    {
        beatIds_ = std::move(ids);
        changed_ = true;
    }
    // The lead's sum of normalised windows (template-length values).
    VectorPropio getTemplateSum(int lead) const;
    // values must hold template-length values.
    void setTemplateSum(int lead, std::span<const double> values);
    double getRRSum() const { return rrSumSec_; }
    void setRRSum(double sumSec)
    {
        rrSumSec_ = sumSec;
        changed_ = true;
    }
    double getRRDifferenceSum() const { return rrDifferenceSumSec_; }
    void setRRDifferenceSum(double sumSec)
    {
        rrDifferenceSumSec_ = sumSec;
        changed_ = true;
    }
    int getLeadIntegerSum(int lead) const;
    void setLeadIntegerSum(int lead, int sum);
    double getLeadSum(int lead) const;
    void setLeadSum(int lead, double sum);

private:
    TBeatClass(const TBeatClass&) = default;
    bool isLead(int lead) const { return lead >= 0 && lead < getLeadCount(); }
    // Adds (sign +1) or takes off (sign -1) what the beat gives every sum.
    void applyBeat(const TBeat& beat, int sign);
    void writeCode(TBeat& beat) const;

    int code_;
    TSignal* signal_;
    TBeatList* beatList_;
    int templateLength_;
    std::vector<int> beatIds_;
    int basicType_ = -1;
    std::string subtype_;
    std::string label_;
    std::vector<VectorPropio> templateSums_;  // one per lead of the signal
    double rrSumSec_ = 0.0;
    double rrDifferenceSumSec_ = 0.0;
    std::vector<int> leadIntegerSums_;
    std::vector<double> leadSumsSec_;
    bool changed_ = false;
};
