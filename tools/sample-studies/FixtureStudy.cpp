/*
 * Makes a study by playing a synthetic ECG through session-run, then hands out copies of it.
 * makeStudyArchive saves the recipe's protocol and a setting in a database below the given folder,
 * runs the test there, has finishStudy name and complete the result, and exports it to a zip.
 * openFixtureStudy has the archive made once per process and imports it anew on each call. The
 * data folder is chosen before the first database object is created, and that order has to stay.
 */
#include "sample-studies/FixtureStudy.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "session-run/SessionTool.h"
#include "session-run/ToolEnvironment.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoRecords.h"
#include "study/ErgoStudy.h"

namespace fixturestudy {

namespace {

// Where the study is made: a folder of the process, removed when it ends.
struct ProcessFolder {
    ProcessFolder()
    {
        // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable
        // string, and path takes the finished name only once the folder exists.
        std::string pattern = (std::filesystem::temp_directory_path() / "ostreline-fixture-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw Exception("fixture study: no temporary folder");
        path = pattern;
    }
    ~ProcessFolder()
    {
        // The error_code overload reports a failure instead of throwing it; an exception leaving
        // this destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const char* const kProtocol = "Prueba corta";

// An environment variable as it was, put back when this goes.
class KeptVariable {
public:
    explicit KeptVariable(const char* name) : name_(name)
    {
        // Copied, because a later setenv may invalidate the pointer from getenv. An unset variable
        // leaves value_ without a value, which keeps it apart from one set to empty text.
        if (const char* value = std::getenv(name)) value_ = value;
    }
    ~KeptVariable()
    {
        if (value_)
            ::setenv(name_, value_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    KeptVariable(const KeptVariable&) = delete;
    KeptVariable& operator=(const KeptVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

}  // namespace

const std::string& processFolder()
{
    static const ProcessFolder folder;
    return folder.path;
}

ecgsynth::SynthOptions exerciseEcg(const ecgsynth::RateCourse& course)
{
    ecgsynth::SynthOptions options;
    options.seed = 24;
    options.course = course;
    options.rrJitter = 0.02;
    options.amplitudeJitter = 0.01;
    options.muscle = {2, 4};
    options.ectopy.ventricularProbability = 0.05;
    options.st.onsetBpm = 90;
    options.st.fullBpm = 140;
    options.st.shifts = {{ecgsynth::Lead::V4, -120}, {ecgsynth::Lead::V5, -200}, {ecgsynth::Lead::V6, -160}};
    return options;
}

namespace {

// 70 s from 70 bpm up to 140 and back.
ecgsynth::SyntheticEcg recording()
{
    // The course lasts 20 + 30 + 20 = 70 s and the stages in saveProtocol add up to 65 s, so the
    // signal outlasts the test by 5 s.
    return ecgsynth::EcgSynthesizer::synthesize(exerciseEcg(ecgsynth::RateCourse::exerciseTest(20, 30, 20, 70, 140)));
}

// Rest 20 s, exercise 30 s and recovery 15 s, the last two with a reading.
void saveProtocol(TErgoDatabase& database)
{
    TErgoProtocol protocol;
    protocol.setName(kProtocol);
    protocol.setType(TErgoProtocol::ECG);
    struct Stage {
        int phase;
        double seconds;
        bool takeBP;
    };
    for (const Stage& s : {Stage{TErgoProtocolStage::REST, 20, false}, Stage{TErgoProtocolStage::EXERCISE, 30, true},
                           Stage{TErgoProtocolStage::RECOVERY, 15, true}}) {
        TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
        stage.setPhase(s.phase);
        stage.setDuration(s.seconds);
        stage.setTakeBP(s.takeBP);
    }
    database.saveProtocol(kProtocol, protocol);
}

// Unpaced and without monitoring: the test starts at the recording's first
// frame, so every process makes the same study.
void runTest(const std::string& dataFolder, const std::string& recording, const StudyRecipe& recipe)
{
    // The recipe's arguments follow the fixed ones, and the recording comes last as the positional
    // argument.
    std::vector<std::string> arguments{"--data",    dataFolder, "--speed",    "0",
                                       "--monitor", "0",        "--protocol", recipe.protocol};
    arguments.insert(arguments.end(), recipe.sessionArguments.begin(), recipe.sessionArguments.end());
    arguments.push_back(recording);
    std::ostringstream out;
    std::ostringstream err;
    if (sessionrun::runSessionTool(arguments, out, err) != 0)
        throw Exception("fixture study: the test run failed: " + err.str());
}

// The run's study, its beats classified by the run, named for the patient and dated.
int finishStudy(TVclErgoDatabase& database, const StudyRecipe& recipe)
{
    Ergo::StudyData record;
    // Takes the first study in the database, so the data folder must hold no other.
    if (!database.getFirstStudy(record)) throw Exception("fixture study: the test run saved no study");
    TErgoStudy* study = database.openStudy(record.id);
    if (study == nullptr) throw Exception("fixture study: the saved study does not open");
    Ergo::PatientData patient;
    // The name is held both in the patient's record and in the study's own info, and both are set
    // so that they agree.
    if (database.findPatient(study->getPatientId(), patient)) {
        patient.name = kPatientName;
        patient.surname = kPatientSurname;
        database.updatePatient(patient);
    }
    study->setInfo("patient/name", kPatientName);
    study->setInfo("patient/surname", kPatientSurname);
    study->setStudyDateTime(kStudyDateTime);
    if (recipe.complete) recipe.complete(*study);
    const bool saved = database.saveStudy(study);
    // Closing is tried even when saving failed, so the study is not left open; either failure is
    // reported afterwards.
    const bool closed = database.closeStudy(study);
    if (!saved || !closed) throw Exception("fixture study: the classified study could not be saved");
    return record.id;
}

}  // namespace

std::string makeStudyArchive(const std::string& folder, const StudyRecipe& recipe)
{
    // These two come before the other locals so that they are destroyed last, after the database
    // object below, and they restore the variables on an exception too.
    const KeptVariable appData("OSTRELINE_COMMON_APPDATA");
    const KeptVariable registry("OSTRELINE_REGISTRY");
    const std::string dataFolder = folder + "/data";
    const std::string recording = folder + "/recording.bin";
    const std::string archive = folder + "/study.zip";
    std::filesystem::create_directories(dataFolder);
    sessionrun::useApplicationDataFolder(dataFolder);
    {
        // The inner block ends this database object before the test run starts working in the same
        // data folder.
        TVclErgoDatabase settings;
        recipe.saveProtocol(settings);
        // The test run classifies the beats as the main window does after a test, grouped into morphologies.
        settings.writeConfig("show/classification", "1");
    }
    writeFileAtomically(recording, recipe.recording().unitStream(ErgoDevice::DEVICE_ID));
    runTest(dataFolder, recording, recipe);
    std::filesystem::remove(recording);

    TVclErgoDatabase database;
    StringList studies;
    studies.add(std::to_string(finishStudy(database, recipe)));
    database.exportArchive(studies, archive.c_str());
    return archive;
}

namespace {

// The protocol name and saveProtocol both use kProtocol, so the run asks for the protocol just
// saved. The two --bp readings match the two stages that take one, and the empty last member means
// there is no completion step.
const StudyRecipe kFixture{recording, kProtocol, saveProtocol, {"--bp", "150/85,135/80", "--max-bpm", "175"}, {}};

}  // namespace

}  // namespace fixturestudy

TErgoStudy* openFixtureStudy(TErgoDatabase& database)
{
    // Initialised at the first call only. If makeStudyArchive throws, the static stays
    // uninitialised and the next call tries again.
    static const std::string archive =
        fixturestudy::makeStudyArchive(fixturestudy::processFolder(), fixturestudy::kFixture);
    const int id = database.importArchive(archive.c_str());
    TErgoStudy* study = database.openStudy(id);
    if (study == nullptr) throw Exception("fixture study: the imported study " + std::to_string(id) + " does not open");
    study->analyze(nullptr);
    return study;
}
