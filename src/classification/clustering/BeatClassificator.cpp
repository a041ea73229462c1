/*
 * Feeds beats into classes and, once feeding ends, gives the classes their types in passes over
 * one sorted list. Beats come from the detector's callback or from classifyAll, and both divide
 * them by validity between classify and the discarded class. Labelling works on class templates
 * and RR means: the normal class is fixed first, the others then borrow a type or go through the
 * rule table, and later passes revisit only classes still at type 4. Positions in the sorted list
 * index the labelling entries too, so the order must hold for the whole run.
 */
#include "classification/clustering/BeatClassificator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "classification/clustering/LabelRules.h"
#include "classification/clustering/TemplateCorrelator.h"
#include "platform/Saturate.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Signal.h"
#include "signal/detection/OnlineQRSDetector.h"

// Indexed by the numeric value of RRSubtype, so the texts must stay in the order of that enum.
std::array<std::string, 4> TBeatClassificator::rrSubtypeLabels_ = {"RR indeterminado", "RR prematuro",
                                                                   "RR compensatorio", "RR normal"};

namespace {

constexpr int otherType = 4;

// Limits the correlations per class: with 13 leads, at most 30 × 13 = 390 template comparisons.
constexpr int maxCopyCandidates = 30;
constexpr double copyRRToleranceSec = 0.2;
constexpr double copyRRDifferenceToleranceSec = 0.1;
constexpr double matchingSimilarity = 0.95;

int qrsMark(const TBeat& beat, int lead)
{
    return saturatingCast<int>(beat.getLeadValue(lead, TBeat::qrsPolarityColumn));
}

// The classes of a labelling in sorted order with their spectra, each lead's
// transformed the first time a comparison needs it.
class SortedClasses {
public:
    // Needs at least one class, because the template length is read from the front one;
    // labelClasses returns before this when there is none.
    SortedClasses(TBeatClassification& classification, int leadCount) : leadCount_(leadCount)
    {
        // The walk gives ascending codes; a stable sort keeps them for equal counts.
        for (TBeatClass* c = classification.firstClass(); c != nullptr; c = classification.nextClass())
            classes_.push_back(c);
        // Codes 1, 2 and 3 with 5, 9 and 5 members come out as 2, 1, 3.
        std::stable_sort(classes_.begin(), classes_.end(),
                         [](const TBeatClass* a, const TBeatClass* b) { return a->getBeatCount() > b->getBeatCount(); });
        // One slot per class and lead, sized once and never resized: similarity holds references
        // to two slots while the second may still be being filled.
        spectra_.resize(classes_.size() * static_cast<std::size_t>(leadCount));
        correlator_.emplace(classes_.front()->getTemplateLength());
    }

    int count() const { return static_cast<int>(classes_.size()); }
    TBeatClass& at(int position) const { return *classes_[static_cast<std::size_t>(position)]; }

    // The similarity of the templates of one lead, the first class's reversed.
    double similarity(int first, int second, int lead) { return correlator_->similarity(spectrum(first, lead), spectrum(second, lead)); }

private:
    const TemplateCorrelator::Spectrum& spectrum(int position, int lead)
    {
        auto& slot = spectra_[static_cast<std::size_t>(position) * static_cast<std::size_t>(leadCount_) +
                              static_cast<std::size_t>(lead)];
        // The cached spectrum is not refreshed, so templates must not change while this object
        // lives; setting labels in between is fine.
        if (!slot) slot = correlator_->transform(at(position).getTemplate(lead));
        return *slot;
    }

