/*
 * Proves each configured display unit with a trial conversion of zero, so that a caller gets
 * either a unit the conversions accept or the default of that setting.
 */
#include "ui/dialogs/WorkingUnits.h"

#include "platform/Exception.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocolStage.h"
#include "trace/Traza.h"

std::string workingUnit(TErgoDatabase& database, const char* key, const char* parameter)
{
    const std::string unit = database.readConfig(key);
    try {
        // Only a throw matters here: the converted zero is discarded, and a unit it refuses leads
        // to the handler below.
        TErgoProtocolStage::convertFromDefaultUnits(parameter, 0, unit.c_str());
        return unit;
    } catch (const Exception& error) {
        Traza::instancia()->imprimir(0, std::string("Unidad de trabajo no reconocida en ") + key + ": '" + unit +
                                            "', se usa la predeterminada. " + error.message());
        return database.getDefaultConfig(key);
    }
}

WorkingUnits readWorkingUnits(TErgoDatabase& database)
{
    return {workingUnit(database, "workingUnits/treadmillSpeed", "speed"),
            workingUnit(database, "workingUnits/treadmillIncline", "incline"),
            workingUnit(database, "workingUnits/ergometerWorkload", "workload")};
}
