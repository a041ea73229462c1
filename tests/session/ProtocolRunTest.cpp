/*
 * Drives a ProtocolRun through whole exercise tests with fakes for the machine, the database and
 * the observer. Time is the sample count of the study's signal: setTime jumps it, recordUntil adds
 * blocks of 0.2 s and runs the stage clock after each. A stage change, by clock or operator,
 * closes the stage with its real duration and adds its METs, ST means and averaged beats to the
 * study, which the tests read back along with the observer's log. Heart rates enter through the
 * measurement and averages through the averager, both shared with the run. Start must come first,
 * since calls outside a recording do nothing.
 */
#include "session/ProtocolRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"
#include "session/BeatMeasurement.h"
#include "session/SessionFakes.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/BufferedSignal.h"
#include "signal/files/FileTestSupport.h"
#include "signal/files/RawFileSignal.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"
#include "study/XmlFileErgoEventList.h"
#include "support/FakeTrazaClock.h"
#include "support/SourceTree.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace protocol_run_test {

namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::Return;

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kBlock = 200;    // samples the clock advances by, as a block of the driver
// The average has 3799 samples and one zero completes it, so the window of stage i starts at
// sample i * 3800.
constexpr int kStride = 3800;  // samples of a stage's window of averaged beats

// Speed and incline are set on rest stages too, as zeros by default; a test that needs a workload
// adds it itself.
TErgoProtocolStage stage(int phase, double seconds, double speed = 0, double incline = 0, bool print = false)
{
    TErgoProtocolStage s;
    s.setPhase(phase);
    s.setDuration(seconds);
    s.setParameter("speed", speed, "km/h");
    s.setParameter("incline", incline, "%");
    s.setPrintStage(print);
    return s;
}

TErgoProtocol protocolOf(const std::vector<TErgoProtocolStage>& stages, int type = TErgoProtocol::TREADMILL,
                         int mode = TErgoProtocol::STAGE)
{
    TErgoProtocol protocol;
    protocol.setType(type);
    protocol.setMode(mode);
    protocol.setName("Prueba");
    // insertStage at the current count appends and answers the new stage to assign into, which
    // keeps the order of the vector.
    for (const TErgoProtocolStage& s : stages)
        protocol.insertStage(protocol.getStageCount()) = s;
    return protocol;
}

constexpr int REST = TErgoProtocolStage::REST;
constexpr int EXERCISE = TErgoProtocolStage::EXERCISE;
constexpr int RECOVERY = TErgoProtocolStage::RECOVERY;

// Rest 120 s, exercise 180 s twice, recovery 60 s; the middle stages print.
TErgoProtocol fourStages(int mode = TErgoProtocol::STAGE)
{
    // The planned changes fall at 120, 300 and 480 s and the plan ends at 540 s; the times in the
    // tests below come from these sums.
    return protocolOf({stage(REST, 120), stage(EXERCISE, 180, 2.7, 10, true), stage(EXERCISE, 180, 4.0, 12, true),
                       stage(RECOVERY, 60)},
                      TErgoProtocol::TREADMILL, mode);
}

// A study with its parts attached in memory, whose recording time a test sets.
struct RecordedStudy {
    // The study is given pointers to the three parts. They are declared before it, so they are
    // still there when it is destroyed.
    RecordedStudy()
    {
        signal.setRange(-32.768, 32.768);
        study.setSignal(&signal);
        study.setAverages(&averages);
        study.setEventList(&events);
    }

    TBufferedSignal<short> signal{4096, 4096, kLeads, kRateHz};
    MemoryAverages averages{kLeads, kRateHz};
    MemoryEventList events;
    TErgoStudy study;
};

class ProtocolRunTest : public ::testing::Test {
protected:
    // Saving succeeds unless a test says otherwise. The mock's built-in answer for a bool is
    // false, which would count as a failed write.
    ProtocolRunTest() { ON_CALL(database, saveStudy(_)).WillByDefault(Return(true)); }

    // A second call constructs the new run before the old one is destroyed, on the same study,
    // measurement and averager, so what an earlier run left in them is still there. Without a
    // machine there is no controller to drive.
    ProtocolRun& build(const TErgoProtocol& protocol, std::unique_ptr<MachineWorker> machine = nullptr)
    {
        run = std::make_unique<ProtocolRun>(recorded.study, protocol, std::move(machine), measurement, averager,
                                            database, observer, writeFailures);
        return *run;
    }

    // Rounding gives 8600 samples for 8.6 s even if the product comes out slightly low, where
    // truncation would give 8599. The stage clock does not run here, so a jump past a stage's end
    // changes nothing by itself.
    void setTime(double seconds) { recorded.signal.setSampleCount(static_cast<int>(std::lround(seconds * kRateHz))); }

    // Records in blocks up to the time, the clock running after each block;
    // answers the (time, stage) of every stage change.
    std::vector<std::pair<double, int>> recordUntil(double seconds)
    {
        // The loop watches the time and not the stage, so it also ends while the clock is held or
        // in the last stage. It stops at the first block at or past the target; a target already
        // reached runs nothing.
        std::vector<std::pair<double, int>> changes;
        while (run->getTime() < seconds) {
            recorded.signal.setSampleCount(recorded.signal.getSampleCount() + kBlock);
            const int before = run->getCurrentStageIndex();
            run->runStageClock();
            settle(run->getMachine());
            if (run->getCurrentStageIndex() != before)
                changes.emplace_back(run->getTime(), run->getCurrentStageIndex());
        }
        return changes;
    }

    // A beat of that heart rate measured at the current time.
    void beatAt(double heartRate)
    {
        TBeat beat(0, &filtered);
        beat.setTime(run->getTime());
        // This is the beat's own rate. The measurement smooths it, so after the first beat
        // getHeartRate moves only a fifth of the way towards it.
        beat.setBeatValue(TBeat::heartRateValue, heartRate);
        measurement.measure(beat, 1);
    }

