/*
 * Holds an open study's texts and named analyses, and carries beat edits to the attached beat list
 * and classification. The public edit methods except removeBeat go through editBeats, which checks
 * that both parts are attached and the study is not read-only, builds a BeatEditor for that one
 * call and, if something changed, marks the analysis out of date and tells the observers. analyze
 * runs the registered analyses and removes that mark, so an edit followed by analyze gives
 * beatsChanged and then resultsChanged. An edit does not start the analyses itself; until analyze
 * is called, needsAnalysis stays true.
 */
#include "study/ErgoStudy.h"

#include <span>

#include "classification/analyses/ErgoAnalyzer.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/Exception.h"
#include "signal/files/RawFileBeatList.h"
#include "study/BeatEditor.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "trace/Traza.h"

namespace {

// A date-time text is 14 digits; more than 16 characters are never kept.
std::string dateTimeText(const char* text)
{
    return text != nullptr ? std::string(text).substr(0, 16) : std::string();
}

std::string keyText(const char* key)
{
    return key != nullptr ? key : "";
}

// The numbers a caller passes as a pointer and a count; none for a null
// pointer or a count below 1.
std::span<const int> numbers(const int* first, int count)
{
    return first != nullptr && count > 0 ? std::span<const int>(first, static_cast<std::size_t>(count))
                                         : std::span<const int>();
}

}  // namespace

TErgoStudy::TErgoStudy() : resultSet_(std::make_unique<TErgoResultSet>()), protocol_(std::make_unique<TErgoProtocol>())
{
}

// Defined here, where both classes are complete: the header only declares them, and unique_ptr
// needs the full type to delete its object.
TErgoStudy::~TErgoStudy() = default;

void TErgoStudy::setStudyDateTime(const char* dateTime)
{
    studyDateTime_ = dateTimeText(dateTime);
}

void TErgoStudy::setRecordingDateTime(const char* dateTime)
{
    recordingDateTime_ = dateTimeText(dateTime);
}

// operator[] enters a missing key, so the returned pointer refers to a string the map owns and not
// to a temporary. Entering other keys does not move it, because std::map keeps its nodes in place.
const char* TErgoStudy::getInfo(const char* key)
{
    return info_[keyText(key)].c_str();
}

void TErgoStudy::setInfo(const char* key, const char* value)
{
    info_[keyText(key)] = value != nullptr ? value : "";
}

void TErgoStudy::registerAnalysis(const char* name, TErgoAnalysis* analysis)
{
    if (!analyses_.try_emplace(keyText(name), analysis).second)
        throw Exception("Ya existe un análisis registrado con el mismo nombre");
}

TErgoAnalysis* TErgoStudy::getAnalysis(const char* name) const
{
    const auto found = analyses_.find(keyText(name));
    return found != analyses_.end() ? found->second : nullptr;
}

bool TErgoStudy::partsAttached(const char* operation) const
{
    if (beatList_ != nullptr && beatClassification_ != nullptr) return true;
    Traza::instancia()->imprimir(0, "TErgoStudy::%s : the study has no beat list or no classification, nothing done",
                                 operation);
    return false;
}

template <class Edit>
void TErgoStudy::editBeats(const char* operation, Edit edit)
{
    if (!partsAttached(operation)) return;
    // The beat records would change at once and never be saved: the review would show what is not stored.
    if (isReadOnly()) {
        Traza::instancia()->imprimir(0, "TErgoStudy::%s : the study is open read-only, nothing done", operation);
        return;
    }
    BeatEditor editor(*beatList_, *beatClassification_);
    // The editor reports whether it changed something; on false the mark and the observers are
    // left alone.
    if (!edit(editor)) return;
    // Marked before the notification, so an observer that asks needsAnalysis from beatsChanged
    // already gets true.
    analysisUpToDate_ = false;
    notifyBeatsChanged();
}

void TErgoStudy::analyze(IErgoAnalyzerObserver* observer)
{
    if (!partsAttached("analyze")) return;
    TErgoAnalyzer runner;
    for (const auto& [name, analysis] : analyses_)
        runner.addAnalysis(analysis);
    if (observer != nullptr) runner.addObserver(observer);
    runner.analyze(beatClassification_);
    // Reached only when the run did not throw; after an exception the previous mark stays and
    // resultsChanged is not sent.
    analysisUpToDate_ = true;
    notifyResultsChanged();
}

void TErgoStudy::deleteBeat(int beatId)
{
    // The single beat is passed as a span of one over the parameter itself, which is sound because
    // editBeats runs the lambda before this method returns.
    editBeats("deleteBeat", [&](BeatEditor& editor) { return editor.deleteBeats(numbers(&beatId, 1)); });
}

void TErgoStudy::deleteBeats(const int* beatIds, int count)
{
    editBeats("deleteBeats", [&](BeatEditor& editor) { return editor.deleteBeats(numbers(beatIds, count)); });
}

void TErgoStudy::undeleteBeat(int beatId)
{
    editBeats("undeleteBeat", [&](BeatEditor& editor) { return editor.undeleteBeat(beatId); });
}

void TErgoStudy::reclassifyBeat(int beatId, const char* label)
{
    editBeats("reclassifyBeat", [&](BeatEditor& editor) { return editor.reclassifyBeats(numbers(&beatId, 1), label); });
}

void TErgoStudy::reclassifyBeats(const int* beatIds, int count, const char* label)
{
    editBeats("reclassifyBeats",
              [&](BeatEditor& editor) { return editor.reclassifyBeats(numbers(beatIds, count), label); });
}

void TErgoStudy::reclassifyClass(int classCode, const char* label)
{
    reclassifyClasses(&classCode, 1, label);
}

void TErgoStudy::reclassifyClasses(const int* classCodes, int count, const char* label)
{
    // Works on the classification directly and leaves the editor unused, but still goes through
    // editBeats for its checks, mark and notification. Returning true whatever the count is what
    // makes an empty list notify too.
    editBeats("reclassifyClasses", [&](BeatEditor&) {
        for (const int code : numbers(classCodes, count))
            beatClassification_->labelClass(code, label);
        return true;
    });
}

// Runs outside editBeats: it checks only that the parts are attached, and neither looks at the
// read-only reason, marks the analysis out of date nor notifies.
bool TErgoStudy::removeBeat(const TBeat& beat)
{
    return partsAttached("removeBeat") && BeatEditor(*beatList_, *beatClassification_).removeBeat(beat);
}

void TErgoStudy::notifyBeatsChanged()
{
    observers_.notify([this](IErgoStudyObserver& observer) { observer.beatsChanged(this); });
}

void TErgoStudy::notifyResultsChanged()
{
    observers_.notify([this](IErgoStudyObserver& observer) { observer.resultsChanged(this); });
}
