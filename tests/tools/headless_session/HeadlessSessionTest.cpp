// A short whole test through the headless operator, the real driver thread
// and the real database: the study it saves reads back, after closing and
// opening it again, with the values it recorded stage by stage.

#include "headless-session/HeadlessSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "platform/LocalClock.h"
#include "storage/NewUserDatabase.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "support/ScriptedSource.h"

namespace headless_session_test {

namespace {

using namespace std::chrono_literals;

constexpr int kStageCount = 3;

TErgoProtocolStage stage(int phase, double seconds, bool takeBP)
{
    TErgoProtocolStage s;
    s.setPhase(phase);
    s.setDuration(seconds);
    s.setTakeBP(takeBP);
    return s;
}

// Rest without a reading (20 s unless given), exercise and recovery 25 s with one; 70 s in all.
TErgoProtocol shortProtocol(double restSeconds = 20)
{
    TErgoProtocol protocol;
    protocol.setType(TErgoProtocol::ECG);
    protocol.setName("Corta");
    protocol.insertStage(0) = stage(TErgoProtocolStage::REST, restSeconds, false);
    protocol.insertStage(1) = stage(TErgoProtocolStage::EXERCISE, 25, true);
    protocol.insertStage(2) = stage(TErgoProtocolStage::RECOVERY, 25, true);
    return protocol;
}

// 90 s at 100 bpm.
ScriptedSource::Recording recording()
{
    ecgsynth::SynthOptions options;
    options.seed = 7;
    options.course = ecgsynth::RateCourse::constant(100, 90);
    return ScriptedSource::fromInterleaved(ecgsynth::EcgSynthesizer::synthesize(options).leads);
}

std::vector<double> values(const TValueArray& array)
{
    std::vector<double> v;
    for (int i = 0; i < array.getCount(); ++i)
        v.push_back(array.getValue(i));
    return v;
}

// What the review reads of a study, stage by stage.
struct StageValues {
    explicit StageValues(TErgoStudy& study)
    {
        TErgoResultSet& results = *study.getResultSet();
        mets = values(results.metsPerStage());
        systolic = values(results.sysBpPerStage());
        diastolic = values(results.diaBpPerStage());
        for (int lead = 0; lead < 13; ++lead) {
            stLevels.push_back(values(results.stLevelPerStage(lead)));
            stSlopes.push_back(values(results.stSlopePerStage(lead)));
        }
        stages = study.getProtocol()->getStageCount();
        averagedSamples = study.getAverages()->getSampleCount();
        recordingDateTime = study.getRecordingDateTime();
    }
    bool operator==(const StageValues&) const = default;

    std::vector<double> mets, systolic, diastolic;
    std::vector<std::vector<double>> stLevels, stSlopes;
    int stages = 0;
    int averagedSamples = 0;
    std::string recordingDateTime;
};

class HeadlessSessionTest : public NewUserDatabase {
public:
    TErgoStudy* newStudy()
    {
        Ergo::PatientData patient;
        patient.name = "Ana";
        database_->addPatient(patient);
        Ergo::StudyData data = thirteenLeadStudyRecord(TErgoStudy::NEW_STUDY);
        return database_->createStudy(data);
    }

    static HeadlessSessionScript script()
    {
        HeadlessSessionScript script;
        script.monitoringSeconds = 2;
        script.readings = {{1, {150, 85}}, {2, {130, 80}}};
        script.driverTiming = ErgoDriverTiming{1ms};
        script.limit = 120s;
        return script;
    }

protected:
protected:
    HeadlessSessionTest() { setLocalClock(&clock_); }
    ~HeadlessSessionTest() override { setLocalClock(nullptr); }

