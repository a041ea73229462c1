#pragma once
// The one text every window shows when a study's changes could not be saved,
// and the save that follows every edit made in a window.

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

// What an edit of the study answered (StudyEdits): nothing when it was
// saved; else traced as "<unit>.Error al guardar: <text>" and shown once.
// Answers whether it was saved.
bool tellEditOutcome(const char* unit, const std::string& told);
