#include "session-run/TestRun.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/BeatClassificatorObserver.h"
#include "classification/clustering/PostTestClassification.h"
#include "devices/ErgoDevice.h"
#include "devices/ErgoSource.h"
#include "devices/controllers/ControllerTiming.h"
#include "devices/controllers/ErgoController.h"
#include "devices/controllers/MachineWorker.h"
#include "headless-session/HeadlessSession.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileTexts.h"
#include "platform/LocalClock.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "session-run/CommandLine.h"
#include "session-run/RunStats.h"
#include "session-run/StudyTables.h"
#include "session-run/ToolEnvironment.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoRecords.h"
#include "study/ErgoStudy.h"

namespace sessionrun {

namespace {

using numbertext::formatC;

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kNotStarted = 2;
// A tenth of a second: the blocks of an unpaced replay, as a unit sends them.
constexpr int kUnpacedBlockSamples = 100;

// A folder of its own for the run, removed afterwards unless kept.
class DataFolder {
public:
    DataFolder(const CommandLine& line, std::ostream& err) : path_(line.dataFolder)
    {
        if (!path_.empty()) {
            std::filesystem::create_directories(path_);
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "session-run-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw Exception("no temporary folder could be made in /tmp");
        path_ = pattern;
        temporary_ = !line.keep;
        err << "session-run: data folder " << path_ << (temporary_ ? " (removed at the end)" : "") << "\n";
    }
    ~DataFolder()
    {
        std::error_code ignored;
        if (temporary_) std::filesystem::remove_all(path_, ignored);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool temporary_ = false;
};

std::string availableProtocols(TErgoDatabase& database)
{
    std::string names;
    for (const int type :
         {TErgoProtocol::TREADMILL, TErgoProtocol::ERGOMETER, TErgoProtocol::ECG, TErgoProtocol::GENERIC})
        for (const char* name = database.getFirstProtocolName(type); name != nullptr;
             name = database.getNextProtocolName(type))
            names += std::string(names.empty() ? "" : ", ") + "\"" + name + "\"";
    return names;
}

// The messages the main window gives when the unit is not identified; empty when it was.
std::string identificationFailure(int result)
{
    if (result == ErgoDevice::kWrongDevice)
        return translated("El dispositivo de adquisición no se corresponde con el software que está ejecutando.");
    if (result < 0)
        return translated(
            "No se pudo establecer la comunicación con el equipo. Verifique que se encuentre correctamente conectado");
    return "";
}

TErgoStudy* newStudy(TErgoDatabase& database, Source& source, const TErgoProtocol& protocol, const CommandLine& line)
{
    Ergo::PatientData patient;
    patient.name = "session-run";
    database.addPatient(patient);
    Ergo::StudyData data;
    data.patientId = patient.id;
    data.status = TErgoStudy::PROCESSED_STUDY;
    data.studyDateTime = dateTimeText(localClock().localNow());
    data.ECGChannels = std::to_string(source.getChannelCount());
    data.ECGSamplingRate = std::to_string(source.getSampleRate());
    data.ECGResolution = std::to_string(source.getResolution());
    data.ECGGainMin = formatC("%.2f", source.getMinValue());
    data.ECGGainMax = formatC("%.2f", source.getMaxValue());
    data.protocolType = typeName(protocol.getType());
    if (line.weightKg) data.patientWeight = formatC("%g", *line.weightKg);
    if (line.maxBpm) data.patientTrainingZoneMax = std::to_string(*line.maxBpm);
    if (line.submaxBpm) data.patientTrainingZoneSubMax = std::to_string(*line.submaxBpm);
    return database.createStudy(data);
}

// However the run ends, the transport is closed after the unit and the source are gone, as the main window's
// tear-down closes it.
class ClosedAtTheEnd {
public:
    explicit ClosedAtTheEnd(ConnectionBase& transport) : transport_(transport) {}
    ~ClosedAtTheEnd() { transport_.close(); }
    ClosedAtTheEnd(const ClosedAtTheEnd&) = delete;
    ClosedAtTheEnd& operator=(const ClosedAtTheEnd&) = delete;

private:
    ConnectionBase& transport_;
};

// SIGINT and SIGTERM end the test as the operator ends it, the machine stopped and the study saved, instead of
// killing the tool with a treadmill still running. One at a time: the flag is the process's.
// The first request writes the notice given, the only thing its handler may do besides setting the flag; a second
// one ends the program at once, for an operator who will not wait for an unanswering machine.
class TerminationRequests {
public:
    explicit TerminationRequests(const std::string& notice)
    {
        requested_ = false;
        noticeBytes_ = notice.copy(notice_, sizeof notice_);
        struct sigaction action {};
        action.sa_handler = &TerminationRequests::onSignal;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInterrupt_);
        ::sigaction(SIGTERM, &action, &previousTerminate_);
    }
    ~TerminationRequests()
    {
        ::sigaction(SIGINT, &previousInterrupt_, nullptr);
        ::sigaction(SIGTERM, &previousTerminate_, nullptr);
    }
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    const std::atomic<bool>& requested() const { return requested_; }

private:
    static void onSignal(int)
    {
        if (requested_.exchange(true)) ::_exit(kFailed);
        if (noticeBytes_ > 0 && ::write(STDERR_FILENO, notice_, noticeBytes_) < 0) {
            // Nothing more a handler may do.
        }
    }

    static inline std::atomic<bool> requested_{false};
    static inline char notice_[160]{};
    static inline std::size_t noticeBytes_ = 0;
    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

// The longest the machine of --controller takes to stop, which is how long an interrupted test waits for it.
std::chrono::milliseconds machineStopWait(const CommandLine& line)
{
    return TErgoController::longestStop(line.controllerType.c_str(), defaultControllerTiming());
}

// What a termination request says at once: how long the machine's stop may still hold the test.
std::string terminationNotice(const CommandLine& line)
{
    if (line.controllerType.empty()) return {};
    try {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(machineStopWait(line)).count();
        return formatC("session-run: stopping the machine (at most %lld s)\n", static_cast<long long>(seconds));
    } catch (const Exception&) {
        // No such kind: the test is refused with the factory's text before it starts.
        return {};
    }
}

// The machine of --controller on --port on a thread of its own; none without one. Throws Exception with the
// factory's or the machine's text.
std::unique_ptr<MachineWorker> makeMachine(const CommandLine& line)
{
    if (line.controllerType.empty()) return nullptr;
    return std::make_unique<MachineWorker>(std::unique_ptr<TErgoController>(TErgoController::createController(
                                               line.controllerType.c_str(), line.port.c_str())),
                                           machineStopWait(line));
}

// The word of the counts line's END= for a script; "write" when the test ended as planned but its study was not
// saved whole.
const char* endWord(RunEnd end, bool saved)
{
    switch (end) {
        case RunEnd::Completed:
            return saved ? "completed" : "write";
        case RunEnd::Acquisition:
            return "acquisition";
        case RunEnd::Stalled:
            return "stalled";
        case RunEnd::NoBeat:
            return "nobeat";
        case RunEnd::Interrupted:
            return "interrupted";
    }
    return "?";
}

// An unpaced replay reads as far ahead as the source's queue and the driver's hand-off hold: the queue leaves the
// hand-off's second out, so the replay stands where it always stood when the monitoring ends and the test starts on
// the same frame.
ErgoSourceTiming sourceTiming(const CommandLine& line)
{
    ErgoSourceTiming timing;
    if (!line.usb && line.speed == 0) timing.queueSamples -= ErgoDevice::kSampleRate;
    return timing;
}

HeadlessSessionScript script(const CommandLine& line, const TErgoProtocol& protocol,
                             const std::atomic<bool>& interruption)
{
    HeadlessSessionScript script;
    script.interruption = &interruption;
    script.monitoringSeconds = line.monitorSeconds;
    script.displayFilters = line.displayFilters;
    // The readings go, in order, to the stages that want one.
    std::size_t next = 0;
    for (int stage = 0; stage < protocol.getStageCount() && next < line.readings.size(); ++stage)
        if (protocol.getStage(stage).getTakeBP()) {
            const PressureReading& reading = line.readings[next++];
            script.readings[stage] = {static_cast<double>(reading.systolic), static_cast<double>(reading.diastolic)};
        }
    for (const TimedCommand& timed : line.commands)
        script.commands.push_back({timed.seconds, static_cast<OperatorCommand>(timed.command)});
    // A slow replay of a long protocol runs for hours; only a stalled one should stop.
    script.limit = std::chrono::hours(24);
    // An unpaced replay makes the same study on every run, on a busy machine too.
    if (!line.usb && line.speed == 0) {
        // The replay fills the source's queue in a millisecond: a driver that found it empty at its start would
        // otherwise sleep a whole poll with the queue full, twice a test (the monitoring's driver and the test's).
        script.driverTiming.poll = std::chrono::milliseconds(1);
        script.driverTiming.fixedBlock = kUnpacedBlockSamples;
        script.driverTiming.stopReadAhead = static_cast<int>(sourceTiming(line).queueSamples);
    }
    return script;
}

// The classification's stages and whole percents on err, each once.
class ClassificationProgress final : public IBeatClassificatorObserver {
public:
    explicit ClassificationProgress(std::ostream& err) : err_(err) {}

    void classificationProgress(TBeatClassificator*, const char* stage, double percent) override
    {
        const int whole = static_cast<int>(percent);
        if (stage == stage_ && whole == percent_) return;
        stage_ = stage;
        percent_ = whole;
        err_ << "session-run: classifying the beats: " << stage_ << " " << percent_ << " %\n";
    }

private:
    std::ostream& err_;
    std::string stage_;
    int percent_ = -1;
};

// As the main window does once a live test is saved: the recorded beats classified, grouped into morphologies when
// "show/classification" is "1", every valid beat unclassified otherwise. False, said on err, when it failed.
bool classifyRecording(TErgoDatabase& database, TErgoStudy& study, std::ostream& err)
{
    if (study.getSignal() == nullptr || study.getBeatList() == nullptr || study.getBeatClassification() == nullptr)
        return true;
    const bool cluster = database.readConfig("show/classification").substr(0, 71) == "1";
    ClassificationProgress progress(err);
    try {
        classifyRecordedBeats(*study.getSignal(), *study.getBeatList(), *study.getBeatClassification(), cluster,
                              &progress);
        return true;
    } catch (const std::exception& failure) {
        err << "session-run: the beats could not be classified: " << failure.what() << "\n";
        return false;
    }
}

void printReopened(TErgoDatabase& database, int studyId, const CommandLine& line, const std::string& folder,
                   const RunOutcome& run, std::ostream& out)
{
    TErgoStudy* study = database.openStudy(studyId);
    if (study == nullptr) throw Exception("the saved study " + std::to_string(studyId) + " does not open again");
    printStudy(out, *study, folder, stCalculationName(database.readConfig("process/STCalc")), run);
    if (!line.beatsOutPath.empty()) {
        std::ostringstream beats;
        printBeats(beats, *study);
        writeFileAtomically(line.beatsOutPath, beats.str());
    }
}

int runOnUnit(const CommandLine& line, const RunHooks& hooks, TVclErgoDatabase& database, const std::string& folder,
              const std::atomic<bool>& interruption, std::ostream& out, std::ostream& err)
{
    if (!line.stCalculation.empty()) database.writeConfig("process/STCalc", line.stCalculation.c_str());
    TErgoProtocol protocol;
    if (!database.getProtocol(line.protocol.c_str(), protocol)) {
        err << "session-run: no protocol \"" << line.protocol << "\"; the protocols are "
            << availableProtocols(database) << "\n";
        return kNotStarted;
    }
    std::unique_ptr<UnitTransport> unitTransport;
    try {
        unitTransport = makeUnitTransport(line, hooks.unit, err);
    } catch (const Exception& unplayable) {
        err << "session-run: " << unplayable.message() << "\n";
        return kNotStarted;
    }
    const ClosedAtTheEnd closed(unitTransport->connection());
    ErgoDevice unit(&unitTransport->connection(), hooks.unitTiming);
    unit.open();
    if (const std::string failure = identificationFailure(unit.identify()); !failure.empty()) {
        err << "session-run: " << failure << "\n";
        return kNotStarted;
    }
    ErgoSource source(&unit, sourceTiming(line));
    std::unique_ptr<MachineWorker> machine;
    try {
        machine = makeMachine(line);
    } catch (const Exception& refused) {
        err << "session-run: " << refused.message() << "\n";
        return kNotStarted;
    }

    TErgoStudy* study = newStudy(database, source, protocol, line);
    if (study == nullptr) {
        err << "session-run: the study could not be created in " << folder << "\n";
        return kNotStarted;
    }
    const int studyId = study->getId();
    // --stats weighs what the driver reads on its way; the driver's thread is the one that records.
    std::optional<MeasuredSource> measured;
    if (line.stats) measured.emplace(source, [study] { return study->getSignal()->getDuration(); });
    Source& driven = measured ? static_cast<Source&>(*measured) : source;
    const ThreadLoad mainThread;
    if (hooks.testOperator) {
        hooks.testOperator(driven, *study, protocol, database, std::move(machine), interruption);
        if (measured) printStats(err, mainThread, *measured);
        // As the main window does after a test: the status, the save, then the close.
        study->setStatus(TErgoStudy::PROCESSED_STUDY);
        const bool saved = database.saveStudy(study);
        const bool classified = saved && classifyRecording(database, *study, err);
        const bool closed = database.closeStudy(study) && saved;
        if (!closed) err << "session-run: the study was not saved whole\n";
        const RunEnd end = interruption ? RunEnd::Interrupted : RunEnd::Completed;
        printReopened(database, studyId, line, database.getDataFolder(), {std::nullopt, endWord(end, closed)}, out);
        return closed && classified ? kSucceeded : kFailed;
    }
    HeadlessSession session(driven, *study, protocol, database, std::move(machine),
                            script(line, protocol, interruption));
    const bool ranToItsEnd = session.run();
    if (measured) printStats(err, mainThread, *measured);
    if (hooks.afterRun) hooks.afterRun(source);
    for (const std::string& text : session.errors())
        err << "session-run: " << text << "\n";
    err << "session-run: longest main-thread stall " << session.longestMainThreadStall().count() << " ms\n";
    if (session.filteredForDisplaySec() > 0)
        err << formatC("session-run: %.1f s of ECG filtered for display\n", session.filteredForDisplaySec());
    if (const auto finish = session.machineFinish())
        err << "session-run: machine finish " << finish->count() << " ms\n";
    // As the main window, however the test ended, once its study is saved.
    const bool classified = !session.saved() || classifyRecording(database, *study, err);
    const bool studyClosed = database.closeStudy(study);
    const RunEnd end = session.end();
    RunOutcome outcome{std::nullopt, endWord(end, studyClosed && ranToItsEnd)};
    if (const std::optional<int> startSample = session.recordingStartSample())
        outcome.startFrame = unitTransport->recordingFrame(*startSample);
    printReopened(database, studyId, line, database.getDataFolder(), outcome, out);
    switch (end) {
        case RunEnd::Completed:
            if (studyClosed && ranToItsEnd) return classified ? kSucceeded : kFailed;
            // A write that failed and healed before the last save leaves nothing to report.
            if (!ranToItsEnd) err << "session-run: the test did not run to its end\n";
            if (!studyClosed) err << "session-run: the study was not saved whole\n";
            return kFailed;
        case RunEnd::Acquisition:
            return kFailed;
        case RunEnd::Stalled:
            err << "session-run: the study's signal could not be written for " << RunSupervisor::kStalledRecordingSec
                << " s of ECG; the test was ended there\n";
            return kFailed;
        case RunEnd::NoBeat:
            err << "session-run: no beat in " << formatC("%.0f", session.supervisor().receivedAtEndSec())
                << " s of ECG\n";
            return kNotStarted;
        case RunEnd::Interrupted:
            err << "session-run: the test was ended by a termination signal\n";
            return kFailed;
    }
    return kFailed;
}

}  // namespace

int runTest(const CommandLine& line, std::ostream& out, std::ostream& err, const RunHooks& hooks)
{
    try {
        const DataFolder folder(line, err);
        useApplicationDataFolder(folder.path());
        NotifierToStream notices(err);
        const std::unique_ptr<TVclErgoDatabase> database = openDatabase(err);
        if (!database) return kNotStarted;
        // The database opens a folder it can only read; a test could not save its study there.
        for (const std::string& written : {folder.path(), database->getDataFolder()})
            if (::access(written.c_str(), W_OK) != 0) {
                err << "session-run: the data folder " << written << " cannot be written: " << systemErrorReason(errno)
                    << "\n";
                return kNotStarted;
            }
        const TerminationRequests termination(terminationNotice(line));
        return runOnUnit(line, hooks, *database, folder.path(), termination.requested(), out, err);
    } catch (const Exception& failure) {
        err << "session-run: " << failure.message() << "\n";
        return kFailed;
    } catch (const std::filesystem::filesystem_error& failure) {
        err << "session-run: " << failure.what() << "\n";
        return kNotStarted;
    } catch (const std::exception& failure) {
        err << "session-run: " << failure.what() << "\n";
        return kFailed;
    }
}

}  // namespace sessionrun
