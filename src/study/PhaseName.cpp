/*
 * Chooses the Spanish source text for a phase number and passes it through translated(); other
 * numbers return before a translation is looked up.
 */
#include "study/PhaseName.h"

#include "platform/Translator.h"
#include "study/ErgoProtocolStage.h"

std::string phaseName(int phase)
{
    switch (phase) {
        case TErgoProtocolStage::REST:
            return translated("Reposo");
        case TErgoProtocolStage::EXERCISE:
            return translated("Esfuerzo");
        case TErgoProtocolStage::RECOVERY:
            return translated("Recuperación");
        default:
            return "";
    }
}
