// What a save covered survives a crash. A child process records a growing
// study and saves it again and again, reporting over a pipe what each save
// that answered true covered; the test kills it with SIGKILL at a point a
// seeded generator chooses (counted in reports and in writes to the study's
// files, never in time), then builds a new database on the same folder,
// opens the study and checks that it holds at least what the last report
// covered, and that every beat names the class the class file lists it in.
//
// The kill never comes before the first report: a study whose creation was
// cut short holds nothing a save covered.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/ScopedEnvironment.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/results/Trend.h"
#include "signal/results/Value.h"
#include "storage/StorageSupport.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoProtocolStage.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "support/FakeTrazaClock.h"
#include "support/TraceInTempFolder.h"
#include "trace/Traza.h"

namespace study_crash_safety_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRASH_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CRASH_TEST_SANITIZED 1
#endif
#endif

namespace {

#ifdef CRASH_TEST_SANITIZED
constexpr int kTrials = 20;
#else
constexpr int kTrials = 200;
#endif
constexpr unsigned kSeed = 20241112;
// The saves a child makes at most: the kill always comes after the first
// report and before the last.
constexpr int kSaves = 20;

// One recording step: a quarter of a second of signal with two beats.
constexpr int kFramesPerStep = 250;
constexpr int kChannels = 13;

short sampleValue(int channel, int position)
{
    return static_cast<short>((position * 31 + channel * 101) % 2001 - 1000);
}
double beatTime(int beat)
{
    return (beat / 2) * 0.25 + (beat % 2 == 0 ? 0.05 : 0.17);
}
double bpmAt(int point)
{
    return 60 + point;
}
double stageDuration(int stage)
{
    return 60 + stage;
}
std::string eventText(int event)
{
    return "Evento " + std::to_string(event);
}
std::string conclusionText(int step)
{
    return "Paso " + std::to_string(step);
}
// Class k is the k-th reclassification's.
const char* classLabel(int code)
{
    return code % 2 == 1 ? testTypeLabels[0] : testTypeLabels[1];
}

// What one save covered, as the child reports it.
struct Progress {
    std::int32_t study = 0;
    std::int32_t step = 0;
    std::int32_t samples = 0;
    std::int32_t beats = 0;
    std::int32_t classes = 0;
    std::int32_t labelledMembers = 0;  // beats in classes other than the unclassified one
    std::int32_t resultPoints = 0;
    std::int32_t stages = 0;
    std::int32_t events = 0;
};

// Where a child is killed: once it reported that many saves, after that many
// writes to the files of the data folder (a step makes about 20: appends,
// beat records, temporary files written, closed and renamed), or at its next
// report when the step makes fewer. So the kills fall between any two writes
// of a step, not only where the child reports.
struct KillPoint {
    std::size_t reports = 1;
    int writes = 0;
};

// The writes to the files of a folder, counted as they come (repeated writes
// to one file may count once).
class FolderWrites {
public:
    explicit FolderWrites(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
            throw std::runtime_error("cannot watch " + folder);
    }
    ~FolderWrites() { ::close(fd_); }
    FolderWrites(const FolderWrites&) = delete;
    FolderWrites& operator=(const FolderWrites&) = delete;

    // Forgets the writes seen so far.
    void forget()
    {
        while (readEvents() > 0) {
        }
    }

