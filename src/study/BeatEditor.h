#pragma once
// The beat edits of a study's review, made on its beat list and classification
// as they are now; each answers whether it changed something, and the study
// marks its analysis out of date and tells its observers.
//
// Deleting moves a valid beat to the discarded class and repairs the RR of
// the next valid beat; undeleting brings a discarded beat back unclassified
// and repairs its RR and the next valid beat's; reclassifying moves valid
// beats into one new labelled class. A class left without beats is deleted,
// and a class whose members' RR changed recomputes its RR sums.
//
// RR between a later and an earlier beat: over every lead of the beat list's
// signal, the R-wave times when both beats have one in that lead, else the
// fiducial times; the smallest positive difference, 0 when no lead gives
// one. The nearest valid beat on either side is found by stepping beat by
// beat until a valid one, none when a step fails.
//
// A beat number the list cannot read is traced and left out. A beat whose
// class code names no class (a class file older than the beat file after a
// crash) is traced and no class membership is changed for it: the rest of
// the edit goes on. Main thread only.
//
// A class's RR sums are recomputed once at the end of each edit, whatever the
// number of its members whose RR changed: a whole class deleted in one call
// reads its members once, not once per beat.

#include <set>
#include <span>

class TBeat;
class TBeatClass;
class TBeatClassification;
class TBeatList;

class BeatEditor {
public:
    // Neither is owned; both must outlive the editor.
    BeatEditor(TBeatList& beats, TBeatClassification& classes) : beats_(beats), classes_(classes) {}

    // The common step of the deletions; false, nothing changed, for a beat
    // that is not valid or is discarded.
    bool removeBeat(const TBeat& beat);
    bool deleteBeats(std::span<const int> beatIds);
    // False, nothing changed, for a beat that is valid and not discarded.
    bool undeleteBeat(int beatId);
    // Checks the label first (TBeatClassification::checkLabel): a refused
    // label throws its text and changes nothing. Then the valid beats leave
    // their classes, in the order given, for one new class created at the
    // first of them; a number given twice moves once.
    bool reclassifyBeats(std::span<const int> beatIds, const char* label);

private:
    // Beats that are not valid or are discarded are not edited.
    static bool isEditable(const TBeat& beat);
    double rrBetween(const TBeat& later, const TBeat& earlier) const;
    // The nearest valid beat after (forward) or before the beat.
    bool nearestValid(const TBeat& from, bool forward, TBeat& out) const;
    bool readBeat(int beatId, TBeat& out) const;
    // removeBeat without the RR sums' recomputation.
    bool remove(const TBeat& beat);
    // Stores the beat's RR; its class's RR sums are marked for recomputation.
    void setRR(TBeat& beat, double rrSec);
    // Recomputes the RR sums of the classes marked by setRR that still exist.
    void recomputeStaleRR();
    // The class of a beat whose class code is above 0; null, traced, when
    // the classification has no class with that code.
    TBeatClass* classOf(const TBeat& beat);
    // Takes an editable beat out of its class, deleting a class left empty.
    void leaveClass(const TBeat& beat);

    TBeatList& beats_;
    TBeatClassification& classes_;
    std::set<int> staleClasses_;
};
