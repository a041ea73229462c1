#include "sample-studies/LongStudy.h"

#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>

#include "platform/Exception.h"
#include "sample-studies/FixtureStudy.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"

namespace {

constexpr const char* kProtocol = "Bruce";

double totalSeconds(const TErgoProtocol& protocol)
{
    double total = 0;
    for (int i = 0; i < protocol.getStageCount(); ++i)
        total += protocol.getStage(i).getDuration();
    return total;
}

int lastExercise(const TErgoProtocol& protocol)
{
    int last = -1;
    for (int i = 0; i < protocol.getStageCount(); ++i)
        if (protocol.getStage(i).getPhase() == TErgoProtocolStage::EXERCISE) last = i;
    return last;
}

// Bruce as the database holds it, without the exercise stages that would not fit, its last exercise
// stage lengthened so the test lasts the seconds asked for.
void saveLongBruce(TErgoDatabase& database, double seconds)
{
    TErgoProtocol protocol;
    if (!database.getProtocol(kProtocol, protocol)) throw Exception("fixture study: no Bruce protocol");
    while (totalSeconds(protocol) > seconds && lastExercise(protocol) > 1)
        protocol.deleteStage(lastExercise(protocol));
    TErgoProtocolStage& held = protocol.getStage(lastExercise(protocol));
    held.setDuration(held.getDuration() + seconds - totalSeconds(protocol));
    database.saveProtocol(kProtocol, protocol);
}

// Bruce as the database holds it cut to five minutes: its first stage of each
// phase alone, one minute at rest, three of exercise, one of recovery.
void saveFiveMinuteBruce(TErgoDatabase& database)
{
    TErgoProtocol protocol;
    if (!database.getProtocol(kProtocol, protocol)) throw Exception("fixture study: no Bruce protocol");
    std::set<int> phasesKept;
    for (int i = 0; i < protocol.getStageCount();) {
        TErgoProtocolStage& stage = protocol.getStage(i);
        if (!phasesKept.insert(stage.getPhase()).second) {
            protocol.deleteStage(i);
            continue;
        }
        stage.setDuration(stage.getPhase() == TErgoProtocolStage::EXERCISE ? 180 : 60);
        ++i;
    }
    database.saveProtocol(kProtocol, protocol);
}

// Five minutes at rest, exercise up to 165 bpm until the recovery's last nine minutes, ten seconds to spare.
ecgsynth::SyntheticEcg longRecording(double seconds)
{
    return ecgsynth::EcgSynthesizer::synthesize(
        fixturestudy::exerciseEcg(ecgsynth::RateCourse::exerciseTest(300, seconds - 840, 550, 70, 165)));
}

// One minute at rest, three of exercise up to 150 bpm, one of recovery, ten seconds to spare.
ecgsynth::SyntheticEcg fiveMinuteRecording()
{
    return ecgsynth::EcgSynthesizer::synthesize(
        fixturestudy::exerciseEcg(ecgsynth::RateCourse::exerciseTest(60, 180, 70, 70, 150)));
}

const fixturestudy::StudyRecipe kFiveMinutes{
    fiveMinuteRecording, kProtocol, saveFiveMinuteBruce, {"--bp", "130/80,160/85", "--max-bpm", "178"}, {}};

// The build tree holding the running program: benchmarks run from <build>/bench.
std::filesystem::path cacheFolder(const std::string& name)
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "cache" / name;
}

std::string archive(const std::string& name, const fixturestudy::StudyRecipe& recipe)
{
    const std::filesystem::path folder = cacheFolder(name);
    const std::filesystem::path kept = folder / "study.zip";
    if (std::filesystem::exists(kept)) return kept.string();
    const std::filesystem::path making = folder.string() + ".making-" + std::to_string(::getpid());
    std::filesystem::remove_all(making);
    const std::string made = fixturestudy::makeStudyArchive(making.string(), recipe);
    std::filesystem::create_directories(folder);
    std::filesystem::rename(made, kept);
    std::filesystem::remove_all(making);
    return kept.string();
}

}  // namespace

int importLongStudy(TErgoDatabase& database, int minutes)
{
    const std::string path = archive(
        minutes == 60 ? std::string("long-study") : "long-study-" + std::to_string(minutes), longStudyRecipe(minutes));
    return database.importArchive(path.c_str());
}

fixturestudy::StudyRecipe longStudyRecipe(int minutes)
{
    const double seconds = minutes * 60.0;
    return {[seconds] { return longRecording(seconds); },
            kProtocol,
            [seconds](TErgoDatabase& database) { saveLongBruce(database, seconds); },
            {"--bp", "130/80,150/85,170/85,185/90,160/80", "--max-bpm", "178"},
            {}};
}

int importFiveMinuteStudy(TErgoDatabase& database)
{
    static const std::string path = archive("five-minute-study", kFiveMinutes);
    return database.importArchive(path.c_str());
}
