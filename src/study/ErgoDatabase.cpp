/*
 * Gives the optional database operations their neutral answers, so an implementation overrides
 * just those it supports. Saves and rebuilds do nothing, and lookups answer empty or null.
 */
#include "study/ErgoDatabase.h"

TErgoDatabase* ergoDatabase = nullptr;

TErgoDatabase::~TErgoDatabase() = default;

std::string TErgoDatabase::getDataFolder() const
{
    return {};
}

std::string TErgoDatabase::getReadOnlyReason() const
{
    return {};
}

const std::string& TErgoDatabase::getLastSaveFailure() const
{
    // Static because a reference is returned: a local string would be gone before the caller read
    // it.
    static const std::string none;
    return none;
}

void TErgoDatabase::resetDefaultReportOptions() {}

void TErgoDatabase::rebuildStudyList() {}

void TErgoDatabase::rebuildPatientList() {}

void TErgoDatabase::saveHeadings() {}

void TErgoDatabase::saveAcqTemplates() {}

void TErgoDatabase::saveAuxTables() {}

void TErgoDatabase::savePlansTable() {}

void TErgoDatabase::saveDoctorsTable() {}

void TErgoDatabase::saveRefersTable() {}

void TErgoDatabase::saveTreatmentTable() {}

void TErgoDatabase::saveMedicationTable() {}

void TErgoDatabase::saveCommentsTable() {}

Ergo::EcgColorData* TErgoDatabase::getColorGroup(const char*)
{
    return nullptr;
}

bool TErgoDatabase::copyColorGroup(const char*, const char*)
{
    // True although nothing was copied, so the answer does not prove that the new group exists.
    return true;
}

bool TErgoDatabase::deleteColorGroup(const char*)
{
    return true;
}

void TErgoDatabase::saveColorTable() {}

void TErgoDatabase::replaceColorGroups(const std::vector<Ergo::EcgColorData>&) {}

const char* TErgoDatabase::getFirstColorGroupName()
{
    // Null at the first call ends a walk over the names before it starts.
    return nullptr;
}

const char* TErgoDatabase::getNextColorGroupName()
{
    return nullptr;
}