    // Beats about a second apart, each a narrow R wave on every lead, lead i
    // of height i + 1, all in the averager: only the beat's own R wave stays
    // whole in the average, at the window's fiducial point.
    void averageRegularBeats()
    {
        std::vector<double> beatTimes;
        // The beats fall at 1.95, 3.00, 4.05, 4.95 s and so on, with gaps of 1.05, 1.05 and 0.90
        // s. The uneven gaps smear the neighbouring R waves in the average, which leaves the
        // beat's own as the highest point of the window.
        for (int k = 0; k < 24; ++k)
            beatTimes.push_back(2 + k + 0.05 * (k % 3 - 1));
        // The vectors get their full length here and are not resized later, because channels keeps
        // pointers into them.
        std::vector<std::vector<double>> values(kLeads, std::vector<double>(30 * kRateHz));
        std::vector<const double*> channels;
        for (int lead = 0; lead < kLeads; ++lead) {
            // The wave is a Gaussian with a deviation of 10 samples, cut at 60, where it has
            // fallen to about 1.5e-8 of its height. The tallest, 13000 on lead 12, still fits a
            // 16-bit sample.
            for (double t : beatTimes)
                for (int d = -60; d <= 60; ++d)
                    values[lead][std::lround(t * kRateHz) + d] += (lead + 1) * 1000 * std::exp(-0.5 * d * d / 100.0);
            channels.push_back(values[lead].data());
        }
        // The samples must be there before the beats are added. With 1.8 s before the R wave and 2
        // s after it, the windows reach from 0.15 s for the first beat to 27.05 s for the last,
        // inside the 30 s appended.
        filtered.appendChannelData(channels.data(), 30 * kRateHz);
        for (double t : beatTimes) {
            TBeat beat(0, &filtered);
            beat.setTime(t);
            beat.setBeatValue(TBeat::rrValue, 1);
            beat.setBeatValue(TBeat::meanRRValue, 1);
            beat.setLeadValue(0, TBeat::rWaveColumn, t);
            beat.setLeadValue(0, TBeat::qrsPolarityColumn, 1);
            averager.addBeat(beat);
        }
    }

    // Each stage's window of the stored averages holds every lead's average
    // (as whole numbers: the file keeps 16-bit samples), padded with a zero,
    // its R wave at the fiducial point.
    void expectEveryWindowIsTheAverage(TSignal& stored, int stages)
    {
        for (int lead = 0; lead < kLeads; ++lead) {
            const VectorPropio average = averager.getAverage(lead);
            ASSERT_EQ(average.getCount(), kStride - 1);
            std::vector<double> expected(average.getData(), average.getData() + kStride - 1);
            expected.push_back(0);
            // Both sides are truncated because the average still has its fractions while a 16-bit
            // file has lost them; the exact comparison of the vectors would fail otherwise.
            for (double& value : expected)
                value = std::trunc(value);
            for (int stageIndex = 0; stageIndex < stages; ++stageIndex) {
                SCOPED_TRACE("lead " + std::to_string(lead) + ", stage " + std::to_string(stageIndex));
                std::vector<double> window(kStride);
                stored.getSamples(lead, stageIndex * kStride, kStride, window.data());
                for (double& value : window)
                    value = std::trunc(value);
                // The peak is counted from the start of its own window: window 2 begins at sample
                // 7600, so its R wave lies near 9400 of the stored signal.
                EXPECT_NEAR(std::max_element(window.begin(), window.end()) - window.begin(), 1800, 2);
                EXPECT_EQ(window, expected);
            }
        }
    }

    TErgoResultSet& results() { return *recorded.study.getResultSet(); }
    std::vector<double> values(const TValueArray& array)
    {
        std::vector<double> v;
        for (int i = 0; i < array.getCount(); ++i)
            v.push_back(array.getValue(i));
        return v;
    }
    std::vector<std::string> descriptions(const TErgoEventList& events)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < events.getCount(); ++i)
            texts.emplace_back(events.getEvent(i)->getDescription());
        return texts;
    }

    TempFolder folder;
    RecordedStudy recorded;
    TBufferedSignal<double> filtered{4096, 4096 * 8, kLeads, kRateHz};
    // Takes a pointer to filtered, and the measurement below takes the averager, so the three are
    // declared in that order.
    TBeatAverager averager{&filtered, nullptr, 20.0};
    BeatMeasurement measurement{recorded.study, averager, false};
    ::testing::NiceMock<MockErgoDatabase> database;
    RecordingObserver observer;
    WriteFailureRun writeFailures;
    // Declared last and so destroyed first, while the study, averager, database and observer it
    // was given still exist.
    std::unique_ptr<ProtocolRun> run;
};

TEST_F(ProtocolRunTest, RefusesAProtocolWithoutStages)
{
    try {
        // The constructor itself throws, so run stays null.
        build(TErgoProtocol());
        FAIL() << "no throw";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "TErgoManager::TErgoManager : el protocolo no tiene etapas");
    }
}

TEST_F(ProtocolRunTest, StoresThePredictedRatesReadWithADecimalPoint)
{
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops at the first character that cannot belong to the number: "70kg" gives 70, and
    // " 150,5" gives 150 because a comma is no decimal point. "abc" gives 0 and no error.
    for (const Case& c : {Case{"172.9", 172.9}, Case{"abc", 0}, Case{"70kg", 70}, Case{"", 0}, Case{" 150,5", 150}}) {
        recorded.study.setInfo("patient/trainingZoneMax", c.text);
        recorded.study.setInfo("patient/trainingZoneSubMax", c.text);
        // Built anew for each text, because the rates are read during construction. They reach the
        // results there as well, before any start.
        build(fourStages());
        EXPECT_EQ(run->getPredictedMaxBPM(), c.value) << c.text;
        EXPECT_EQ(run->getPredictedSubMaxBPM(), c.value) << c.text;
        EXPECT_EQ(results().predictedMaxBpm().getValue(), c.value) << c.text;
        EXPECT_EQ(results().predictedSubmaxBpm().getValue(), c.value) << c.text;
    }
}