    // Waits for count more writes, or until the pipe can be read (the writer
    // reported again, or is gone).
    void await(int count, int pipe)
    {
        while (count > 0) {
            pollfd watched[] = {{fd_, POLLIN, 0}, {pipe, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
            count -= readEvents();
            if (watched[1].revents != 0) return;
        }
    }

private:
    int readEvents()
    {
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        int events = 0;
        for (ssize_t at = 0; at < got; ++events)
            at +=
                static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(buffer + at)->len);
        return events;
    }

    int fd_;
};

// A folder on a RAM file system when the machine has a writable one (a kill
// needs no fsync to keep what reached the system), removed afterwards.
class RamFolder {
public:
    RamFolder()
    {
        struct statfs info {};
        constexpr long kTmpfsMagic = 0x01021994;
        const bool ram =
            ::statfs("/dev/shm", &info) == 0 && info.f_type == kTmpfsMagic && ::access("/dev/shm", W_OK) == 0;
        std::string pattern = (ram ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
                              "/ostreline-crash-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~RamFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RamFolder(const RamFolder&) = delete;
    RamFolder& operator=(const RamFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The child's side: a study recorded and edited as a live test and its
// review would, saved after every step.
class GrowingStudy {
public:
    explicit GrowingStudy(std::shared_ptr<const TrazaClock> clock) : database_(std::move(clock))
    {
        Ergo::PatientData patient;
        patient.name = "Ana";
        database_.addPatient(patient);
        Ergo::StudyData data;
        data.status = TErgoStudy::NEW_STUDY;
        data.studyDateTime = "20241112093000";
        data.ECGChannels = std::to_string(kChannels);
        data.ECGSamplingRate = "1000";
        data.ECGResolution = "12";
        data.ECGGainMin = "-5.00";
        data.ECGGainMax = "5.00";
        data.protocolType = "TREADMILL";
        study_ = database_.createStudy(data);
    }

    // Grows the study by one step and saves it; false when a save failed.
    bool step(int number)
    {
        appendSignal();
        addBeat();
        addBeat();
        if (number % 3 == 2) reclassifyUnclassifiedBeats();
        TErgoResultSet& results = *study_->getResultSet();
        results.bpmTrend().add(number * 0.25, bpmAt(results.bpmTrend().getCount()));
        results.maxBpm().setValue(bpmAt(number));
        if (number % 4 == 3) addStage();
        // The stress-test manager saves the event list as soon as it adds an event.
        if (number % 2 == 1 && !addEvent()) return false;
        study_->setInfo("conclusion", conclusionText(number).c_str());
        return database_.saveStudy(study_);
    }

    Progress covered(int step) const
    {
        Progress progress;
        progress.study = study_->getId();
        progress.step = step;
        progress.samples = study_->getSignal()->getSampleCount();
        progress.beats = study_->getBeatList()->getCount();
        TRawFileBeatClassification& classes = *study_->getBeatClassification();
        progress.classes = classes.getClassCount();
        for (TBeatClass* beatClass = classes.firstClass(); beatClass != nullptr; beatClass = classes.nextClass())
            progress.labelledMembers += beatClass->getBeatCount();
        progress.resultPoints = study_->getResultSet()->bpmTrend().getCount();
        progress.stages = study_->getProtocol()->getStageCount();
        progress.events = study_->getEventList()->getCount();
        return progress;
    }

private:
    void appendSignal()
    {
        TSignal& signal = *study_->getSignal();
        const int first = signal.getSampleCount();
        std::vector<std::vector<short>> samples(kChannels, std::vector<short>(kFramesPerStep));
        std::vector<const short*> channels;
        for (int channel = 0; channel < kChannels; ++channel) {
            for (int i = 0; i < kFramesPerStep; ++i)
                samples[channel][i] = sampleValue(channel, first + i);
            channels.push_back(samples[channel].data());
        }
        signal.appendChannelData(channels.data(), kFramesPerStep);
    }

    void addBeat()
    {
        TBeat beat(study_->getBeatList()->getCount(), study_->getSignal());
        beat.setTime(beatTime(beat.getId()));
        beat.setValid(true);
        study_->getBeatList()->addBeat(beat);
        study_->getBeatClassification()->getUnclassifiedClass()->addBeat(beat.getId());
    }

    void reclassifyUnclassifiedBeats()
    {
        const std::vector<int> beats = study_->getBeatClassification()->getUnclassifiedClass()->getBeatIds();
        const int code = study_->getBeatClassification()->getClassCount() + 1;
        study_->reclassifyBeats(beats.data(), static_cast<int>(beats.size()), classLabel(code));
    }

    void addStage()
    {
        TErgoProtocol& protocol = *study_->getProtocol();
        const int index = protocol.getStageCount();
        TErgoProtocolStage& stage = protocol.insertStage(index);
        stage.setDuration(stageDuration(index));
        stage.setPhase(TErgoProtocolStage::EXERCISE);
    }

    bool addEvent()
    {
        TErgoEventList& events = *study_->getEventList();
        TErgoEvent& event = *events.addEvent();
        event.setPosition(study_->getSignal()->getSampleCount() / 1000.0);
        event.setDescription(eventText(event.getIndex()).c_str());
        return events.save();
    }

    TVclErgoDatabase database_;
    TErgoStudy* study_ = nullptr;
};

// At most count bytes from fd, fewer when it ends first.
std::string readUpTo(int fd, std::size_t count)
{
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

bool writeWhole(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The child's work: reports every save that answered true. From the report
// the test holds it at on, it goes on only once the test lets it, so that the
// test knows where it is; before that it does not wait, as every hand-over
// between the processes is a wait for a processor on a busy computer. Exits 3
// when a save fails, 4 when a pipe does.
int recordAndSave(int reportPipe, int goOnPipe, std::size_t heldAt, std::shared_ptr<const TrazaClock> clock)
{
    GrowingStudy study(std::move(clock));
    for (int step = 0; step < kSaves; ++step) {
        if (!study.step(step)) return 3;
        const Progress covered = study.covered(step);
        if (!writeWhole(reportPipe, &covered, sizeof covered)) return 4;
        if (static_cast<std::size_t>(step) + 1 >= heldAt && readUpTo(goOnPipe, 1).size() != 1) return 4;
    }
    return 0;
}

// What the study lacks of what the save covered; empty when it holds it all.
std::vector<std::string> shortfalls(TErgoStudy& study, const Progress& saved)
{
    std::vector<std::string> missing;
    const auto require = [&](bool held, const std::string& what) {
        if (!held) missing.push_back(what);
    };

    // The information texts come from the study list's record.
    const std::string conclusion = study.getInfo("conclusion");
    require(conclusion.rfind("Paso ", 0) == 0 && numbertext::leadingInteger(conclusion.substr(5)) >= saved.step,
            "study record: conclusion '" + conclusion + "'");

    const TErgoProtocol& protocol = *study.getProtocol();
    require(protocol.getStageCount() >= saved.stages,
            "protocol: " + std::to_string(protocol.getStageCount()) + " stages");
    for (int stage = 0; stage < std::min(saved.stages, protocol.getStageCount()); ++stage)
        require(protocol.getStage(stage).getDuration() == stageDuration(stage),
                "protocol: stage " + std::to_string(stage));

    TErgoResultSet& results = *study.getResultSet();
    require(results.maxBpm().getValue() >= bpmAt(saved.step), "results: maxBpm");
    const TTrend& bpm = results.bpmTrend();
    require(bpm.getCount() >= saved.resultPoints, "results: " + std::to_string(bpm.getCount()) + " trend points");
    for (int point = 0; point < std::min(saved.resultPoints, bpm.getCount()); ++point)
        require(bpm.getValue(point) == bpmAt(point), "results: trend point " + std::to_string(point));

    const TErgoEventList& events = *study.getEventList();
    require(events.getCount() >= saved.events, "events: " + std::to_string(events.getCount()));
    for (int event = 0; event < std::min(saved.events, events.getCount()); ++event)
        require(events.getEvent(event)->getDescription() == eventText(event), "events: event " + std::to_string(event));

    TRawFileBeatClassification& classes = *study.getBeatClassification();
    require(classes.getLoadDamage().empty(), "classes: the class file loaded with damage");
    require(classes.getClassCount() >= saved.classes, "classes: " + std::to_string(classes.getClassCount()));
    for (int code = 1; code <= saved.classes; ++code) {
        const TBeatClass* beatClass = classes.getClass(code);
        require(beatClass != nullptr && beatClass->getLabel() == classLabel(code) && beatClass->getBeatCount() > 0,
                "classes: class " + std::to_string(code));
    }
    std::map<int, int> listedIn;  // beat id -> the code of the class that lists it
    const auto list = [&](const TBeatClass& beatClass) {
        for (const int id : beatClass.getBeatIds())
            listedIn[id] = beatClass.getCode();
    };
    list(*classes.getDiscardedClass());
    list(*classes.getUnclassifiedClass());
    int labelledMembers = 0;
    for (TBeatClass* beatClass = classes.firstClass(); beatClass != nullptr; beatClass = classes.nextClass()) {
        list(*beatClass);
        labelledMembers += beatClass->getBeatCount();
    }
    require(labelledMembers >= saved.labelledMembers, "classes: " + std::to_string(labelledMembers) + " members");
    require(labelledMembers + classes.getUnclassifiedClass()->getBeatCount() >= saved.beats,
            "classes: beats left out of every class");

    // Every beat names the class that lists it, or no class when none does.
    const TRawFileBeatList& beats = *study.getBeatList();
    require(beats.getCount() >= saved.beats, "beats: " + std::to_string(beats.getCount()));
    for (int id = 0; id < beats.getCount(); ++id) {
        const std::string name = "beats: beat " + std::to_string(id);
        TBeat beat;
        if (!beats.getBeat(id, beat)) {
            missing.push_back(name + " cannot be read");
            continue;
        }
        require(id >= saved.beats || std::abs(beat.getTime() - beatTime(id)) < 1e-3, name + " moved");
        const auto listed = listedIn.find(id);
        require(listed != listedIn.end() ? beat.getClassId() == listed->second : beat.getClassId() <= 0,
                name + " names class " + std::to_string(beat.getClassId()));
    }

    TSignal& signal = *study.getSignal();
    require(signal.getSampleCount() >= saved.samples,
            "signal: " + std::to_string(signal.getSampleCount()) + " samples");
    for (const int position : {0, saved.samples / 2, saved.samples - 1})
        for (int channel = 0; channel < kChannels; ++channel)
            require(signal.getSample(channel, position) == sampleValue(channel, position),
                    "signal: sample " + std::to_string(position) + " of channel " + std::to_string(channel));
    return missing;
}

class StudyCrashSafetyTest : public ::testing::Test, protected BasicTypeLabelsInstalled {
protected:
    StudyCrashSafetyTest()
    {
        // The trace log stays where the test program put it, out of the data folder.
        Traza::instancia();
        environment_.set("OSTRELINE_COMMON_APPDATA", ram_.path() + "/");
        environment_.set("OSTRELINE_REGISTRY", ram_.path() + "/registry.ini");
    }

    // Files kept aside as damaged anywhere below the folder.
    int keptAside() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ram_.path()))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) ++count;
        return count;
    }

    // Kills a child where the point says; what the last report it wrote
    // before it died covered, or nothing when it ended on its own or reported
    // nothing (its code in childCode).
    std::optional<Progress> recordUntilKilled(const KillPoint& point, FolderWrites& writes, int& childCode)
    {
        int reportPipe[2];
        int goOnPipe[2];
        if (::pipe(reportPipe) != 0 || ::pipe(goOnPipe) != 0) throw std::runtime_error("pipe failed");
        const pid_t pid = startChild([&] {
            ::close(reportPipe[0]);
            ::close(goOnPipe[1]);
            return recordAndSave(reportPipe[1], goOnPipe[0], point.reports, clock_);
        });
        ::close(reportPipe[1]);
        ::close(goOnPipe[0]);
        std::string reports = readUpTo(reportPipe[0], point.reports * sizeof(Progress));
        // The child waits for the answer: what was written so far is before the point.
        writes.forget();
        if (reports.size() == point.reports * sizeof(Progress) && writeWhole(goOnPipe[1], "g", 1))
            writes.await(point.writes, reportPipe[0]);
        ::kill(pid, SIGKILL);
        childCode = waitChild(pid);
        reports += readUpTo(reportPipe[0], std::string::npos);
        ::close(reportPipe[0]);
        ::close(goOnPipe[1]);
        if (childCode != -SIGKILL || reports.size() < sizeof(Progress)) return std::nullopt;
        Progress last;
        std::memcpy(&last, reports.data() + (reports.size() / sizeof last - 1) * sizeof last, sizeof last);
        return last;
    }

    // What a new database on the folder and the study it opens lack of what
    // the save covered; keptBefore: the files kept aside before the child started.
    std::vector<std::string> checkAfterKill(const Progress& saved, int keptBefore)
    {
        std::vector<std::string> missing;
        try {
            TVclErgoDatabase database(clock_);
            if (keptAside() > keptBefore) missing.push_back("the database kept a file aside");
            TErgoStudy* study = database.openStudy(saved.study);
            if (study == nullptr) {
                missing.push_back("the study is not in the list");
            } else {
                missing = shortfalls(*study, saved);
                if (!database.closeStudy(study)) missing.push_back("the study could not be closed");
                // The lists stay as short as in the first trial.
                database.deleteStudy(saved.study);
                database.deletePatient(saved.study);
            }
        } catch (const Exception& failure) {
            missing.push_back("failed: " + failure.message());
        }
        if (keptAside() > keptBefore) missing.push_back("a file was kept aside as damaged");
        for (const std::string& notice : notices_.messages)
            missing.push_back("notice: " + notice);
        notices_.messages.clear();
        return missing;
    }

    RamFolder ram_;
    ScopedEnvironment environment_;
    std::shared_ptr<FakeTrazaClock> clock_ = std::make_shared<FakeTrazaClock>();
    RecordingNotifier notices_;
};

TEST_F(StudyCrashSafetyTest, AKilledRecordingKeepsWhatEveryReportedSaveCovered)
{
    const auto started = std::chrono::steady_clock::now();
    // The data folder as the program leaves it after its first start.
    FolderWrites writes(TVclErgoDatabase(clock_).getDataFolder());
    std::mt19937 generator(kSeed);
    std::uniform_int_distribution<std::size_t> reports(1, kSaves - 1);
    std::uniform_int_distribution<int> writeCount(0, 24);
    int trials = 0;
    int losses = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        KillPoint point;
        point.reports = reports(generator);
        point.writes = writeCount(generator);
        const int keptBefore = keptAside();
        int childCode = 0;
        const std::optional<Progress> saved = recordUntilKilled(point, writes, childCode);
        ASSERT_TRUE(saved.has_value()) << "trial " << trial << ": the child ended with " << childCode
                                       << " instead of being killed after " << point.reports << " reports and "
                                       << point.writes << " writes";
        ++trials;
        const std::vector<std::string> missing = checkAfterKill(*saved, keptBefore);
        if (missing.empty()) continue;
        ++losses;
        std::string list;
        for (const std::string& what : missing)
            list += "\n  " + what;
        ADD_FAILURE() << "trial " << trial << ", study " << saved->study << " killed after " << point.reports
                      << " reports and " << point.writes << " writes, the last reported save was step " << saved->step
                      << ":" << list;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("trials", trials);
    RecordProperty("losses", losses);
    std::cout << "crash safety: " << trials << " trials, " << losses << " losses, seed " << kSeed << ", "
              << numbertext::formatC("%.1f", seconds) << " s, data folder " << ram_.path() << "\n";
    EXPECT_EQ(losses, 0);
}

}  // namespace

}  // namespace study_crash_safety_test
