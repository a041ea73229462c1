#pragma once
// Copies of the fixture study damaged the ways a crash, a full disk, another
// program or a hand edit leave a study that must still open: the windows' and
// the storage's tests open them to show that what is readable is shown and
// nothing crashes. Plain C++: the core tests use it under the sanitizers.

#include <string>
#include <vector>

class TErgoDatabase;

namespace damagedstudy {

enum class Damage {
    signalCutToHalf,         // the signal file cut to half its length
    beatsCutMidRecord,       // the beat file ends in the middle of a record
    classesCutMidRecord,     // the class file ends in the middle of a record
    classMemberBeyondBeats,  // a class lists a beat the beat list does not hold
    emptyAverages,           // the averages file holds no byte
    eventsNotXml,            // the event file is not an XML document
    noResultSet,             // the study document has no "resultSet"
    protocolWithoutStages,   // the study's protocol copy has no stage
    threeRiskFactors,        // the risk-factor list stops after 3 entries
    nonFiniteResults,        // results hold NaN and infinities
};

struct DamageKind {
    Damage damage;
    const char* name;  // for the tests' messages
};

// Every damage above, in their order.
const std::vector<DamageKind>& everyDamage();

// Imports a fresh copy of the fixture study (openFixtureStudy), closes it and
// damages it as said; answers its number, the study closed. Throws Exception
// "damaged study: <reason>" when the copy cannot be made or damaged.
int makeDamagedStudy(TErgoDatabase& database, Damage damage);

// The path of one of the study's files in the database's data folder (extension ".ecg", ".events", ...).
std::string studyFilePath(const TErgoDatabase& database, int studyId, const char* extension);

}  // namespace damagedstudy
