/*
 * Edits beats in place while keeping three things in step: the list's valid and discarded marks,
 * the RR stored with a beat, and class membership. Deleting and undeleting go beat by beat, and
 * setRR notes in staleClasses_ the classes whose members got a new RR; recomputeStaleRR then ends
 * the edit by refreshing them and emptying the set. Reclassifying changes no RR and so leaves that
 * set alone.
 */
#include "study/BeatEditor.h"

#include <set>

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Signal.h"
#include "trace/Traza.h"

bool BeatEditor::removeBeat(const TBeat& beat)
{
    const bool removed = remove(beat);
    recomputeStaleRR();
    return removed;
}

bool BeatEditor::remove(const TBeat& beat)
{
    if (!isEditable(beat)) return false;
    beats_.discardBeat(beat.getId());
    TBeat next;
    // Both searches start from the removed beat and step away from it, so neither can return it.
    // With R waves at 1.0, 1.8 and 2.6 s, removing the middle beat raises the last one's RR from
    // 0.8 to 1.6 s; with no valid beat before, it becomes 0.
    if (nearestValid(beat, true, next)) {
        TBeat previous;
        setRR(next, nearestValid(beat, false, previous) ? rrBetween(next, previous) : 0.0);
    }
    // The caller's copy still carries the class code from before the discard, which is how the
    // class to leave is found.
    leaveClass(beat);
    classes_.getDiscardedClass()->addBeat(beat.getId());
    return true;
}

bool BeatEditor::deleteBeats(std::span<const int> beatIds)
{
    bool removed = false;
    for (const int beatId : beatIds) {
        TBeat beat;
        // Each beat is read afresh, so it shows what earlier passes changed. Deleting 5 and then 6
        // first measures 6 against 4, then 7 against 4.
        if (readBeat(beatId, beat) && remove(beat)) removed = true;
    }
    recomputeStaleRR();
    return removed;
}

bool BeatEditor::undeleteBeat(int beatId)
{
    TBeat beat;
    if (!readBeat(beatId, beat) || isEditable(beat)) return false;
    beats_.restoreBeat(beatId);
    // The beat as the list now holds it: only its class code was rewritten.
    beat.setClassId(0);
    // setRR hands this copy to updateBeat, so it must already carry the restored state.
    beat.setValid(true);
    // Out of the discarded class before its RR changes, so that the class
    // takes off what the beat brought to its sums.
    classes_.getDiscardedClass()->removeBeat(beatId);
    TBeat previous;
    setRR(beat, nearestValid(beat, false, previous) ? rrBetween(beat, previous) : 0.0);
    TBeat next;
    // The gap is split again: restoring 1.8 s between 1.0 and 2.6 s takes the next beat's RR from
    // 1.6 back to 0.8 s.
    if (nearestValid(beat, true, next)) setRR(next, rrBetween(next, beat));
    classes_.getUnclassifiedClass()->addBeat(beatId);
    recomputeStaleRR();
    return true;
}

bool BeatEditor::reclassifyBeats(std::span<const int> beatIds, const char* label)
{
    classes_.checkLabel(label);
    TBeatClass* target = nullptr;
    std::set<int> moved;
    for (const int beatId : beatIds) {
        TBeat beat;
        // Without the moved check, a repeated number would still be editable and would be added to
        // the new class twice.
        if (moved.count(beatId) != 0 || !readBeat(beatId, beat) || !isEditable(beat)) continue;
        if (target == nullptr) {
            // Created before the beat leaves its class, so that a class the
            // classification cannot create leaves every beat where it was.
            target = classes_.createClass();
            classes_.labelClass(target->getCode(), label);
        }
        // A record that already names the new class (left by a crash before
        // the class file was saved) is in no class: leaving "its" class would
        // empty and delete the new one.
        if (beat.getClassId() != target->getCode()) leaveClass(beat);
        target->addBeat(beatId);
        moved.insert(beatId);
    }
    // The class is made at the first editable beat, so a null target means nothing moved and no
    // empty class was left.
    return target != nullptr;
}

bool BeatEditor::isEditable(const TBeat& beat)
{
    return beat.isValid() && beat.getClassId() >= 0;
}

double BeatEditor::rrBetween(const TBeat& later, const TBeat& earlier) const
{
    const TSignal* signal = beats_.getSignal();
    const int leads = signal != nullptr ? signal->getChannelCount() : 0;
    double rrSec = 0.0;
    for (int lead = 0; lead < leads; ++lead) {
        const bool bothHaveR =
            later.hasLeadValue(lead, TBeat::rWaveColumn) && earlier.hasLeadValue(lead, TBeat::rWaveColumn);
        // Chosen lead by lead, so that an R time is never subtracted from a fiducial time.
        const int column = bothHaveR ? TBeat::rWaveColumn : TBeat::fiducialColumn;
        const double difference = later.getLeadValue(lead, column) - earlier.getLeadValue(lead, column);
        // Zero doubles as "none found yet". Differences of 0.80, -0.10 and 0.79 s give 0.79.
        if (difference > 0.0 && (rrSec == 0.0 || difference < rrSec)) rrSec = difference;
    }
    return rrSec;
}

bool BeatEditor::nearestValid(const TBeat& from, bool forward, TBeat& out) const
{
    // The step itself is the loop condition and overwrites out with invalid beats too, so out
    // means nothing after a false answer.
    for (int index = from.getId(); forward ? beats_.getNextBeat(index, out) : beats_.getPreviousBeat(index, out);
         index = out.getId())
        if (out.isValid()) return true;
    return false;
}

bool BeatEditor::readBeat(int beatId, TBeat& out) const
{
    if (beats_.getBeat(beatId, out)) return true;
    Traza::instancia()->imprimir(0, "beat edit: beat %d cannot be read from the beat list, left as it is", beatId);
    return false;
}

void BeatEditor::setRR(TBeat& beat, double rrSec)
{
    beat.setBeatValue(TBeat::rrValue, rrSec);
    beats_.updateBeat(beat);
    // Codes 0 and below, unclassified or discarded, are not marked for recomputation.
    if (beat.getClassId() <= 0) return;
    if (classOf(beat) != nullptr) staleClasses_.insert(beat.getClassId());
}

void BeatEditor::recomputeStaleRR()
{
    // Codes are kept rather than pointers because a class may be marked and then deleted as empty
    // in the same edit; the lookup then gives null and skips it.
    for (const int code : staleClasses_)
        if (TBeatClass* beatClass = classes_.getClass(code)) beatClass->recomputeRR();
    staleClasses_.clear();
}

TBeatClass* BeatEditor::classOf(const TBeat& beat)
{
    TBeatClass* beatClass = classes_.getClass(beat.getClassId());
    if (beatClass == nullptr)
        Traza::instancia()->imprimir(0,
                                     "beat edit: beat %d names class %d, which the classification lacks: that "
                                     "class is left out of the edit",
                                     beat.getId(), beat.getClassId());
    return beatClass;
}

void BeatEditor::leaveClass(const TBeat& beat)
{
    // The unclassified class stays even when its last beat leaves.
    if (beat.getClassId() == 0) {
        classes_.getUnclassifiedClass()->removeBeat(beat.getId());
        return;
    }
    TBeatClass* beatClass = classOf(beat);
    if (beatClass == nullptr) return;
    beatClass->removeBeat(beat.getId());
    if (beatClass->getBeatCount() == 0) classes_.deleteClass(beatClass->getCode());
}
