#pragma once
// The one way every edit of an open study's review goes: made here, the part
// of the study's files it is kept in saved at once, and the aspect it changed
// told to the observers. Each edit answers what to tell the user: empty when
// it was saved, else the translated "No se pudieron guardar los cambios del
// estudio: <reason>" followed by what became of the edit.
//
// A beat or class edit that cannot be saved (its beat records and the class
// file) is taken back whole: the classes as they were, every beat record it
// rewrote written back, so the beats and their classes always agree and
// nothing of it is written later. Any other edit that cannot be saved stays
// in memory, its part marked unsaved, and is saved by the next save of that
// part, by saveUnsaved or by close; the user is told so.
//
// Made where the study is opened and handed to every window that edits it;
// neither the study nor the database is owned, both outlive it. Main thread
// only.

#include <functional>
#include <map>
#include <span>
#include <string>

#include "platform/ObserverList.h"
#include "study/StudyEditsObserver.h"

class TErgoDatabase;
class TErgoStudy;

class StudyEdits {
public:
    StudyEdits(TErgoStudy& study, TErgoDatabase& database) : study_(study), database_(database) {}
    StudyEdits(const StudyEdits&) = delete;
    StudyEdits& operator=(const StudyEdits&) = delete;

    TErgoStudy& getStudy() const { return study_; }

    // The study's beat edits (TErgoStudy's, with their checks: a refused
    // label throws its text, and nothing is changed or saved then).
    std::string reclassifyBeats(std::span<const int> beatIds, const char* label);
    std::string reclassifyClasses(std::span<const int> classCodes, const char* label);
    std::string deleteBeats(std::span<const int> beatIds);
    std::string undeleteBeat(int beatId);

    // Any other edit: change makes it in memory (Beats is no aspect for it).
    std::string edit(StudyAspect aspect, const std::function<void()>& change);
    bool isUnsaved(StudyAspect aspect) const;
    // Why the last save of the aspect's part failed; empty when it is saved.
    std::string whyUnsaved(StudyAspect aspect) const;
    // Saves every part left unsaved, telling the observers of each aspect whose part it saved: empty when none is
    // left, else why.
    std::string saveUnsaved();
    // Saves every part left unsaved, then closes the study through the
    // database, which writes what the beats and events still hold. Empty
    // when it closed (the study is gone then); else why, and the study stays
    // open with every edit.
    std::string close();

    void attachObserver(IStudyEditsObserver* observer) { observers_.add(observer); }
    void detachObserver(IStudyEditsObserver* observer) { observers_.remove(observer); }

private:
    // Where an aspect is kept on disk.
    enum class Part { Document, Events, Report };
    static Part partOf(StudyAspect aspect);
    // The part written; false, the part kept unsaved with the database's save failure saying why, when it was not.
    bool save(Part part);
    // Makes the beat edit, saves the beats and classes, and takes the edit back whole when that failed.
    std::string editBeats(const std::function<void()>& change);
    void notify(StudyAspect aspect);

    TErgoStudy& study_;
    TErgoDatabase& database_;
    // The parts not saved, each with why its last save failed.
    std::map<Part, std::string> unsaved_;
    ObserverList<IStudyEditsObserver> observers_;
};
