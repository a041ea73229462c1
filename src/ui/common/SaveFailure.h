#pragma once
// The one text every window shows when a study's changes could not be saved.

#include <string>

// The translated "No se pudieron guardar los cambios del estudio: %s" with
// the reason (TErgoDatabase::getLastSaveFailure) in place of "%s".
std::string saveFailureText(const std::string& reason);
