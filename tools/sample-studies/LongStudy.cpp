#include "sample-studies/LongStudy.h"

#include <unistd.h>
#include <filesystem>
#include <string>

#include "platform/Exception.h"
#include "sample-studies/FixtureStudy.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"

namespace {

constexpr const char* kProtocol = "Bruce";
constexpr double kStudySeconds = 3600;

// Bruce as the database holds it, its last exercise stage lengthened so the test lasts the hour.
void saveHourLongBruce(TErgoDatabase& database)
{
    TErgoProtocol protocol;
    if (!database.getProtocol(kProtocol, protocol)) throw Exception("fixture study: no Bruce protocol");
    double total = 0;
    int lastExercise = -1;
    for (int i = 0; i < protocol.getStageCount(); ++i) {
        total += protocol.getStage(i).getDuration();
        if (protocol.getStage(i).getPhase() == TErgoProtocolStage::EXERCISE) lastExercise = i;
    }
    TErgoProtocolStage& held = protocol.getStage(lastExercise);
    held.setDuration(held.getDuration() + kStudySeconds - total);
    database.saveProtocol(kProtocol, protocol);
}

// Five minutes at rest, exercise up to 165 bpm until the recovery's last nine minutes, ten seconds to spare.
ecgsynth::SyntheticEcg hourLongRecording()
{
    return ecgsynth::EcgSynthesizer::synthesize(
        fixturestudy::exerciseEcg(ecgsynth::RateCourse::exerciseTest(300, 2760, 550, 70, 165)));
}

const fixturestudy::StudyRecipe kHourLong{hourLongRecording,
                                          kProtocol,
                                          saveHourLongBruce,
                                          {"--bp", "130/80,150/85,170/85,185/90,160/80", "--max-bpm", "178"},
                                          {}};

// The build tree holding the running program: benchmarks run from <build>/bench.
std::filesystem::path cacheFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "cache" / "long-study";
}

std::string archive()
{
    const std::filesystem::path folder = cacheFolder();
    const std::filesystem::path kept = folder / "study.zip";
    if (std::filesystem::exists(kept)) return kept.string();
    const std::filesystem::path making = folder.string() + ".making-" + std::to_string(::getpid());
    std::filesystem::remove_all(making);
    const std::string made = fixturestudy::makeStudyArchive(making.string(), kHourLong);
    std::filesystem::create_directories(folder);
    std::filesystem::rename(made, kept);
    std::filesystem::remove_all(making);
    return kept.string();
}

}  // namespace

int importLongStudy(TErgoDatabase& database)
{
    static const std::string path = archive();
    return database.importArchive(path.c_str());
}
