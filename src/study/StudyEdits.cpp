/*
 * Applies edits to an open study and writes them at once, by two routes. Beat and class edits pass
 * through editBeats, which keeps the earlier state, runs the change, writes the beats and then the
 * classes, and puts both back if a write fails. Other edits pass through edit, which leaves the
 * change in memory whatever happens and lets save record in unsaved_ why a part was not written.
 * saveUnsaved and close retry from that map.
 */
#include "study/StudyEdits.h"

#include <utility>

#include "classification/classes/RawFileBeatClassification.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileTexts.h"
#include "platform/Translator.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEventList.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "trace/Traza.h"

namespace {

// The reason first, then what became of the edit.
std::string notSaved(const std::string& reason, const std::string& outcome)
{
    return filledIn(translated("No se pudieron guardar los cambios del estudio: %s"), {reason}) + "\n" + outcome;
}

std::string joined(const std::vector<std::string>& reasons)
{
    std::string text;
    for (const std::string& reason : reasons)
        text += (text.empty() ? "" : "\n") + reason;
    return text;
}

}  // namespace

std::string StudyEdits::reclassifyBeats(std::span<const int> beatIds, const char* label)
{
    return editBeats([&] { study_.reclassifyBeats(beatIds.data(), static_cast<int>(beatIds.size()), label); });
}

std::string StudyEdits::reclassifyClasses(std::span<const int> classCodes, const char* label)
{
    return editBeats([&] { study_.reclassifyClasses(classCodes.data(), static_cast<int>(classCodes.size()), label); });
}

std::string StudyEdits::deleteBeats(std::span<const int> beatIds)
{
    return editBeats([&] { study_.deleteBeats(beatIds.data(), static_cast<int>(beatIds.size())); });
}

std::string StudyEdits::undeleteBeat(int beatId)
{
    return editBeats([&] { study_.undeleteBeat(beatId); });
}

std::string StudyEdits::editBeats(const std::function<void()>& change)
{
    TRawFileBeatList* beats = study_.getBeatList();
    TRawFileBeatClassification* classes = study_.getBeatClassification();
    // The study traces the edit it cannot make.
    if (beats == nullptr || classes == nullptr) {
        change();
        return {};
    }
    // A file its user made read-only refuses the edit before anything is written.
    for (const std::string& path : {beats->getFileName(), classes->getPath()})
        if (std::string refusal = writeRefusal(path); !refusal.empty())
            return notSaved(refusal, translated("No se ha hecho el cambio."));
    // Both the snapshot and the originals have to be taken before the change runs, because each
    // way back below restores from them.
    TRawFileBeatClassification::Snapshot before = classes->snapshot();
    beats->keepOriginals();
    try {
        change();
    } catch (...) {
        // Reached when the change itself throws, for instance over a refused label. Neither flush
        // nor save has run yet, so putting the memory back is enough, and the exception goes on to
        // the caller without observers being told.
        beats->restoreOriginals();
        classes->restore(std::move(before));
        throw;
    }
    // The classes are written only over beat records that reached the file, so the two never disagree on disk.
    std::string reason;
    if (!beats->flush()) {
        reason = fileNotSavedText(beats->getFileName()) + ".";
    } else if (classes->hasChanges()) {
        try {
            classes->save();
        } catch (const Exception& failure) {
            reason = failure.message();
        }
    }
    if (reason.empty()) {
        // The originals are let go only once both files have taken the edit; until then a failed
        // class save still needs them.
        beats->dropOriginals();
        notify(StudyAspect::Beats);
        return {};
    }
    Traza::instancia()->imprimir(0, "study %d: beat edit taken back, not saved: %s", study_.getId(), reason.c_str());
    // By now some beat records may have reached the file, so the restore has to write them back
    // too. Its answer only decides whether the user is warned about the file; the classes go back
    // either way.
    const bool restored = beats->restoreOriginals();
    classes->restore(std::move(before));
    study_.notifyBeatsChanged();
    notify(StudyAspect::Beats);
    std::string outcome = translated("El cambio se ha deshecho.");
    if (!restored)
        outcome +=
            " " + filledIn(translated("El archivo %s puede conservar parte del cambio."), {beats->getFileName()});
    return notSaved(reason, outcome);
}

