/*
 * Makes a copy of the fixture study that is broken in one chosen way. makeDamagedStudy opens the
 * study, lets damageModel alter the objects in memory, saves and closes it, and then lets
 * damageFiles alter what is on disk. A kind of damage belongs to one of these two steps and passes
 * through the default branch of the other. Counts that the file step needs are taken while the
 * study is open, and a damage that cannot be applied throws instead of leaving a whole study
 * behind.
 */
#include "support/DamagedStudies.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "classification/classes/RawFileBeatClassification.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileContents.h"
#include "sample-studies/FixtureStudy.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/StudyFileNames.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/RiskFactorData.h"
#include "study/ValueArray.h"

namespace damagedstudy {

namespace {

// Index into the risk factors, so the list needs at least 15 entries before it may be used.
constexpr std::size_t kPacemakerFactor = 14;

// What the damage needs to know of the study while it is open.
struct StudyShape {
    int id;
    // The signal's channel count; the size of a class record depends on it.
    int leadCount;
    int beatCount;
};

std::string readBytes(const std::string& path)
{
    std::optional<std::string> bytes = readFileContents(path);
    if (!bytes) throw Exception("damaged study: " + path + " cannot be read");
    return *bytes;
}

// Gives 0 where fewer than four bytes remain, instead of reading past the end. The copy also
// avoids an unaligned read, as records may start at any offset.
std::int32_t int32At(const std::string& bytes, std::size_t offset)
{
    std::int32_t value = 0;
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Where the class file's records start, walked by their member counts and template lengths.
std::vector<std::size_t> classRecordOffsets(const std::string& bytes, int leadCount)
{
    // The member count sits 68 bytes into a record, followed by four bytes per member and then the
    // template length. With 3 members that length is at 68 + 4 + 12 = 84.
    constexpr std::size_t memberCountOffset = 4 + 64;
    std::vector<std::size_t> offsets;
    // Goes on only while a record's first 72 bytes, up to and including its member count, are
    // there; a shorter rest is not listed.
    for (std::size_t offset = 0; offset + memberCountOffset + 4 <= bytes.size();) {
        offsets.push_back(offset);
        const int members = int32At(bytes, offset + memberCountOffset);
        const int templateLength = int32At(bytes, offset + memberCountOffset + 4 + 4 * std::size_t(members));
        offset += static_cast<std::size_t>(TRawFileBeatClassification::recordSize(members, templateLength, leadCount));
    }
    return offsets;
}

void cutFile(const std::string& path, std::uintmax_t size)
{
    std::filesystem::resize_file(path, size);
}

void damageModel(TErgoStudy& study, Damage damage)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (damage) {
        case Damage::protocolWithoutStages:
            study.getProtocol()->clearStages();
            break;
        case Damage::threeRiskFactors:
            study.getRiskFactors().resize(3);
            break;
        case Damage::nonFiniteResults: {
            TErgoResultSet& results = *study.getResultSet();
            results.maxBpm().setValue(nan);
            results.maxMets().setValue(inf);
            TValueArray& pulses = results.pacemakerPulses();
            // Besides the three values that are not finite, 2.0 ahead of 1.0 leaves the finite
            // times out of ascending order.
            const double times[] = {2.0, nan, inf, -inf, 1.0};
            pulses.resize(std::size(times));
            for (int i = 0; i < pulses.getCount(); ++i)
                pulses.setValue(i, times[i]);
            results.bpmPerStage().setValue(0, -inf);
            // A paced patient, so that the pulses are drawn.
            if (study.getRiskFactors().size() > kPacemakerFactor)
                study.getRiskFactors()[kPacemakerFactor].state = RiskFactorData::YES;
            break;
        }
        default:
            break;
    }
}

void damageFiles(const TErgoDatabase& database, const StudyShape& study, Damage damage)
{
    const auto path = [&](const char* extension) { return studyFilePath(database, study.id, extension); };
    switch (damage) {
        case Damage::signalCutToHalf:
            cutFile(path(".ecg"), std::filesystem::file_size(path(".ecg")) / 2);
            break;
        case Damage::beatsCutMidRecord: {
            // Two beats are the least that leave a whole record before the cut, and the check also
            // keeps the division below from dividing by zero.
            if (study.beatCount < 2) throw Exception("damaged study: too few beats to cut");
            const std::uintmax_t record = std::filesystem::file_size(path(".beats")) / study.beatCount;
            // Whole records for half the beats, then half a record more. With 5 beats of 20 bytes
            // that is 2 * 20 + 10 = 50, so the third record is torn.
            cutFile(path(".beats"), study.beatCount / 2 * record + record / 2);
            break;
        }
        case Damage::classesCutMidRecord: {
            const std::string bytes = readBytes(path(".class"));
            const std::vector<std::size_t> offsets = classRecordOffsets(bytes, study.leadCount);
            if (offsets.size() < 2) throw Exception("damaged study: too few classes to cut");
            const std::size_t last = offsets.back();
            // Halves the last record only: one that starts at 900 in a file of 1000 bytes is cut
            // at 950, and those before it stay whole.
            cutFile(path(".class"), last + (bytes.size() - last) / 2);
            break;
        }
        case Damage::classMemberBeyondBeats: {
            std::string bytes = readBytes(path(".class"));
            for (std::size_t offset : classRecordOffsets(bytes, study.leadCount)) {
                // In a class without members the four bytes at 72 are the template length, so
                // writing there would cause a different damage.
                if (int32At(bytes, offset + 68) < 1) continue;
                // The first member of the first class that has one is pointed past the beat list:
                // with 50 beats it becomes 1050. The file keeps its length, and the other classes
                // are left alone.
                const std::int32_t beyond = study.beatCount + 1000;
                std::memcpy(bytes.data() + offset + 72, &beyond, sizeof beyond);
                writeFileAtomically(path(".class"), bytes);
                return;
            }
            throw Exception("damaged study: no class has a member");
        }
        case Damage::emptyAverages:
            cutFile(path(".averages"), 0);
            break;
        case Damage::eventsNotXml:
            writeFileAtomically(path(".events"), "esto no es XML <");
            break;
        case Damage::noResultSet: {
            std::string bytes = readBytes(path(".study"));
            // Searched without the closing bracket, so that an opening tag with attributes is
            // found too.
            const std::size_t start = bytes.find("<resultSet");
            const std::size_t end = bytes.find("</resultSet>");
            if (start == std::string::npos || end == std::string::npos)
                throw Exception("damaged study: the document has no result set");
            // Takes out the closing tag as well: with start at 100 and end at 300, 300 + 12 - 100
            // = 212 bytes go.
            bytes.erase(start, end + std::strlen("</resultSet>") - start);
            writeFileAtomically(path(".study"), bytes);
            break;
        }
        default:
            break;
    }
}

}  // namespace

const std::vector<DamageKind>& everyDamage()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<DamageKind> kinds{
        {Damage::signalCutToHalf, "signal cut to half"},
        {Damage::beatsCutMidRecord, "beat file cut mid-record"},
        {Damage::classesCutMidRecord, "class file cut mid-record"},
        {Damage::classMemberBeyondBeats, "class member beyond the beats"},
        {Damage::emptyAverages, "empty averages file"},
        {Damage::eventsNotXml, "event file not XML"},
        {Damage::noResultSet, "no result set"},
        {Damage::protocolWithoutStages, "protocol copy without stages"},
        {Damage::threeRiskFactors, "three risk factors"},
        {Damage::nonFiniteResults, "non-finite results"},
    };
    return kinds;
}

std::string studyFilePath(const TErgoDatabase& database, int studyId, const char* extension)
{
    return database.getDataFolder() + "/" + studyFileName(studyId, extension);
}

int makeDamagedStudy(TErgoDatabase& database, Damage damage)
{
    TErgoStudy* study = openFixtureStudy(database);
    // Plain numbers copied out now, because damageFiles runs after the study has been closed.
    const StudyShape shape{study->getId(), study->getSignal()->getChannelCount(), study->getBeatList()->getCount()};
    damageModel(*study, damage);
    // The result is held back so that closeStudy, which comes first in the condition below, runs
    // even when the save failed.
    const bool saved = database.saveStudy(study);
    if (!database.closeStudy(study) || !saved) throw Exception("damaged study: the copy could not be saved");
    // Comes last, with no save after it that could write over the damage.
    damageFiles(database, shape, damage);
    return shape.id;
}

}  // namespace damagedstudy