TEST_F(ProtocolRunTest, StartCopiesTheProtocolIntoTheStudyAndAsksForAReading)
{
    build(fourStages(TErgoProtocol::RAMP));
    // Until the first change there is no earlier stage, and the current one is answered in its
    // place.
    EXPECT_EQ(run->getPreviousStage(), run->getCurrentStage());
    run->start("20261212093000");
    EXPECT_TRUE(run->isRecording());
    EXPECT_TRUE(run->isBloodPressurePending());
    EXPECT_STREQ(recorded.study.getRecordingDateTime(), "20261212093000");
    const TErgoProtocol& studyProtocol = *recorded.study.getProtocol();
    EXPECT_EQ(studyProtocol.getType(), TErgoProtocol::TREADMILL);
    EXPECT_EQ(studyProtocol.getMode(), TErgoProtocol::RAMP);
    EXPECT_STREQ(studyProtocol.getName(), "Prueba");
    // Start copies type, mode and name but no stages. A stage is appended when it closes, with the
    // duration it really had, so the study never lists stages that were not run.
    EXPECT_EQ(studyProtocol.getStageCount(), 0);
    EXPECT_EQ(run->getCurrentStageIndex(), 0);
    EXPECT_THAT(observer.heard, ElementsAre("protocolStart"));
}

TEST_F(ProtocolRunTest, TheClockChangesStagesWhenTheirTimeIsUpAndNeverLeavesTheLast)
{
    build(fourStages());
    // Three saves for three changes by the clock; endProtocol stores the fourth stage below
    // without asking for a save.
    EXPECT_CALL(database, saveStudy(&recorded.study)).Times(3).WillRepeatedly(Return(true));
    run->start("20261212093000");
    // Runs far past the planned 540 s. The last stage begins at 480 s and is still open at 1000 s,
    // hence the 520 s below, which are also the phase time because recovery has a single stage.
    const auto changes = recordUntil(1000);
    EXPECT_THAT(changes, ElementsAre(std::pair{120.0, 1}, std::pair{300.0, 2}, std::pair{480.0, 3}));
    EXPECT_TRUE(run->isLastStage());
    EXPECT_TRUE(run->isRecording());

    const TErgoProtocol& studyProtocol = *recorded.study.getProtocol();
    ASSERT_EQ(studyProtocol.getStageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(studyProtocol.getStage(i).getDuration(), i == 0 ? 120 : 180) << i;
        EXPECT_EQ(studyProtocol.getStage(i).getPhase(), run->getProtocol().getStage(i).getPhase()) << i;
    }
    EXPECT_THAT(values(results().metsPerStage()),
                ElementsAre(run->getStageMETs(0), run->getStageMETs(1), run->getStageMETs(2)));
    EXPECT_GT(run->getStageMETs(2), run->getStageMETs(1));
    EXPECT_EQ(run->getStageTime(), 520);
    EXPECT_EQ(run->getPhaseTime(), 520);

    run->endProtocol();
    EXPECT_FALSE(run->isRecording());
    ASSERT_EQ(studyProtocol.getStageCount(), 4);
    EXPECT_EQ(studyProtocol.getStage(3).getDuration(), 520);
    EXPECT_EQ(results().metsPerStage().getCount(), 4);
    EXPECT_EQ(results().stLevelPerStage(12).getCount(), 4);
    EXPECT_EQ(results().stSlopePerStage(0).getCount(), 4);
    // Leads run from 0 to 12; an index past them answers an empty array.
    EXPECT_EQ(results().stLevelPerStage(13).getCount(), 0);
    // Four stageChange calls for three changes by the clock: closing the last stage in endProtocol
    // announces one more, ahead of protocolEnd.
    EXPECT_THAT(observer.heard, ElementsAre("protocolStart", "stageChange", "stageChange", "stageChange", "stageChange",
                                            "protocolEnd"));
}

// The operator is asked whether to end the test past the rest stage's planned 120 s: held, the clock starts no
// stage. A Yes ends the rest stage with the time it really lasted and nothing else; a No lets the held change
// happen at the first block after the release.
TEST_F(ProtocolRunTest, AnEndWhileTheClockIsHeldClosesTheStageItWasHeldInAndNoOther)
{
    build(fourStages());
    run->start("20261212093000");
    recordUntil(110);
    // Held ten seconds before the change is due, so the blocks from 120 s on find the stage's time
    // up and must still leave it open.
    run->holdStageClock(true);
    EXPECT_TRUE(recordUntil(125).empty());
    // With an infinite end, no recording time can reach it, which is how a held clock is seen from
    // outside.
    EXPECT_EQ(run->stageClockEnd(), std::numeric_limits<double>::infinity());
    run->endProtocol();
    const TErgoProtocol& stored = *recorded.study.getProtocol();
    ASSERT_EQ(stored.getStageCount(), 1);
    EXPECT_DOUBLE_EQ(stored.getStage(0).getDuration(), 125);
    EXPECT_THAT(descriptions(recorded.events), ElementsAre("Fin de etapa 1º Reposo"));
    EXPECT_EQ(results().metsPerStage().getCount(), 1);
    EXPECT_THAT(observer.heard, ElementsAre("protocolStart", "stageChange", "protocolEnd"));
}

TEST_F(ProtocolRunTest, AHeldClockChangesTheStageAtTheFirstBlockAfterItsRelease)
{
    build(fourStages());
    run->start("20261212093000");
    recordUntil(110);
    run->holdStageClock(true);
    EXPECT_TRUE(recordUntil(125).empty());
    run->holdStageClock(false);
    // Holding hides the planned end without moving it, so it is 120 s again although 125 s have
    // passed. The next block, at 125.2 s, makes the change, and the rest stage is stored with
    // those 125.2 s.
    EXPECT_EQ(run->stageClockEnd(), 120);
    EXPECT_THAT(recordUntil(126), ElementsAre(std::pair{125.2, 1}));
    EXPECT_DOUBLE_EQ(recorded.study.getProtocol()->getStage(0).getDuration(), 125.2);
}