    int leadCount_;
    std::vector<TBeatClass*> classes_;
    std::vector<std::optional<TemplateCorrelator::Spectrum>> spectra_;
    std::optional<TemplateCorrelator> correlator_;
};

// A mean RR of 0.8 s with a mean difference of -0.1 s gives 0.875. A mean RR of zero or less gives
// 0, which fails the caller's threshold instead of dividing by zero.
double firstRatio(const TBeatClass& c)
{
    const double meanRR = c.getMeanRR();
    return meanRR > 0 ? (meanRR + c.getMeanRRDifference()) / meanRR : 0.0;
}

int normalPosition(const SortedClasses& sorted)
{
    for (int p = 0; p < sorted.count(); ++p) {
        const TBeatClass& c = sorted.at(p);
        if (c.getMeanRR() >= 0.5 && c.getMeanRR() <= 1.5 && firstRatio(c) > 0.95) return p;
    }
    // With no class in range the largest one stands in, so the caller gets a usable position
    // whenever there is a class.
    return 0;
}

// The class whose type an earlier class lends to the class at position, or none.
std::optional<int> copySource(SortedClasses& sorted, int position, int leadCount)
{
    const TBeatClass& c = sorted.at(position);
    int candidates = 0;
    for (int p = 0; p < position && candidates < maxCopyCandidates; ++p) {
        const TBeatClass& earlier = sorted.at(p);
        // Counts only fall from here on, so no later class can have two members either.
        if (earlier.getBeatCount() < 2) break;
        // Classes passed over here or by the RR test do not use up the candidate limit, which
        // counts only those whose templates get compared.
        if (earlier.getBasicType() == otherType) continue;
        if (std::abs(earlier.getMeanRR() - c.getMeanRR()) > copyRRToleranceSec ||
            std::abs(earlier.getMeanRRDifference() - c.getMeanRRDifference()) > copyRRDifferenceToleranceSec)
            continue;
        ++candidates;
        for (int lead = 0; lead < leadCount; ++lead) {
            if (sorted.similarity(p, position, lead) > matchingSimilarity) return p;
        }
    }
    return std::nullopt;
}

// Gathers the rule table's inputs. The width is the largest over the leads where this class has a
// sign, while similarity also needs a sign in the normal class: with widths 0.09 and 0.12 s and
// the normal class lacking the second lead, the width is 0.12 but only the first lead is
// correlated.
labelRules::ClassFigures figuresOf(SortedClasses& sorted, int position, int normal, int leadCount, int beatListCount)
{
    const TBeatClass& c = sorted.at(position);
    const TBeatClass& normalClass = sorted.at(normal);
    labelRules::ClassFigures f;
    std::optional<double> best;
    std::optional<double> widest;
    for (int lead = 0; lead < leadCount; ++lead) {
        if (c.getLeadSign(lead) == 0) continue;
        const double width = c.getLeadMean(lead);
        if (!widest || width > *widest) widest = width;
        if (normalClass.getLeadSign(lead) == 0) continue;
        const double s = sorted.similarity(position, normal, lead);
        // The optional lets a negative best value stand; starting from 0 would hide it. Zero is
        // used only when no lead could be compared.
        if (!best || s > *best) best = s;
    }
    f.similarityToNormal = best.value_or(0.0);
    f.widthSec = widest.value_or(0.0);
    f.meanRRSec = c.getMeanRR();
    f.r2 = labelRules::rrRatio(c.getMeanRR(), c.getMeanRRDifference());
    f.memberCount = c.getBeatCount();
    f.beatListCount = beatListCount;
    return f;
}

TBeatClassificator::RRSubtype rrSubtypeOf(double r2)
{
    using enum TBeatClassificator::RRSubtype;
    // Tested first, or a ratio of 0 or less would count as premature. The bounds 0.85 and 1.2
    // themselves fall to normal.
    if (r2 <= 0) return indeterminate;
    if (r2 < 0.85) return premature;
    if (r2 > 1.2) return compensatory;
    return normal;
}

}  // namespace

void TBeatClassificator::setRRSubtypeLabels(const char* indeterminate, const char* premature, const char* compensatory,
                                            const char* normal)
{
    const char* texts[] = {indeterminate, premature, compensatory, normal};
    for (std::size_t i = 0; i < rrSubtypeLabels_.size(); ++i)
        rrSubtypeLabels_[i] = texts[i] != nullptr ? texts[i] : "";
}

