#pragma once
// A 13-lead study of the patient "Ana Peña" made through the database, open
// there, for the window tests; no signal, beats or results yet.

#include "display-preview/NewPatientStudy.h"

inline TErgoStudy* createReviewStudy(TErgoDatabase& database)
{
    return createNewPatientStudy(database, "Ana", "Peña", "20240305090503");
}