TEST_F(ProtocolRunTest, EachStageStoresTheMeansOfItsOwnBeatsPerLead)
{
    build(fourStages());
    run->start("20261212093000");
    // A single value per lead makes the stage's mean equal to it: with offset -1, lead 3 gets
    // level 2 and slope -4; with offset 2, level 5 and slope -1.
    const auto measureStage = [this](double offset) {
        for (int lead = 0; lead < kLeads; ++lead) {
            measurement.stageMeans().addLevel(lead, offset + lead);
            measurement.stageMeans().addSlope(lead, offset - lead);
        }
    };
    measureStage(-1);
    recordUntil(120);
    measureStage(2);
    recordUntil(300);
    for (int lead = 0; lead < kLeads; ++lead) {
        SCOPED_TRACE(lead);
        EXPECT_THAT(values(results().stLevelPerStage(lead)), ElementsAre(lead - 1, lead + 2));
        EXPECT_THAT(values(results().stSlopePerStage(lead)), ElementsAre(-1 - lead, 2 - lead));
        // The means start again from nothing at a change. If they ran on, the second stage would
        // store a level of lead + 0.5, the mean over both stages.
        EXPECT_EQ(measurement.stageMeans().level(lead), 0);
    }
}

TEST_F(ProtocolRunTest, PhaseTimeCountsFromTheFirstStageOfEachPhase)
{
    build(fourStages());
    run->start("20261212093000");
    recordUntil(130.4);
    // Phase time drops the fraction: 130.4 - 120 = 10.4 reads 10, and 310.6 - 120 = 190.6 reads
    // 190, where rounding would give 191. Stage time keeps its fraction.
    EXPECT_EQ(run->getPhaseTime(), 10);
    recordUntil(310.6);
    EXPECT_EQ(run->getPhaseTime(), 190);  // the second exercise stage goes on the phase's clock
    EXPECT_NEAR(run->getStageTime(), 10.6, 1e-9);
    EXPECT_EQ(run->getPreviousStage()->getParameter("speed", "km/h"), 2.7);
    EXPECT_EQ(run->getCurrentStage()->getParameter("speed", "km/h"), 4.0);
}

TEST_F(ProtocolRunTest, StageModeEventsCountTheStagesOfEachPhase)
{
    build(fourStages());
    run->start("20261212093000");
    recordUntil(540);
    run->endProtocol();
    const MemoryEventList& events = recorded.events;
    EXPECT_THAT(descriptions(events), ElementsAre("Fin de etapa 1º Reposo", "Fin de etapa 1º Esfuerzo",
                                                  "Fin de etapa 2º Esfuerzo", "Fin de etapa 1º Recuperación"));
    // An event starts 11 s before its stage ends and lasts 7 s: 120 - 11 = 109 and 540 - 11 = 529.
    // The ordinal in its text restarts with each phase, and the report flag follows the stage's
    // print flag.
    const double positions[] = {109, 289, 469, 529};
    const bool shown[] = {false, true, true, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events.getEvent(i)->getPosition(), positions[i]) << i;
        EXPECT_EQ(events.getEvent(i)->getDuration(), 7) << i;
        EXPECT_EQ(events.getEvent(i)->getShowReport(), shown[i]) << i;
    }
    // The list is saved once per closed stage, the last time from endProtocol, so the file on disk
    // is never more than the open stage behind.
    EXPECT_EQ(events.saves, 4);
}

TEST_F(ProtocolRunTest, TheEventFileOfTheFourStagesIsTheGoldenOne)
{
    TempFolder folder;
    const std::string path = folder.file("00000001.events");
    TXmlFileErgoEventList events(&recorded.signal, path.c_str(), TXmlFileErgoEventList::createMode,
                                 std::make_shared<FakeTrazaClock>());
    // Takes the place of the fixture's in-memory list before the run is built, so the same four
    // events go to the file.
    recorded.study.setEventList(&events);
    build(fourStages());
    run->start("20261212093000");
    recordUntil(540);
    run->endProtocol();
    // The list is still open here, so its bytes must have reached the file by its saves and not at
    // its destruction. Comparing bytes also catches a change of layout or encoding that leaves the
    // events equal.
    EXPECT_EQ(readFileBytes(path), readFileBytes(sourceTreeFile("tests/session/FourStages.events")));
}

TEST_F(ProtocolRunTest, AnEventBeforeElevenSecondsStartsAtZero)
{
    build(fourStages());
    run->start("20261212093000");
    // 8 - 11 is negative, so the position is held at 0 instead. nextStage acts at once, as when
    // the operator asks, though the stage was planned for 120 s.
    setTime(8);
    run->nextStage();
    setTime(300);
    run->nextStage();
    ASSERT_EQ(recorded.events.getCount(), 2);
    EXPECT_EQ(recorded.events.getEvent(0)->getPosition(), 0);
    EXPECT_EQ(recorded.events.getEvent(1)->getPosition(), 289);
    EXPECT_EQ(recorded.events.getEvent(1)->getDuration(), 7);
    // The stage really lasted 8 s, then 292 s.
    EXPECT_EQ(recorded.study.getProtocol()->getStage(0).getDuration(), 8);
    EXPECT_EQ(recorded.study.getProtocol()->getStage(1).getDuration(), 292);
}

TEST_F(ProtocolRunTest, TheStoredDurationsAddUpToTheRecordingTimeWhenStagesChangeBetweenWholeSeconds)
{
    build(fourStages());
    run->start("20261212093000");
    setTime(8.6);
    run->nextStage();
    setTime(300.2);
    run->nextStage();
    const TErgoProtocol& stored = *recorded.study.getProtocol();
    ASSERT_EQ(stored.getStageCount(), 2);
    EXPECT_DOUBLE_EQ(stored.getStage(0).getDuration(), 8.6);
    // 8.6 + 291.6 gives back the 300.2 s recorded. Durations cut to whole seconds would let the
    // stored stage starts drift away from the signal.
    EXPECT_DOUBLE_EQ(stored.getStage(1).getDuration(), 300.2 - 8.6);
    EXPECT_DOUBLE_EQ(stored.getStageStartTime(1), 8.6);
    // The stage clock still counts whole seconds from the change.
    setTime(310.5);
    // The stage began at 300.2 s, but its clock counts from the whole second 300: 310.5 - 300 =
    // 10.5, not 10.3. Stored durations and the stage clock therefore differ by that fraction.
    EXPECT_DOUBLE_EQ(run->getStageTime(), 10.5);
}