const std::string& TBeatClassificator::getRRSubtypeLabel(RRSubtype subtype)
{
    return rrSubtypeLabels_[static_cast<std::size_t>(subtype)];
}

void TBeatClassificator::beatDetected(TOnlineQRSDetector*, const TBeat& beat)
{
    if (beat.isValid())
        classify(beat, true);
    else
        classification_->getDiscardedClass()->addBeat(beat.getId());
}

void TBeatClassificator::start(TBeatList* beatList, TSignal* signal, TOnlineQRSDetector* detector)
{
    beatList_ = beatList;
    signal_ = signal;
    detector_ = detector;
    // Observing comes last, so a beat delivered from now on finds the beat list and signal already
    // set.
    if (detector_ != nullptr) detector_->addObserver(this);
}

void TBeatClassificator::stop()
{
    // Saving before labelling puts the class members in the store even if labelling throws.
    classification_->save();
    // Detached before labelling, so the detector adds no beats to classes whose counts and
    // templates are being compared.
    if (detector_ != nullptr) detector_->removeObserver(this);
    labelClasses();
    classification_->save();
}

void TBeatClassificator::classifyAll(bool cluster)
{
    TBeat beat;
    // Ids run consecutively from the first: a first id of 100 and three beats give 100, 101 and
    // 102.
    const int firstId = beatList_->getFirstId();
    for (int index = 0; index < beatList_->getCount(); ++index) {
        if (!beatList_->getBeatById(firstId + index, beat)) continue;
        if (beat.isValid())
            classify(beat, cluster);
        else
            classification_->getDiscardedClass()->addBeat(beat.getId());
    }
}

void TBeatClassificator::notifyProgress(const char* stage, double percent)
{
    observers_.notify(
        [&](IBeatClassificatorObserver& observer) { observer.classificationProgress(this, stage, percent); });
}

void TBeatClassificator::labelClasses()
{
    // Cleared before anything can return or throw, so entries of an earlier run are not taken for
    // this one's.
    labelling_.clear();
    TBeatClassification& classification = *classification_;
    const int n = classification.getClassCount();
    if (n == 0) return;
    for (const std::string& text : rrSubtypeLabels_)
        classification.addSubtypeLabel(otherType, text.c_str());

    const int leadCount = signal_->getChannelCount();
    SortedClasses sorted(classification, leadCount);
    labelling_.resize(static_cast<std::size_t>(n));

    const int normal = normalPosition(sorted);
    // Labelled ahead of the loop so that classes after it can copy type 0 from it; those sorted
    // before it cannot, since copySource looks only at earlier positions.
    sorted.at(normal).setLabel(0, nullptr);
    ClassLabelling& normalEntry = labelling_[static_cast<std::size_t>(normal)];
    normalEntry.basicType = 0;
    normalEntry.source = ClassLabelling::Source::normalClass;

    for (int p = 0; p < n; ++p) {
        TBeatClass& c = sorted.at(p);
        ClassLabelling& entry = labelling_[static_cast<std::size_t>(p)];
        entry.code = c.getCode();
        // Computed for every class, also the normal and the copied ones, because the entry reports
        // these figures however the type was reached.
        const labelRules::ClassFigures figures = figuresOf(sorted, p, normal, leadCount, beatList_->getCount());
        entry.similarityToNormal = figures.similarityToNormal;
        entry.widthSec = figures.widthSec;
        entry.r2 = figures.r2;
        if (p == normal) continue;

        if (const auto source = copySource(sorted, p, leadCount)) {
            entry.basicType = sorted.at(*source).getBasicType();
            entry.source = ClassLabelling::Source::copied;
            entry.copiedFrom = sorted.at(*source).getCode();
        } else {
            const labelRules::Verdict verdict = labelRules::applyRules(labelRules::conditionsOf(figures));
            entry.basicType = verdict.basicType;
            entry.rule = verdict.rule;
            entry.source = verdict.rule != 0 ? ClassLabelling::Source::rule : ClassLabelling::Source::noRule;
        }
        // Set at once, not after the loop: copySource reads the type from the class itself when
        // later positions look for a source.
        c.setLabel(entry.basicType, nullptr);
        // With 25 classes the reports are 0, 40 and 80 percent; 100 is not sent, and the normal
        // class's position is skipped by the continue above.
        if (p % 10 == 0) notifyProgress("labeling", p * 100.0 / n);
    }

    TBeat beat;
    for (int p = 0; p < n; ++p) {
        TBeatClass& c = sorted.at(p);
        ClassLabelling& entry = labelling_[static_cast<std::size_t>(p)];
        // A class whose beat cannot be read keeps type 4 and its earlier source. Otherwise the
        // source becomes rhythm even if the answer is again type 4, and the entry's rule number
        // stays as the table left it.
        if (c.getBeatCount() <= 1 && c.getBasicType() == otherType && c.getBeat(0, beat)) {
            entry.basicType = getRhythmType(beat);
            entry.source = ClassLabelling::Source::rhythm;
            c.setLabel(entry.basicType, nullptr);
        }
    }

    // Runs last because the rhythm pass may still move a class out of type 4, and only classes
    // remaining there carry an RR subtype. The subtype goes to the class, not to its labelling
    // entry.
    for (int p = 0; p < n; ++p) {
        TBeatClass& c = sorted.at(p);
        if (c.getBasicType() != otherType) continue;
        const double r2 = labelRules::rrRatio(c.getMeanRR(), c.getMeanRRDifference());
        c.setLabel(otherType, getRRSubtypeLabel(rrSubtypeOf(r2)).c_str());
    }
}