std::string StudyEdits::edit(StudyAspect aspect, const std::function<void()>& change)
{
    change();
    // Saved before the observers are told, so one that asks isUnsaved from its changed call gets
    // the outcome of this edit.
    const bool saved = save(partOf(aspect));
    notify(aspect);
    if (saved) return {};
    const std::string reason = database_.getLastSaveFailure();
    Traza::instancia()->imprimir(0, "study %d: edit kept unsaved: %s", study_.getId(), reason.c_str());
    return notSaved(reason, translated("El cambio se conserva sin guardar y se guardará al cerrar el estudio."));
}

bool StudyEdits::isUnsaved(StudyAspect aspect) const
{
    // Answers for the whole part: after a failed Stages edit, Conclusion counts as unsaved too,
    // since both are kept in the document.
    return unsaved_.contains(partOf(aspect));
}

std::string StudyEdits::whyUnsaved(StudyAspect aspect) const
{
    const auto unsaved = unsaved_.find(partOf(aspect));
    return unsaved == unsaved_.end() ? std::string() : unsaved->second;
}

std::string StudyEdits::saveUnsaved()
{
    std::vector<std::string> reasons;
    std::vector<Part> parts;
    // The keys are copied first because save erases entries from unsaved_, which would invalidate
    // an iterator walking the map itself.
    for (const auto& unsaved : unsaved_)
        parts.push_back(unsaved.first);
    for (const Part part : parts) {
        if (!save(part)) {
            // The failed save has just rewritten this entry, so it exists and gives the latest
            // reason, not the one from the earlier attempt.
            reasons.push_back(unsaved_.at(part));
            continue;
        }
        // What marks the part as unsaved is cleared now.
        for (const StudyAspect aspect : {StudyAspect::Events, StudyAspect::StudyData, StudyAspect::Conclusion,
                                         StudyAspect::Stages, StudyAspect::ReportData})
            if (partOf(aspect) == part) notify(aspect);
    }
    return joined(reasons);
}

std::string StudyEdits::close()
{
    std::string reason = saveUnsaved();
    // The close is tried only when no part is left unsaved. Once it succeeds the study is gone, so
    // nothing after this line may use study_.
    if (reason.empty() && !database_.closeStudy(&study_)) reason = database_.getLastSaveFailure();
    if (reason.empty()) return {};
    return notSaved(reason, translated("El estudio sigue abierto con todos sus cambios."));
}

StudyEdits::Part StudyEdits::partOf(StudyAspect aspect)
{
    switch (aspect) {
        case StudyAspect::Events:
            return Part::Events;
        case StudyAspect::ReportData:
            return Part::Report;
        // StudyData, Conclusion and Stages share the document, so saving any one of them saves the
        // others.
        default:
            return Part::Document;
    }
}

bool StudyEdits::save(Part part)
{
    // Stays true when the event list or the report data is null: there is nothing to write, and
    // the part's unsaved mark is cleared.
    bool saved = true;
    if (part == Part::Document)
        saved = database_.saveStudyDocument(&study_);
    else if (part == Part::Events && study_.getEventList() != nullptr)
        saved = study_.getEventList()->save();
    else if (part == Part::Report && study_.getReportData() != nullptr)
        saved = study_.getReportData()->save();
    if (saved)
        unsaved_.erase(part);
    else
        unsaved_[part] = database_.getLastSaveFailure();
    return saved;
}

void StudyEdits::notify(StudyAspect aspect)
{
    observers_.notify([aspect](IStudyEditsObserver& observer) { observer.changed(aspect); });
}