TEST_F(ProtocolRunTest, RampModeMarksOnlyPrintedStagesByTheirPhase)
{
    build(fourStages(TErgoProtocol::RAMP));
    run->start("20261212093000");
    recordUntil(540);
    run->endProtocol();
    // Rest and recovery have no print flag and leave no event here. The other two carry the bare
    // phase name, without the ordinal and end-of-stage text of stage mode; METs are still stored
    // for all four stages.
    EXPECT_THAT(descriptions(recorded.events), ElementsAre("Esfuerzo", "Esfuerzo"));
    EXPECT_EQ(recorded.events.getEvent(0)->getPosition(), 289);
    EXPECT_EQ(recorded.events.getEvent(1)->getPosition(), 469);
    EXPECT_EQ(results().metsPerStage().getCount(), 4);
}

TEST_F(ProtocolRunTest, GotoRecoveryClosesTheStageAndJumpsToTheFirstRecoveryAhead)
{
    struct Case {
        const char* name;
        std::vector<TErgoProtocolStage> stages;
        int stagesBefore;   // nextStage calls first
        int expectedStage;  // -1: nothing happens
    };
    // The third case lands on the stage it left: index 2 is closed, stored and begun again. From
    // the last stage, or when the protocol has no recovery, the call leaves the open stage as it
    // is.
    const Case cases[] = {
        {"from exercise",
         {stage(REST, 60), stage(EXERCISE, 60, 3, 5), stage(EXERCISE, 60, 4, 5), stage(RECOVERY, 60)},
         1,
         3},
        {"from rest", {stage(REST, 60), stage(EXERCISE, 60, 3, 5), stage(RECOVERY, 60), stage(RECOVERY, 60)}, 0, 2},
        {"again in a recovery stage",
         {stage(REST, 60), stage(EXERCISE, 60, 3, 5), stage(RECOVERY, 60), stage(RECOVERY, 60)},
         2,
         2},
        {"at the last stage", {stage(REST, 60), stage(EXERCISE, 60, 3, 5), stage(RECOVERY, 60)}, 2, -1},
        {"no recovery ahead", {stage(REST, 60), stage(EXERCISE, 60, 3, 5), stage(EXERCISE, 60, 4, 5)}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedStudy study;
        ProtocolRun run(study.study, protocolOf(c.stages), nullptr, measurement, averager, database, observer,
                        writeFailures);
        run.start("20261212093000");
        for (int i = 0; i < c.stagesBefore; ++i) {
            // Earlier stages last 30 s and the one left by the jump 20 s, so the 20 checked below
            // can only be the duration of the stage that was just closed.
            study.signal.setSampleCount(study.signal.getSampleCount() + 30 * kRateHz);
            run.nextStage();
        }
        study.signal.setSampleCount(study.signal.getSampleCount() + 20 * kRateHz);
        // Start leaves a reading pending. It is cleared so that a pending one afterwards must come
        // from the jump, and none from a jump that did nothing.
        run.setBloodPressurePending(false);
        const int stored = study.study.getProtocol()->getStageCount();
        const int stageBefore = run.getCurrentStageIndex();
        // Set after the nextStage calls above, because those do save. Clearing the expectation
        // after the jump lifts the ban for the next case and keeps the fixture's default answer.
        EXPECT_CALL(database, saveStudy(_)).Times(0);
        run.gotoRecovery();
        ::testing::Mock::VerifyAndClearExpectations(&database);
        if (c.expectedStage < 0) {
            EXPECT_EQ(run.getCurrentStageIndex(), stageBefore);
            EXPECT_EQ(study.study.getProtocol()->getStageCount(), stored);
            EXPECT_FALSE(run.isBloodPressurePending());
            continue;
        }
        EXPECT_EQ(run.getCurrentStageIndex(), c.expectedStage);
        EXPECT_TRUE(run.isRecoveryStage());
        // One entry even when stages are skipped: a jump from index 1 to 3 stores the stage at
        // index 1 and nothing for index 2, which never ran.
        EXPECT_EQ(study.study.getProtocol()->getStageCount(), stored + 1);
        EXPECT_EQ(study.study.getProtocol()->getStage(stored).getPhase(), c.stages[stageBefore].getPhase());
        EXPECT_EQ(study.study.getProtocol()->getStage(stored).getDuration(), 20);
        EXPECT_EQ(study.events.getCount(), stored + 1);
        EXPECT_EQ(run.getStageTime(), 0);
        // A reading is due in stage mode too.
        EXPECT_TRUE(run.isBloodPressurePending());
    }
}

TEST_F(ProtocolRunTest, ASavedStudyAtEveryNextStageButNotAtRecoveryOrEnd)
{
    build(protocolOf({stage(REST, 60), stage(EXERCISE, 60, 3, 5), stage(EXERCISE, 600, 4, 5), stage(RECOVERY, 60),
                      stage(RECOVERY, 60)}));
    EXPECT_CALL(database, saveStudy(&recorded.study)).Times(2).WillRepeatedly(Return(true));
    run->start("20261212093000");
    recordUntil(60);  // by the clock
    setTime(70);
    run->nextStage();  // by the operator
    run->gotoRecovery();
    run->endProtocol();
    // Four stages are stored with two saves: 60 s of rest, 10 s of exercise, then an exercise and
    // a recovery stage of 0 s each, since the time stays at 70 s for the last two calls.
    EXPECT_EQ(recorded.study.getProtocol()->getStageCount(), 4);
}

TEST_F(ProtocolRunTest, CallsWithoutARecordingChangeNothing)
{
    build(fourStages());
    // The signal already holds 100 s, so it is the missing start, and not a lack of samples, that
    // makes these calls do nothing.
    setTime(100);
    run->nextStage();
    run->gotoRecovery();
    run->endProtocol();
    run->setBloodPressureNow(120, 80);
    run->runStageClock();
    EXPECT_EQ(recorded.study.getProtocol()->getStageCount(), 0);
    EXPECT_EQ(results().sysBpPerStage().getCount(), 0);
    EXPECT_EQ(recorded.events.getCount(), 0);
    EXPECT_TRUE(observer.heard.empty());
    // The observer hears nothing of an ignored end; the trace is where it can be found.
    EXPECT_NE(
        TraceInTempFolder::tracedText().find("TErgoManager::endProtocol : la prueba no se registra, no se hace nada"),
        std::string::npos);

    run->start("20261212093000");
    recordUntil(130);
    run->start("20261212110000");  // a second start would move the recording's start
    EXPECT_STREQ(recorded.study.getRecordingDateTime(), "20261212093000");
    EXPECT_EQ(run->getCurrentStageIndex(), 1);
    run->endProtocol();
    run->endProtocol();  // a second end would append a phantom stage
    // Rest, closed at 120 s, and exercise, closed by the first end.
    EXPECT_EQ(recorded.study.getProtocol()->getStageCount(), 2);
    EXPECT_THAT(observer.heard, ElementsAre("protocolStart", "stageChange", "stageChange", "protocolEnd"));
}

TEST_F(ProtocolRunTest, ReadingsGiveTheDoubleProductAndTheMaxima)
{
    build(fourStages());
    run->start("20261212093000");
    recordUntil(100);
    beatAt(120);
    // The double product is the systolic pressure times the smoothed heart rate at the reading:
    // 140 × 120 = 16800 here and 160 × 150 = 24000 for the next one.
    run->setBloodPressureNow(140, 80);
    recordUntil(200);
    beatAt(270);  // smoothed: 0.8 × 120 + 0.2 × 270 = 150
    ASSERT_DOUBLE_EQ(measurement.getHeartRate(), 150);
    // The last argument is the time of the reading. It lies 10 s before the current time, and the
    // trend point takes it instead of 200.
    run->setBloodPressure(160, 85, 190);
    run->setBloodPressureNow(0, 0);  // declined: the arrays stay in step, no trend point
    run->endProtocol();

    // Despite their names these arrays get one entry per reading, so two come from the same
    // exercise stage. The declined reading enters zeros for the pressures and the product but
    // still the heart rate of 150, which keeps the indexes aligned.
    EXPECT_THAT(values(results().sysBpPerStage()), ElementsAre(140, 160, 0));
    EXPECT_THAT(values(results().diaBpPerStage()), ElementsAre(80, 85, 0));
    EXPECT_THAT(values(results().dpPerStage()), ElementsAre(16800, 24000, 0));
    EXPECT_THAT(values(results().bpmPerStage()), ElementsAre(120, 150, 150));
    ASSERT_EQ(results().dpTrend().getCount(), 2);
    EXPECT_EQ(results().dpTrend().getTime(0), 100);
    EXPECT_EQ(results().dpTrend().getTime(1), 190);
    EXPECT_EQ(results().dpTrend().getValue(1), 24000);
    EXPECT_EQ(results().sysBpTrend().getCount(), 2);
    EXPECT_EQ(results().diaBpTrend().getCount(), 2);
    EXPECT_EQ(results().maxDp().getValue(), 24000);
    EXPECT_EQ(results().maxSysBp().getValue(), 160);
    EXPECT_EQ(results().maxDiaBp().getValue(), 85);
    // The beat of 270 in exercise is the heart's peak; the readings took the smoothed rate.
    EXPECT_EQ(results().maxBpm().getValue(), 270);
    EXPECT_EQ(results().maxMets().getValue(), run->getStageMETs(1));
    // One MET is an oxygen uptake of 3.5 ml per kilogram and minute, so this maximum follows from
    // the METs and needs no reading.
    EXPECT_EQ(results().maxVo2().getValue(), 3.5 * results().maxMets().getValue());
}

// The rate climbs between the readings, which catch it smoothed and late; a faster rate at rest
// (an anxious patient) is not what exercise reached.
TEST_F(ProtocolRunTest, TheMaximumHeartRateIsThePeakOfTheTrendFromTheStartOfExercise)
{
    build(fourStages());
    run->start("20261212093000");
    recordUntil(30);
    beatAt(165);
    // Fourteen beats at 90 bring the smoothed rate from 165 down to about 93, as 75 × 0.8^14
    // leaves some 3. The high beat at rest then no longer shows in the first reading.
    for (double t = 35; t <= 100; t += 5) {
        recordUntil(t);
        beatAt(90);
    }
    recordUntil(110);
    run->setBloodPressureNow(120, 80);
    for (const auto& [until, rate] : {std::pair{150.0, 130.0}, {250.0, 158.0}, {270.0, 161.0}, {290.0, 150.0}}) {
        recordUntil(until);
        beatAt(rate);
    }
    recordUntil(290);
    run->setBloodPressureNow(160, 85);
    recordUntil(400);
    beatAt(120);
    run->setBloodPressureNow(150, 80);
    run->endProtocol();

    // The readings hold about 93, 128 and 126, so a maximum taken from them would miss the peak of
    // 161 by far. The 165 at rest is higher still but lies before the first exercise stage.
    for (int reading = 0; reading < 3; ++reading)
        ASSERT_LT(results().bpmPerStage().getValue(reading), 140) << reading;
    EXPECT_EQ(results().maxBpm().getValue(), 161);
}

// A resting ECG has no exercise: its peak is the whole trend's.
TEST_F(ProtocolRunTest, WithoutAnExerciseStageTheMaximumHeartRateIsTheWholeTrendsPeak)
{
    build(protocolOf({stage(REST, 60)}, TErgoProtocol::ECG));
    run->start("20261212093000");
    // The highest beat is in the middle, so neither the last one, 75, nor the smoothed rate, which
    // stays below 75, can pass for the maximum.
    for (const auto& [until, rate] : {std::pair{10.0, 72.0}, {20.0, 81.0}, {30.0, 75.0}}) {
        recordUntil(until);
        beatAt(rate);
    }
    run->setBloodPressureNow(120, 80);
    run->endProtocol();
    EXPECT_EQ(results().maxBpm().getValue(), 81);
}

TEST_F(ProtocolRunTest, ATestWithoutReadingsHasZeroMaxima)
{
    build(fourStages());
    run->start("20261212093000");
    setTime(50);
    run->endProtocol();
    EXPECT_EQ(results().maxSysBp().getValue(), 0);
    EXPECT_EQ(results().maxDiaBp().getValue(), 0);
    EXPECT_EQ(results().maxDp().getValue(), 0);
    EXPECT_EQ(results().maxBpm().getValue(), 0);
    // The uptake is not zero like the others: it comes from the METs of the rest stage, which the
    // end closes and stores at 50 s.
    EXPECT_EQ(results().maxVo2().getValue(), 3.5 * run->getStageMETs(0));
}

TEST_F(ProtocolRunTest, EveryStageAppendsItsAveragedBeatsPaddedToTheTableStride)
{
    // The beats are averaged before the start and none is added during the test. The average is
    // thus the same at each change, and the four windows can be held against one expected vector.
    averageRegularBeats();
    build(fourStages());
    run->start("20261212093000");
    recordUntil(540);
    run->endProtocol();

    ASSERT_EQ(recorded.averages.getSampleCount(), 4 * kStride);
    expectEveryWindowIsTheAverage(recorded.averages, 4);
}

// The file keeps the whole frames of a window cut short by a full disk; the
// next stage change must finish that window where it stopped, so the later
// windows stay at their stage's place.
TEST_F(ProtocolRunTest, AStageWindowThatFailedIsWrittenAgainAtItsPlaceAtTheNextChange)
{
    averageRegularBeats();
    const std::string path = folder.file("00000001.averages");
    // The file size limit binds the whole process, so it is set in a child. What happens to the
    // fixture there does not come back, only the exit code does: 1 if the first window did not
    // fail partway, 2 if the number of errors changed later.
    const int code = runInChild([&] {
        TRawFileSignal<short> file(path.c_str(), kLeads, kRateHz, 0, RawFile::createMode);
        recorded.study.setAverages(&file);
        build(fourStages());
        run->start("20261212093000");
        // Room for 41 % of the first window, as a disk that fills during the write.
        setFileSizeLimit(kStride * kLeads * 2 * 41 / 100);
        // A window takes 3800 × 13 × 2 = 98800 bytes and the limit is 40508, or 1558 frames of 26
        // bytes. The write at this change therefore stops inside the window, after some frames
        // have gone in.
        recordUntil(120);
        if (observer.errors.size() != 1 || file.getSampleCount() <= 0) return 1;
        setFileSizeLimit(RLIM_INFINITY);
        recordUntil(540);
        run->endProtocol();
        return observer.errors.size() == 1 ? 0 : 2;
    });
    ASSERT_EQ(code, 0);

    // Read back from disk in the parent. Its averager was filled before the child started, so it
    // holds the average the child wrote.
    TRawFileSignal<short> stored(path.c_str(), kLeads, kRateHz, 0, RawFile::openMode);
    EXPECT_EQ(stored.getSampleCount(), 4 * kStride);
    expectEveryWindowIsTheAverage(stored, 4);
}

TEST_F(ProtocolRunTest, ControllerSequences)
{
    struct Case {
        const char* name;
        int type;
        std::set<std::string> refused;
        bool pause;
        std::vector<std::string> calls;
        int errors;
    };
    const std::vector<TErgoProtocolStage> stages = {stage(EXERCISE, 60, 5.5, 12), stage(EXERCISE, 60, 6, 14)};
    // A treadmill gets speed, incline and apply, an ergometer its workload and apply, an ECG no
    // targets. After a refused speed the incline is skipped but apply still follows; after a
    // refused start nothing does. A refusal drops the controller, so the pause in those cases adds
    // no calls.
    const Case cases[] = {
        {"treadmill", TErgoProtocol::TREADMILL, {}, false, {"start", "speed 5.5", "incline 12", "apply"}, 0},
        {"paused treadmill",
         TErgoProtocol::TREADMILL,
         {},
         true,
         {"start", "speed 5.5", "incline 12", "apply", "speed 0", "incline 12", "apply"},
         0},
        {"refused speed", TErgoProtocol::TREADMILL, {"speed"}, true, {"start", "speed 5.5", "apply"}, 1},
        {"refused incline",
         TErgoProtocol::TREADMILL,
         {"incline"},
         false,
         {"start", "speed 5.5", "incline 12", "apply"},
         1},
        {"refused start", TErgoProtocol::TREADMILL, {"start"}, true, {"start"}, 1},
        {"ergometer", TErgoProtocol::ERGOMETER, {}, false, {"start", "workload 75", "apply"}, 0},
        {"refused workload", TErgoProtocol::ERGOMETER, {"workload"}, true, {"start", "workload 75", "apply"}, 1},
        {"ecg", TErgoProtocol::ECG, {}, true, {"start"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TErgoProtocolStage> typed = stages;
        // The first stage carries workload, speed and incline together, so the protocol type alone
        // decides which of them are sent.
        typed[0].setParameter("workload", 75, "watts");
        MachineLog machine;
        machine.refused = c.refused;
        RecordingObserver heard;
        RecordedStudy study;
        ProtocolRun run(study.study, protocolOf(typed, c.type), RecordingController::worker(machine), measurement,
                        averager, database, heard, writeFailures);
        run.start("20261212093000");
        // Settled before the pause as well as after it, so that the calls made by the start are
        // complete when the pause asks for its own.
        settle(run.getMachine());
        if (c.pause) run.setPause(true);
        settle(run.getMachine());
        EXPECT_EQ(machine.calls(), c.calls);
        EXPECT_EQ(static_cast<int>(heard.errors.size()), c.errors);
        if (c.errors > 0) {
            EXPECT_EQ(heard.errors[0], MachineControl::kDroppedText);
            // A dropped controller gets no more targets, but the belt is still told to stop.
            std::vector<std::string> calls = machine.calls();
            // 70 s is past the first stage's 60, so the clock changes the stage here, and a
            // controller still driven would get the targets 6 and 14.
            study.signal.setSampleCount(70 * kRateHz);
            run.runStageClock();
            run.endProtocol();
            settle(run.getMachine());
            calls.push_back("stop");
            EXPECT_EQ(machine.calls(), calls);
            EXPECT_EQ(heard.errors.size(), 1u);
        }
    }
}

TEST_F(ProtocolRunTest, AnUnloadedRecoveryStopsTheTreadmillOnce)
{
    MachineLog machine;
    build(
        protocolOf({stage(REST, 60), stage(EXERCISE, 60, 4, 10), stage(RECOVERY, 60, 0, 0), stage(RECOVERY, 60, 0, 0)}),
        RecordingController::worker(machine));
    run->start("20261212093000");
    recordUntil(300);
    run->endProtocol();
    settle(run->getMachine());
    // The stop follows the zeros of the first recovery stage only. The second sends its zeros
    // again without a stop, and endProtocol adds none because the machine no longer runs.
    EXPECT_THAT(machine.calls(), ElementsAre("start", "speed 0", "incline 0", "apply", "speed 4", "incline 10", "apply",
                                             "speed 0", "incline 0", "apply", "stop", "speed 0", "incline 0", "apply"));
    EXPECT_FALSE(run->getMachine().isRunning());
}

TEST_F(ProtocolRunTest, EndingStopsAMachineStillRunningAndARefusedStopDropsIt)
{
    MachineLog machine;
    // Only the stop is refused, so the machine takes its targets normally until the end.
    machine.refused = {"stop"};
    build(protocolOf({stage(EXERCISE, 60, 4, 10), stage(RECOVERY, 60, 2, 0)}), RecordingController::worker(machine));
    run->start("20261212093000");
    recordUntil(90);  // a loaded recovery: the machine keeps running
    EXPECT_TRUE(run->getMachine().isRunning());
    run->endProtocol();
    settle(run->getMachine());
    EXPECT_EQ(machine.calls().back(), "stop");
    EXPECT_THAT(observer.errors, ElementsAre(MachineControl::kDroppedText));
    EXPECT_FALSE(run->getMachine().isDriven());
}

TEST_F(ProtocolRunTest, UnloadedStagesByProtocolType)
{
    struct Case {
        int type, phase;
        double speed, incline, workload;
        bool unloaded;
    };
    // Only targets the type uses count: speed and incline do not load an ergometer's recovery, 25
    // watts do. A treadmill's rest is unloaded even at 3 km/h, but its recovery needs both speed
    // and incline at zero. The generic exercise stage counts as loaded with no targets at all.
    const Case cases[] = {
        {TErgoProtocol::TREADMILL, REST, 3, 5, 0, true},      {TErgoProtocol::TREADMILL, RECOVERY, 0, 0, 0, true},
        {TErgoProtocol::TREADMILL, RECOVERY, 0, 2, 0, false}, {TErgoProtocol::TREADMILL, EXERCISE, 2, 0, 0, false},
        {TErgoProtocol::ERGOMETER, RECOVERY, 3, 5, 0, true},  {TErgoProtocol::ERGOMETER, RECOVERY, 0, 0, 25, false},
        {TErgoProtocol::ECG, RECOVERY, 3, 5, 50, true},       {TErgoProtocol::GENERIC, EXERCISE, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        TErgoProtocolStage s = stage(c.phase, 60, c.speed, c.incline);
        s.setParameter("workload", c.workload, "watts");
        build(protocolOf({s}, c.type));
        EXPECT_EQ(run->isUnloadedStage(), c.unloaded) << c.type << " " << c.phase;
        EXPECT_EQ(run->isExerciseStage(), c.phase == EXERCISE);
        EXPECT_EQ(run->isRecoveryStage(), c.phase == RECOVERY);
    }
}

// A full disk fails every kind of write at once: one box per failure run.
TEST_F(ProtocolRunTest, WritesFailingTogetherAreReportedOnceUntilTheyAllWorkAgain)
{
    build(protocolOf({stage(REST, 10), stage(EXERCISE, 10, 3, 5), stage(EXERCISE, 10, 4, 5), stage(EXERCISE, 10, 5, 5),
                      stage(EXERCISE, 10, 6, 5), stage(RECOVERY, 10)}));
    // The first two changes fail every write, the third works, the fourth fails again.
    bool failing = true;
    // The action holds failing by reference, so setFailing switches the database together with the
    // event list and the averages.
    ON_CALL(database, saveStudy(_)).WillByDefault([&failing](TErgoStudy*) { return !failing; });
    const auto setFailing = [&](bool fail) {
        failing = fail;
        recorded.events.failing = fail;
        recorded.averages.failing = fail;
    };
    run->start("20261212093000");
    setFailing(true);
    // The changes at 10 and 20 s both fail to save the averages, the events and the study, yet one
    // message comes out, naming the averages.
    recordUntil(20);
    const std::vector<std::string> firstFailures = observer.errors;
    EXPECT_THAT(firstFailures,
                ElementsAre("Error al grabar el estudio: no se pudieron guardar los latidos promediados (error writing "
                            "file)"));
    setFailing(false);
    // The change at 30 s writes everything, which ends the run of failures and adds no message.
    // Without it the failure at 40 s would belong to the same run and stay unreported.
    recordUntil(30);
    EXPECT_EQ(observer.errors, firstFailures);
    setFailing(true);
    recordUntil(40);
    ASSERT_EQ(observer.errors.size(), 2u);
    EXPECT_EQ(observer.errors[1], firstFailures[0]);
    // Every failure is traced all the same.
    EXPECT_NE(
        TraceInTempFolder::tracedText().find("Error al grabar el estudio: no se pudo guardar la lista de eventos"),
        std::string::npos);
    // The test went on: every stage changed and was stored; the averages of
    // the first two changes went in with the third, the fourth's are kept.
    EXPECT_EQ(run->getCurrentStageIndex(), 4);
    EXPECT_EQ(recorded.study.getProtocol()->getStageCount(), 4);
    EXPECT_EQ(recorded.averages.getSampleCount(), 3 * kStride);
    EXPECT_NE(TraceInTempFolder::tracedText().find("Error al grabar el estudio: no se pudo guardar el estudio"),
              std::string::npos);
}

}  // namespace

}  // namespace protocol_run_test
