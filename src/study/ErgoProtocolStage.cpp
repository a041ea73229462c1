/*
 * Holds the targets of one stage and converts them between the stored units and the unit a caller
 * names. Both conversions multiply by a factor from unitFactors, which checks the parameter name
 * and the unit in one place. setParameter converts before it stores, while getParameter looks up
 * before it converts, so a wrong unit goes unnoticed when the target was never set.
 */
#include "study/ErgoProtocolStage.h"

#include <strings.h>

#include "platform/Exception.h"

namespace {

// The international mile, so that a speed typed in mph reads back as typed.
constexpr double kmPerMile = 1.609344;
// One watt is six kilogram-metres per minute.
constexpr double kgmPerMinutePerWatt = 6.0;
// The reciprocal of the factor above; the two must change together, or a workload would not read
// back as typed.
constexpr double wattsPerKgmPerMinute = 0.16666666666666666667;

bool sameText(const char* a, const char* b)
{
    // Null matches nothing, so a null unit ends in the unknown-unit exception, except for METs,
    // whose unit is not looked at.
    return a != nullptr && strcasecmp(a, b) == 0;
}

// The factors that take a value from the stored unit to the working unit
// and back.
struct UnitFactors {
    double fromDefault;
    double toDefault;
};

// Throws the operation's text for a unit the parameter does not accept or a
// parameter it does not know.
UnitFactors unitFactors(const char* operation, const char* name, const char* units)
{
    const std::string prefix = std::string("TErgoProtocolStage::") + operation + " : ";
    const auto unknownUnit = [&prefix](const char* parameter) {
        return Exception(prefix + "unidad no reconocida para el parámetro '" + parameter + "'");
    };
    if (sameText(name, "speed")) {
        if (sameText(units, "km/h")) return {1.0, 1.0};
        // 6 mph is stored as 9.656064 km/h, and dividing by 1.609344 on the way out gives 6 again.
        if (sameText(units, "mph")) return {1.0 / kmPerMile, kmPerMile};
        throw unknownUnit("speed");
    }
    if (sameText(name, "incline")) {
        if (sameText(units, "%")) return {1.0, 1.0};
        throw unknownUnit("incline");
    }
    if (sameText(name, "workload")) {
        if (sameText(units, "watts")) return {1.0, 1.0};
        // 600 kgm/min is stored as 100 watts.
        if (sameText(units, "kgm/min")) return {kgmPerMinutePerWatt, wattsPerKgmPerMinute};
        throw unknownUnit("watts");
    }
    if (sameText(name, "mets")) return {1.0, 1.0};
    throw Exception(prefix + "parámetro no reconocido");
}

}  // namespace

void TErgoProtocolStage::setComment(const char* comment)
{
    comment_ = comment != nullptr ? comment : "";
}

double TErgoProtocolStage::getParameter(const char* name, const char* units) const
{
    if (name == nullptr) return 0.0;
    const auto found = parameters_.find(name);
    if (found == parameters_.end()) return 0.0;
    return convertFromDefaultUnits(name, found->second, units);
}

void TErgoProtocolStage::setParameter(const char* name, double value, const char* units)
{
    // Converting first keeps the old target when this throws. It also stops a null name, which
    // matches no parameter, before it reaches the map's string key.
    const double stored = convertToDefaultUnits(name, value, units);
    parameters_[name] = stored;
}

const char* TErgoProtocolStage::getDefaultUnits(const char* name)
{
    if (sameText(name, "speed")) return "km/h";
    if (sameText(name, "incline")) return "%";
    if (sameText(name, "workload")) return "watts";
    // "mets" ends here too, having no unit to name.
    throw Exception("TErgoProtocolStage::getDefaultUnits : parámetro no reconocido");
}

double TErgoProtocolStage::convertFromDefaultUnits(const char* name, double value, const char* units)
{
    return value * unitFactors("convertFromDefaultUnits", name, units).fromDefault;
}

double TErgoProtocolStage::convertToDefaultUnits(const char* name, double value, const char* units)
{
    return value * unitFactors("convertToDefaultUnits", name, units).toDefault;
}

const char* TErgoProtocolStage::phaseName(int phase)
{
    switch (phase) {
        case REST:
            return "Reposo";
        case EXERCISE:
            return "Esfuerzo";
        case RECOVERY:
            return "Recuperación";
        default:
            return "";
    }
}
