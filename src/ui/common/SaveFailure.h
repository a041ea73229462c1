#pragma once
// The one text every window shows when a study's changes could not be saved,
// and the save that follows every edit made in a window.

#include <functional>
#include <string>

class TErgoStudy;

// The translated "No se pudieron guardar los cambios del estudio: %s" with
// the reason (TErgoDatabase::getLastSaveFailure) in place of "%s".
std::string saveFailureText(const std::string& reason);

// Traces "<unit>.Error al guardar: " with the database's reason and shows
// saveFailureText of it once.
void reportSaveFailure(const char* unit);

// Writes the study at once, so an edit survives a crash; on failure the
// change stays in memory for the next save and the failure is reported.
bool saveStudyEdits(const char* unit, TErgoStudy* study);

// A beat or class edit under the busy cursor, then saveStudyEdits.
void editStudy(const char* unit, TErgoStudy* study, const std::function<void()>& change);