// An RR of 0.8 s against a mean of 0.85 s gives 0.94 and passes; 0.7 s gives 0.82 and fails. The
// ratio has no upper bound, so a long RR is limited only by the 2.0 s test. A mean of zero or less
// fails.
bool TBeatClassificator::isRegular(const TBeat& beat) const
{
    const double rr = beat.getBeatValue(TBeat::rrValue);
    const double meanRR = beat.getBeatValue(TBeat::meanRRValue);
    const double ratio = meanRR > 0 ? rr / meanRR : 0.0;
    return rr >= 0.5 && rr <= 2.0 && ratio > 0.9;
}

int TBeatClassificator::getRhythmType(const TBeat& beat) const
{
    // A beat the list no longer holds has no neighbours to judge it by.
    if (beat.getId() < beatList_->getFirstId()) return otherType;
    // Neighbours are looked up by index, not id: id 105 in a list starting at 100 is index 5.
    const int at = beat.getId() - beatList_->getFirstId();
    TBeat previous;
    bool hasPrevious = false;
    // Steps back over beats that are not valid until one is or the list ends. The flag is tested
    // before the call, so a found beat is not overwritten by another read.
    for (int index = at; !hasPrevious && beatList_->getPreviousBeat(index, previous); --index)
        hasPrevious = previous.isValid();
    if (!hasPrevious) return otherType;
    TBeat next;
    bool hasNext = false;
    for (int index = at; !hasNext && beatList_->getNextBeat(index, next); ++index)
        hasNext = next.isValid();
    if (!hasNext) return otherType;

    // One regular neighbour is enough, so a beat next to a single early one can still be judged.
    if (!isRegular(beat) || (!isRegular(previous) && !isRegular(next))) return otherType;

    std::optional<double> narrowest;
    for (int lead = 0; lead < signal_->getChannelCount(); ++lead) {
        if (qrsMark(beat, lead) == 0 || !beat.hasLeadValue(lead, TBeat::qrsWidthColumn)) continue;
        const double width = beat.getLeadValue(lead, TBeat::qrsWidthColumn);
        if (!narrowest || width < *narrowest) narrowest = width;
    }
    // The narrowest lead decides: widths of 0.16 and 0.13 s give type 0, 0.15 and 0.17 s give type
    // 1. With no measured width the value is 0, hence type 0.
    return narrowest.value_or(0.0) > 0.14 ? 1 : 0;
}
