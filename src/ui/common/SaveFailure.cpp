/*
 * Saves a study and reports failures to both the trace and the user. saveStudyEdits hands a failed
 * save to reportSaveFailure, which fetches the database's reason; tellEditOutcome reports a text
 * its caller already has.
 */
#include "ui/common/SaveFailure.h"

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"

std::string saveFailureText(const std::string& reason)
{
    return filledIn(translated("No se pudieron guardar los cambios del estudio: %s"), {reason});
}

void reportSaveFailure(const char* unit)
{
    const std::string reason = ergoDatabase ? ergoDatabase->getLastSaveFailure() : std::string();
    Traza::instancia()->imprimir(0, std::string(unit) + ".Error al guardar: " + reason);
    notifier().showMessage(saveFailureText(reason), MessageType::Error, MessageButtons::Ok);
}

bool saveStudyEdits(const char* unit, TErgoStudy* study)
{
    // A null database counts as a failed save and is reported with an empty reason.
    if (ergoDatabase && ergoDatabase->saveStudy(study)) return true;
    reportSaveFailure(unit);
    return false;
}

bool tellEditOutcome(const char* unit, const std::string& told)
{
    if (told.empty()) return true;
    Traza::instancia()->imprimir(0, std::string(unit) + ".Error al guardar: " + told);
    notifier().showMessage(told, MessageType::Error, MessageButtons::Ok);
    return false;
}