    SettableLocalClock clock_{LocalTime{2026, 12, 12, 9, 30, 0, 0}};
};

TEST_F(HeadlessSessionTest, AWholeTestIsSavedAndReadsBackStageByStage)
{
    TErgoStudy* study = newStudy();
    ASSERT_NE(study, nullptr);
    const int id = study->getId();

    ScriptedSource source(recording(), 250);
    HeadlessSession session(source, *study, shortProtocol(), *database_, nullptr, script());
    ASSERT_TRUE(session.run());
    EXPECT_EQ(session.end(), RunEnd::Completed);
    EXPECT_TRUE(session.errors().empty());

    const StageValues saved(*study);
    EXPECT_EQ(saved.stages, kStageCount);
    EXPECT_EQ(saved.mets.size(), kStageCount);
    EXPECT_EQ(saved.systolic, (std::vector<double>{0, 150, 130})) << "one reading per stage, 0/0 where none is wanted";
    EXPECT_EQ(saved.diastolic, (std::vector<double>{0, 85, 80}));
    EXPECT_EQ(saved.averagedSamples, kStageCount * 3800);
    for (int j = 0; j < kStageCount; ++j) {
        // Lead II's R wave, the averaged beat's fiducial point, 1.8 s into each stage's window.
        std::vector<double> window(3800);
        study->getAverages()->getSamples(1, j * 3800, 3800, window.data());
        const auto peak = std::max_element(window.begin() + 1300, window.begin() + 2300) - window.begin();
        EXPECT_NEAR(peak, 1800, 2) << "stage " << j;
    }
    EXPECT_EQ(saved.recordingDateTime, "20261212093000");
    for (int lead = 0; lead < 13; ++lead)
        ASSERT_EQ(saved.stLevels[static_cast<std::size_t>(lead)].size(), kStageCount) << lead;
    EXPECT_GE(study->getSignal()->getDuration(), 70.0);
    EXPECT_EQ(study->getStatus(), TErgoStudy::PROCESSED_STUDY);

    ASSERT_TRUE(database_->closeStudy(study));
    TErgoStudy* reopened = database_->openStudy(id);
    ASSERT_NE(reopened, nullptr);
    const StageValues read(*reopened);
    EXPECT_EQ(read.mets, saved.mets);
    EXPECT_EQ(read.systolic, saved.systolic);
    EXPECT_EQ(read.diastolic, saved.diastolic);
    for (std::size_t lead = 0; lead < 13; ++lead) {
        for (std::size_t j = 0; j < kStageCount; ++j) {
            // The study file keeps the values as decimal texts.
            EXPECT_NEAR(read.stLevels[lead][j], saved.stLevels[lead][j], 1e-5) << lead << " " << j;
            EXPECT_NEAR(read.stSlopes[lead][j], saved.stSlopes[lead][j], 1e-4) << lead << " " << j;
        }
    }
    EXPECT_EQ(read.stages, saved.stages);
    EXPECT_EQ(read.averagedSamples, kStageCount * 800)
        << "the review keeps each stage's averaged beat cut to its segment";
    EXPECT_EQ(read.recordingDateTime, saved.recordingDateTime);
    database_->closeStudy(reopened);
}

// The operator's stage commands take the readings the window asks for at a stage command: the next stage 25 s
// before the end of a rest that wants no reading records its empty one, and recovery from an exercise stage whose
// reading was not asked for yet takes that stage's reading first. Each stage keeps its own entry.
TEST_F(HeadlessSessionTest, AStageCommandTakesTheReadingItsStageIsOwedBeforeTheStageChanges)
{
    TErgoStudy* study = newStudy();
    ASSERT_NE(study, nullptr);
    ScriptedSource source(recording(), 250);
    HeadlessSessionScript commanded = script();
    commanded.commands = {{5, OperatorCommand::Next}, {10, OperatorCommand::Recovery}};
    HeadlessSession session(source, *study, shortProtocol(30), *database_, nullptr, commanded);
    ASSERT_TRUE(session.run());

    const StageValues saved(*study);
    EXPECT_EQ(saved.stages, kStageCount);
    EXPECT_EQ(saved.systolic, (std::vector<double>{0, 150, 130}));
    EXPECT_EQ(saved.diastolic, (std::vector<double>{0, 85, 80}));
}

// An unpaced replay's monitoring stops once the source has read as far ahead as it holds, so the test starts on the
// same frame on every run. Without monitoring the test starts on the recording's first frame, even with a source
// that has frames to give the moment it starts.
TEST_F(HeadlessSessionTest, WithoutMonitoringTheTestStartsOnTheSourcesFirstFrame)
{
    TErgoStudy* study = newStudy();
    ASSERT_NE(study, nullptr);
    ScriptedSource source(recording(), 250);
    HeadlessSessionScript unmonitored = script();
    unmonitored.monitoringSeconds = 0;
    unmonitored.driverTiming.fixedBlock = 250;
    unmonitored.driverTiming.stopReadAhead = 250;
    HeadlessSession session(source, *study, shortProtocol(), *database_, nullptr, unmonitored);
    ASSERT_TRUE(session.run());
    EXPECT_EQ(source.runStart(), 0);
    EXPECT_EQ(study->getProtocol()->getStageCount(), kStageCount);
    database_->closeStudy(study);
}

TEST_F(HeadlessSessionTest, AnAcquisitionFailureEndsTheProtocolAndTheStudyIsSaved)
{
    TErgoStudy* study = newStudy();
    ASSERT_NE(study, nullptr);
    ScriptedSource source(recording(), 250);
    source.raiseErrorAt(30000);  // in the exercise stage
    HeadlessSession session(source, *study, shortProtocol(), *database_, nullptr, script());
    ASSERT_TRUE(session.run());
    EXPECT_EQ(session.end(), RunEnd::Acquisition);
    EXPECT_EQ(session.errors(), (std::vector<std::string>{TErgoManager::kCommunicationErrorText}));
    EXPECT_EQ(study->getProtocol()->getStageCount(), 2) << "rest, and the exercise stage closed at the failure";
    EXPECT_EQ(values(study->getResultSet()->sysBpPerStage()), (std::vector<double>{0, 150}))
        << "one reading for each stage recorded";
    EXPECT_EQ(study->getStatus(), TErgoStudy::PROCESSED_STUDY);
    database_->closeStudy(study);
}

// Without a beat the protocol never starts: the run ends after a minute of
// ECG, and a termination request ends it at once; each saves the study.
TEST_F(HeadlessSessionTest, ARunWithoutABeatOrInterruptedEndsAndSavesTheStudy)
{
    ScriptedSource::Recording flat(13, std::vector<short>(90000, 0));
    const std::atomic<bool> notInterrupted{false};
    const std::atomic<bool> interrupted{true};
    struct Case {
        const char* what;
        const std::atomic<bool>* interruption;
        RunEnd expected;
    };
    for (const Case& c :
         {Case{"no beat", &notInterrupted, RunEnd::NoBeat}, Case{"interrupted", &interrupted, RunEnd::Interrupted}}) {
        TErgoStudy* study = newStudy();
        ASSERT_NE(study, nullptr);
        ScriptedSource source(flat, 500);
        HeadlessSessionScript flatScript = script();
        flatScript.interruption = c.interruption;
        HeadlessSession session(source, *study, shortProtocol(), *database_, nullptr, flatScript);
        EXPECT_FALSE(session.run()) << c.what;
        EXPECT_EQ(session.end(), c.expected) << c.what;
        EXPECT_EQ(study->getStatus(), TErgoStudy::PROCESSED_STUDY) << c.what;
        EXPECT_NEAR(study->getSignal()->getDuration(), 0, 1e-9) << c.what << ": nothing recorded without a test";
        database_->closeStudy(study);
    }
}

}  // namespace

}  // namespace headless_session_test
