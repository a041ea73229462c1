// The stress-test manager through the real driver thread, a scripted source
// and the test's thread as the main thread: the blocks, hence the results,
// are the same on every run, and a hold stops the recording at an exact
// sample for the test to act.

#include "session/ErgoManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "session/SessionFakes.h"
#include "signal/beats/AutomaticSt.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatDelineator.h"
#include "signal/files/FileTestSupport.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"
#include "signal/filters/IntegralDownsamplerStreamFilter.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"
#include "support/IdleSource.h"
#include "support/ScriptedSource.h"
#include "support/TempFolder.h"
#include "support/ThreadCount.h"
#include "support/TraceInTempFolder.h"

namespace ergo_manager_test {

namespace {

using namespace std::chrono_literals;
using ::testing::_;
using ::testing::HasSubstr;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrEq;

constexpr int kLeads = TErgoManager::kLeadCount;
constexpr int kRateHz = 1000;
constexpr int kStep = 173;  // samples the source serves at a time: blocks that never line up with a second
constexpr int kRecordingSamples = 100 * kRateHz;
// The driver polls again at once after a hold, when the test lets it go on.
constexpr ErgoDriverTiming kShortPoll{1ms};
constexpr const char* kStartTime = "20261212093000";
constexpr const char* kWriteErrorPrefix = "Error al grabar el estudio: ";

// 100 s at 90 bpm with some noise, 13 leads.
const ecgsynth::SyntheticEcg& synthetic()
{
    static const ecgsynth::SyntheticEcg ecg = [] {
        ecgsynth::SynthOptions options;
        options.seed = 19;
        options.course = ecgsynth::RateCourse::constant(90, kRecordingSamples / double(kRateHz));
        options.muscle = {5, 10};
        return ecgsynth::EcgSynthesizer::synthesize(options);
    }();
    return ecg;
}

const ScriptedSource::Recording& recording()
{
    static const ScriptedSource::Recording leads = ScriptedSource::fromInterleaved(synthetic().leads);
    return leads;
}

// The recording with an early QRS on V1 to V3 alone, 0.7 RR after every
// tenth beat from the fifth on: a beat few leads see, which the detector
// holds and discards at the next one. Answers the early waves' samples.
std::vector<int> addEarlyWaves(ScriptedSource::Recording& leads)
{
    std::vector<int> waves;
    const auto& beats = synthetic().beats;
    for (std::size_t b = 5; b + 1 < beats.size(); b += 10) {
        const int r = static_cast<int>(beats[b].sample);
        const int wave = r + static_cast<int>(0.7 * (beats[b + 1].sample - beats[b].sample));
        for (int lead : {6, 7, 8})
            for (int k = -40; k <= 40; ++k)
                leads[lead][static_cast<std::size_t>(wave + k)] = leads[lead][static_cast<std::size_t>(r + k)];
        waves.push_back(wave);
    }
    return waves;
}

TErgoProtocolStage stage(int phase, double seconds)
{
    TErgoProtocolStage s;
    s.setPhase(phase);
    s.setDuration(seconds);
    return s;
}

// A rest stage longer than any recording here, then exercise.
TErgoProtocol longRest(int type = TErgoProtocol::TREADMILL)
{
    TErgoProtocol protocol;
    protocol.setType(type);
    protocol.insertStage(0) = stage(TErgoProtocolStage::REST, 600);
    protocol.insertStage(1) = stage(TErgoProtocolStage::EXERCISE, 600);
    return protocol;
}

// What the manager's observers hear; onBeat acts inside newBeat, as the window does.
class Listener final : public IErgoManagerObserver {
public:
    void newData() override { ++blocks; }
    void newBeat(const TBeat& beat) override
    {
        beats.push_back(beat);
        if (onBeat) onBeat(beat);
    }
    void protocolStart() override { ++starts; }
    void stageChange() override
    {
        if (onStageChange) onStageChange();
    }
    void protocolEnd() override {}
    void errorMessage(const char* text) override { errors.emplace_back(text); }

    int blocks = 0;
    int starts = 0;
    std::vector<TBeat> beats;
    std::vector<std::string> errors;
    std::function<void(const TBeat&)> onBeat;
    std::function<void()> onStageChange;
};

class ErgoManagerTest : public ::testing::Test {
protected:
    ErgoManagerTest()
    {
        ON_CALL(database, saveStudy(_)).WillByDefault(Return(true));
        ON_CALL(database, readConfig(_)).WillByDefault(Return(std::string()));
        useStudySignal(
            std::make_unique<TRawFileSignal<short>>(folder.file("study.raw").c_str(), kLeads, kRateHz, 0, 1));
        study.setAverages(&averages);
        study.setEventList(&events);
    }
    ~ErgoManagerTest() override { manager = nullptr; }

    // The study's signal, and a beat file beside it.
    void useStudySignal(std::unique_ptr<TSignal> signal, const std::string& beatFile = "study.beats")
    {
        manager = nullptr;
        studySignal = std::move(signal);
        studySignal->setBits(ecgsynth::kResolutionBits);
        studySignal->setRange(-ecgsynth::kRangeMv, ecgsynth::kRangeMv);
        study.setSignal(studySignal.get());
        const std::string path = beatFile.front() == '/' ? beatFile : folder.file(beatFile);
        studyBeats = std::make_unique<TRawFileBeatList>(studySignal.get(), path.c_str(), 1);
        study.setBeatList(studyBeats.get());
    }

    TErgoManager& build(const TErgoProtocol& protocol = longRest(),
                        const ScriptedSource::Recording& played = recording(),
                        std::unique_ptr<MachineWorker> machine = nullptr)
    {
        source = std::make_unique<ScriptedSource>(played, kStep);
        manager =
            std::make_unique<TErgoManager>(source.get(), &study, protocol, database, std::move(machine), kShortPoll);
        manager->addObserver(&listener);
        return *manager;
    }

    // Plays the recording up to the sample before this one and waits there.
    void playUntil(int sample)
    {
        source->holdAt(sample);
        ASSERT_TRUE(source->runUntilWaiting());
        ASSERT_EQ(manager->getSignal()->getSampleCount(), sample);
    }

    // The study's signal against the recording from sample first on, with
    // the given leads cleared and the study's samples [zeroFrom, zeroTo) zero.
    void expectStudyIsRecordingFrom(int first, const std::vector<int>& clearedLeads = {}, int zeroFrom = 0,
                                    int zeroTo = 0)
    {
        for (int lead = 0; lead < kLeads; ++lead) {
            const bool cleared = std::find(clearedLeads.begin(), clearedLeads.end(), lead) != clearedLeads.end();
            for (int s = 0; s < studySignal->getSampleCount(); ++s) {
                const bool zero = cleared || (s >= zeroFrom && s < zeroTo);
                const int expected = zero ? 0 : recording()[lead][first + s];
                ASSERT_EQ(studySignal->getSample(lead, s), expected) << "lead " << lead << " sample " << s;
            }
        }
    }

    std::vector<std::string> writeErrors() const
    {
        std::vector<std::string> found;
        for (const std::string& e : listener.errors)
            if (e.rfind(kWriteErrorPrefix, 0) == 0) found.push_back(e);
        return found;
    }

    NiceMock<MockErgoDatabase> database;
    TempFolder folder;
    std::unique_ptr<TSignal> studySignal;
    std::unique_ptr<TRawFileBeatList> studyBeats;
    MemoryAverages averages{kLeads, kRateHz};
    MemoryEventList events;
    TErgoStudy study;
    Listener listener;
    std::unique_ptr<ScriptedSource> source;
    std::unique_ptr<TErgoManager> manager;
};

// The whole recording at once, off line, through a downsampler.
template <class Downsampler>
std::unique_ptr<TBufferedSignal<short>> offLine(Downsampler& downsampler, int outputRateHz)
{
    static TBufferedSignal<short> input(4096, 4096 * 25, kLeads, kRateHz);
    if (input.getSampleCount() == 0) {
        std::vector<const short*> leads;
        for (const auto& lead : recording())
            leads.push_back(lead.data());
        input.appendChannelData(leads.data(), kRecordingSamples);
    }
    auto output = std::make_unique<TBufferedSignal<short>>(4096, 4096 * 25, kLeads, outputRateHz);
    downsampler.setInput(&input, 0);
    downsampler.setOutput(output.get());
    downsampler.process();
    return output;
}

TEST_F(ErgoManagerTest, RefusesWhatItCannotRecordLeavingNoThreadBehind)
{
    struct Case {
        int sourceRate, studyChannels, studyRate;
        bool stages;
        const char* text;
    };
    const char* const studyText = "TErgoManager::TErgoManager : la señal del estudio no corresponde a la fuente";
    const int threadsBefore = threadCount();
    for (const Case& c :
         {Case{500, kLeads, 500, true, "Error: Frecuencia de muestreo no soportada"},
          Case{1000, 12, 1000, true, studyText}, Case{1000, kLeads, 500, true, studyText},
          Case{1000, kLeads, 1000, false, "TErgoManager::TErgoManager : el protocolo no tiene etapas"}}) {
        IdleSource idle(c.sourceRate);
        TBufferedSignal<short> signal(4096, 4096, c.studyChannels, c.studyRate);
        TErgoStudy refused;
        refused.setSignal(&signal);
        refused.setAverages(&averages);
        refused.setEventList(&events);
        const TErgoProtocol protocol = c.stages ? longRest() : TErgoProtocol();
        EXPECT_EQ(errorOf([&] { TErgoManager(&idle, &refused, protocol, database, nullptr); }), c.text) << c.text;
        EXPECT_EQ(threadCount(), threadsBefore) << c.text;
    }
}

TEST_F(ErgoManagerTest, TheLiveSignalsAndTheStudyFollowTheRecordingBitForBit)
{
    build();
    source->addPacemakerPulse(1500);
    source->addPacemakerPulse(30000);
    source->addPacemakerPulse(95000);
    manager->setClearLead(4, true);
    EXPECT_EQ(manager->getClearLeads()[4], true);
    EXPECT_EQ(manager->getClearLeads()[5], false);
    manager->start(true);
    playUntil(4000);
    manager->startProtocol(kStartTime);
    EXPECT_EQ(listener.starts, 1);
    playUntil(50000);

    // The 500 Hz display input from the manager's start, and the one rebuilt now, empty.
    TAntialiasDownsamplerStreamFilter<short, short> antiAlias(
        TAntialiasDownsamplerStreamFilter<short, short>::displayWindow(), TErgoManager::kDisplayFactor);
    const auto display = offLine(antiAlias, TErgoManager::kDisplayRateHz);
    {
        SCOPED_TRACE("lead 4 is cleared in the off-line signal too");
        for (int s = 0; s < manager->getDisplayInputSignal()->getSampleCount(); ++s)
            ASSERT_EQ(manager->getDisplayInputSignal()->getSample(4, s), 0);
    }
    for (int lead : {0, 1, 12})
        for (int s = 0; s < manager->getDisplayInputSignal()->getSampleCount(); ++s)
            ASSERT_EQ(manager->getDisplayInputSignal()->getSample(lead, s), display->getSample(lead, s)) << s;
    manager->setDisplayFilter(false, false, false);
    EXPECT_EQ(manager->getDisplayInputSignal()->getSampleCount(), 0);
    EXPECT_EQ(manager->getFilteredSignal(), manager->getDisplayInputSignal());
    playUntil(52000);
    EXPECT_GT(manager->getDisplayInputSignal()->getSampleCount(), 0);
    EXPECT_LE(manager->getDisplayInputSignal()->getSampleCount(), 1000);

    source->release();
    ASSERT_TRUE(source->runUntilWaiting());
    ASSERT_EQ(manager->getSignal()->getSampleCount(), kRecordingSamples);

    // 96 s recorded through a raw ring of 81.92 s, in uneven blocks.
    EXPECT_EQ(studySignal->getSampleCount(), kRecordingSamples - 4000);
    EXPECT_DOUBLE_EQ(manager->getTime(), 96.0);
    expectStudyIsRecordingFrom(4000, {4});

    TIntegralDownsamplerStreamFilter<short, short> integral(kRateHz / LiveBeatChain::kDetectionRateHz);
    const auto detection = offLine(integral, LiveBeatChain::kDetectionRateHz);
    for (int lead : {0, 1, 12})
        for (int s = 0; s < manager->getDetectionSignal()->getSampleCount(); ++s)
            ASSERT_EQ(manager->getDetectionSignal()->getSample(lead, s), detection->getSample(lead, s)) << s;

    EXPECT_EQ(manager->getPacemakerPulses(), (std::vector<int>{1500, 30000, 95000}));
    const TValueArray& pulses = study.getResultSet()->pacemakerPulses();
    ASSERT_EQ(pulses.getCount(), 2);
    EXPECT_DOUBLE_EQ(pulses.getValue(0), 26.0);
    EXPECT_DOUBLE_EQ(pulses.getValue(1), 91.0);
    EXPECT_TRUE(listener.errors.empty());
}

TEST_F(ErgoManagerTest, BeatsFromTheRecordingStartAreRecordedWithStudyIdsAndTimes)
{
    build();
    std::vector<TBeat> liveBeats;  // as announced before the recording
    double liveStartTime = 0;
    listener.onBeat = [&](const TBeat& beat) {
        if (manager->isRecording()) return;
        liveBeats.push_back(beat);
        if (static_cast<int>(beat.getBeatValue(TBeat::heartRateValue)) > 0) {
            manager->startProtocol(kStartTime);
            liveStartTime = manager->getSignal()->getDuration();
        }
    };
    manager->start(true);
    playUntil(30000);
    ASSERT_TRUE(manager->isRecording()) << "started from inside newBeat";
    ASSERT_FALSE(liveBeats.empty());
    EXPECT_GT(liveStartTime, liveBeats.back().getTime());

    const std::vector<TBeat> announced(listener.beats.begin() + static_cast<long>(liveBeats.size()),
                                       listener.beats.end());
    ASSERT_GE(announced.size(), 30u);
    int valid = 0;
    for (int i = 0; i < studyBeats->getCount(); ++i) {
        TBeat stored;
        ASSERT_TRUE(studyBeats->getBeat(i, stored));
        EXPECT_GE(stored.getTime(), 0);
        EXPECT_LT(stored.getTime(), manager->getTime());
        if (!stored.isValid()) continue;
        const TBeat& heard = announced[static_cast<std::size_t>(valid++)];
        EXPECT_EQ(heard.getId(), i);
        EXPECT_EQ(heard.getSignal(), studySignal.get());
        EXPECT_NEAR(stored.getTime(), heard.getTime(), 0.0011) << i << ": the file keeps whole milliseconds";
    }
    EXPECT_EQ(valid, static_cast<int>(announced.size()));
    // Beats found later but lying before the recording start are not recorded: at 90 bpm the first
    // recorded one lies within 2/3 s of the start.
    EXPECT_GE(announced.front().getTime(), 0);
    EXPECT_LT(announced.front().getTime(), 60.0 / 90 + 0.02);
    EXPECT_EQ(study.getResultSet()->bpmTrend().getCount(), valid);
}

TEST_F(ErgoManagerTest, ADiscardedBeatIsRecordedButNeitherMeasuredNorAnnounced)
{
    ScriptedSource::Recording played = recording();
    const std::vector<int> waves = addEarlyWaves(played);
    build(longRest(), played);
    std::vector<int> announced;  // ids of the recorded beats the observers heard of
    listener.onBeat = [&](const TBeat& beat) {
        if (manager->isRecording()) announced.push_back(beat.getId());
    };
    manager->start(true);
    playUntil(3000);
    manager->startProtocol(kStartTime);
    playUntil(60000);

    int discarded = 0;
    std::vector<int> valid;
    for (int i = 0; i < studyBeats->getCount(); ++i) {
        TBeat stored;
        ASSERT_TRUE(studyBeats->getBeat(i, stored));
        if (stored.isValid()) {
            valid.push_back(i);
            continue;
        }
        ++discarded;
        const int sample = 3000 + static_cast<int>(std::lround(stored.getTime() * kRateHz));
        // A beat's time lies before its R wave.
        EXPECT_TRUE(std::any_of(waves.begin(), waves.end(), [&](int w) { return w - sample >= 0 && w - sample < 300; }))
            << "discarded beat at " << stored.getTime();
    }
    EXPECT_GE(discarded, 3);
    EXPECT_EQ(announced, valid);
    EXPECT_EQ(study.getResultSet()->metsTrend().getCount(), static_cast<int>(valid.size()));
}

TEST_F(ErgoManagerTest, StartingTheProtocolWithoutBeatDetectionIsRefused)
{
    build().start(false);
    playUntil(2000);
    EXPECT_EQ(errorOf([&] { manager->startProtocol(kStartTime); }),
              "TErgoManager::startProtocol : QRSProcessing not enabled");
    EXPECT_FALSE(manager->isRecording());
    EXPECT_EQ(listener.starts, 0);
}

TEST_F(ErgoManagerTest, AutomaticStIsTheAveragersMeasurementSmoothedAndStageMeansAreTheTrendsMeans)
{
    TErgoProtocol protocol;
    protocol.insertStage(0) = stage(TErgoProtocolStage::REST, 20);
    protocol.insertStage(1) = stage(TErgoProtocolStage::EXERCISE, 600);
    build(protocol);
    ASSERT_TRUE(manager->isAutomaticST());
    TErgoResultSet& results = *study.getResultSet();
    const double gain = studySignal->getGain() * 10;
    TBeatDelineator delineator;
    std::vector<std::vector<double>> measured(kLeads);
    int measuredBeats = 0;
    listener.onBeat = [&](const TBeat& beat) {
        for (int lead = 0; lead < kLeads; ++lead) {
            const AutomaticSt::Measurement m = AutomaticSt::measure(*manager->getBeatAverager(), delineator, lead,
                                                                    beat.getBeatValue(TBeat::rrValue), gain);
            std::vector<double>& levels = measured[static_cast<std::size_t>(lead)];
            const TTrend& trend = results.stLevelTrend(lead);
            if (m.measured) levels.push_back(m.level);
            ASSERT_EQ(trend.getCount(), static_cast<int>(levels.size())) << "lead " << lead;
            if (!m.measured) continue;
            ++measuredBeats;
            const std::size_t n = std::min<std::size_t>(levels.size(), BeatMeasurement::kSmoothedBeats);
            double sum = 0;
            for (std::size_t k = levels.size() - n; k < levels.size(); ++k)
                sum += levels[k];
            EXPECT_NEAR(trend.getValue(trend.getCount() - 1), sum / static_cast<double>(n), 1e-12) << lead;
            EXPECT_EQ(trend.getTime(trend.getCount() - 1), beat.getTime());
        }
    };
    // Each lead's mean over the first stage, from its trend points.
    std::vector<double> stageMeans;
    listener.onStageChange = [&] {
        for (int lead = 0; lead < kLeads; ++lead) {
            const TTrend& trend = results.stLevelTrend(lead);
            double sum = 0;
            for (int i = 0; i < trend.getCount(); ++i)
                sum += trend.getValue(i);
            stageMeans.push_back(trend.getCount() == 0 ? 0 : sum / trend.getCount());
        }
    };
    manager->start(true);
    playUntil(3000);
    manager->startProtocol(kStartTime);
    playUntil(30000);
    EXPECT_GT(measuredBeats, 30 * kLeads / 2);
    ASSERT_EQ(stageMeans.size(), static_cast<std::size_t>(kLeads)) << "one stage change";
    for (int lead = 0; lead < kLeads; ++lead)
        EXPECT_NEAR(results.stLevelPerStage(lead).getValue(0), stageMeans[static_cast<std::size_t>(lead)], 1e-9)
            << lead;
}

TEST_F(ErgoManagerTest, AFailingSignalWriteIsReportedOnceAndHealsWhileTheRingHoldsTheSamples)
{
    auto* memory = new MemoryAverages(kLeads, kRateHz);
    useStudySignal(std::unique_ptr<TSignal>(memory));
    build();
    manager->start(true);
    playUntil(3000);
    manager->startProtocol(kStartTime);
    playUntil(5000);
    memory->failing = true;
    const int blocksBefore = listener.blocks;
    playUntil(8000);
    EXPECT_DOUBLE_EQ(manager->getTime(), 2.0) << "the recording time stands still";
    EXPECT_GE(listener.blocks - blocksBefore, 3000 / kStep) << "the display goes on with every block";
    memory->failing = false;
    playUntil(10000);
    EXPECT_EQ(studySignal->getSampleCount(), 7000);
    expectStudyIsRecordingFrom(3000);

    // Longer than the raw ring: what left it is recorded as the zeros the ring serves, the rest in place.
    memory->failing = true;
    playUntil(99500);
    memory->failing = false;
    playUntil(99673);
    EXPECT_EQ(studySignal->getSampleCount(), 96673);
    expectStudyIsRecordingFrom(3000, {}, 7000, 99673 - 81920 - 3000);
    EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr("muestras salieron del b"));

    ASSERT_EQ(writeErrors().size(), 2u) << "once per failure";
    EXPECT_THAT(writeErrors()[0], HasSubstr("no se pudo grabar la señal del estudio"));
    EXPECT_THAT(writeErrors()[0], HasSubstr("error writing file"));
    EXPECT_EQ(writeErrors().size(), listener.errors.size()) << "no communication error";
}

TEST_F(ErgoManagerTest, AFailingBeatFileIsReportedOnceAndTheTestGoesOn)
{
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    useStudySignal(std::make_unique<TRawFileSignal<short>>(folder.file("study.raw").c_str(), kLeads, kRateHz, 0, 1),
                   "/dev/full");
    build();
    manager->start(true);
    playUntil(3000);
    manager->startProtocol(kStartTime);
    playUntil(20000);
    EXPECT_EQ(studyBeats->getCount(), 0);
    EXPECT_EQ(writeErrors().size(), 1u);
    EXPECT_EQ(listener.errors.size(), 1u);
    EXPECT_GE(listener.beats.size(), 15u) << "beats are still measured and announced";
    EXPECT_EQ(studySignal->getSampleCount(), 17000);
}

// A second in which the beat file cannot grow (a full disk, through a
// file-size limit in a child process) while the signal goes on being written:
// the beats found meanwhile go in once the file takes writes again, each at
// the index it was announced with, leaving no hole in the rhythm.
TEST_F(ErgoManagerTest, BeatsThatFindTheBeatFileFullGoInOnceItTakesWritesAgain)
{
    const std::string beatPath = folder.file("study.beats");
    const int code = runInChild([&] {
        useStudySignal(std::make_unique<MemoryAverages>(kLeads, kRateHz), beatPath);
        build();
        manager->start(true);
        playUntil(3000);
        manager->startProtocol(kStartTime);
        const auto firstRecorded = static_cast<std::ptrdiff_t>(listener.beats.size());
        playUntil(20000);
        const std::size_t announcedBefore = listener.beats.size();
        setFileSizeLimit(static_cast<rlim_t>(studyBeats->getCount()) * TBeat::recordSize(kLeads));
        playUntil(21000);
        if (writeErrors().size() != 1 || listener.beats.size() == announcedBefore) return 1;
        setFileSizeLimit(RLIM_INFINITY);
        playUntil(40000);
        manager->reset();
        for (auto announced = listener.beats.begin() + firstRecorded; announced != listener.beats.end(); ++announced) {
            TBeat stored;
            if (!studyBeats->getBeat(announced->getId(), stored)) return 2;
            if (std::fabs(stored.getTime() - announced->getTime()) > 0.0011) return 3;
        }
        return studySignal->getSampleCount() == 37000 && writeErrors().size() == 1 ? 0 : 4;
    });
    ASSERT_EQ(code, 0) << "1: no beat met the full file, 2 or 3: an announced beat is not stored at its index, "
                          "4: the signal or the reports";

    TBufferedSignal<short> signal(4096, 4096, kLeads, kRateHz);
    const TRawFileBeatList stored(&signal, beatPath.c_str(), RawFile::openMode);
    ASSERT_GE(stored.getCount(), 50);
    TBeat previous;
    ASSERT_TRUE(stored.getBeat(0, previous));
    for (int i = 1; i < stored.getCount(); ++i) {
        TBeat beat;
        ASSERT_TRUE(stored.getBeat(i, beat));
        // At 90 bpm the beats stand 0.67 s apart; a lost one leaves 1.33 s.
        EXPECT_LT(beat.getTime() - previous.getTime(), 1.0) << "beat " << i;
        previous = beat;
    }
}

TEST_F(ErgoManagerTest, AnUnexpectedFailureInsideABeatIsReportedAndDetectionGoesOn)
{
    build();
    int thrown = 0;
    listener.onBeat = [&](const TBeat&) {
        if (thrown++ == 0) throw Exception("fallo inesperado");
    };
    manager->start(true);
    playUntil(20000);
    EXPECT_EQ(listener.errors, (std::vector<std::string>{std::string(kWriteErrorPrefix) + "fallo inesperado"}));
    EXPECT_GE(listener.beats.size(), 20u) << "the detector went on";
    EXPECT_EQ(manager->getSignal()->getSampleCount(), 20000) << "so did the acquisition";
}

TEST_F(ErgoManagerTest, ARunningManagerDestroyedWithoutResetStopsItsThread)
{
    const int threadsBefore = threadCount();
    build();
    manager->start(true);
    playUntil(5000);
    EXPECT_EQ(threadCount(), threadsBefore + 1);
    // The driver reads on and waits with its next block for the main thread.
    source->holdAt(20000);
    std::this_thread::sleep_for(50ms);
    const int blocksBefore = listener.blocks;
    manager = nullptr;
    EXPECT_GT(listener.blocks, blocksBefore) << "the waiting block reached a whole manager";
    EXPECT_EQ(threadCount(), threadsBefore);

    // Reset twice, and on a manager never started: harmless.
    build().start(false);
    playUntil(5000);
    manager->reset();
    manager->reset();
    EXPECT_EQ(threadCount(), threadsBefore);
    build().reset();
    manager = nullptr;
    EXPECT_EQ(threadCount(), threadsBefore);
}

// The machine's calls run on its own thread: the stages change by the clock while it takes its time, and a
// manager destroyed meanwhile waits only for the call under way and the stop, and hears nothing after it is gone.
TEST_F(ErgoManagerTest, ASlowMachineHoldsNeitherTheClockNorTheManagersEnd)
{
    TErgoProtocol protocol = longRest();
    protocol.getStage(0).setDuration(1);
    protocol.getStage(1).setDuration(1);
    protocol.insertStage(2) = stage(TErgoProtocolStage::EXERCISE, 600);
    MachineLog machine;
    // Long enough that the stages below change while it lasts: the three seconds of recording took over 1.5 s
    // under the sanitizers on a loaded computer. The manager's end waits for it.
    machine.takes = {{"start", 10000ms}};
    machine.refused = {"stop"};
    const int threadsBefore = threadCount();
    build(protocol, recording(), RecordingController::worker(machine)).start(true);
    playUntil(3000);
    manager->startProtocol(kStartTime);
    // The machine's thread may be slow to take the start on a busy computer.
    for (int waited = 0; waited < 5000 && machine.calls().empty(); ++waited)
        std::this_thread::sleep_for(1ms);
    playUntil(6000);
    EXPECT_EQ(manager->getCurrentStageIndex(), 2);
    // Still the start: the stages' targets would follow it.
    EXPECT_EQ(machine.calls(), std::vector<std::string>{"start"});

    manager = nullptr;
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(machine.calls(), (std::vector<std::string>{"start", "stop"}));
    mainThread().runPending();
    EXPECT_TRUE(listener.errors.empty()) << "the refused stop reached a destroyed manager";
}

// The driver's blocks (here never in step with a second) do not move a stage's end: each stage is recorded with its
// own length, and its end event (the seven seconds from eleven before the change) stands where the stage ended.
TEST_F(ErgoManagerTest, StagesEndOnTheirOwnSampleWhateverTheBlocks)
{
    TErgoProtocol protocol = longRest();
    protocol.getStage(0).setDuration(13);
    protocol.getStage(1).setDuration(2);
    protocol.insertStage(2) = stage(TErgoProtocolStage::EXERCISE, 600);
    build(protocol).start(true);
    playUntil(3000);
    manager->startProtocol(kStartTime);
    playUntil(20000);

    ASSERT_EQ(manager->getCurrentStageIndex(), 2);
    const TErgoProtocol& recorded = *study.getProtocol();
    ASSERT_EQ(recorded.getStageCount(), 2);
    EXPECT_DOUBLE_EQ(recorded.getStage(0).getDuration(), 13);
    EXPECT_DOUBLE_EQ(recorded.getStage(1).getDuration(), 2);
    ASSERT_EQ(events.getCount(), 2);
    EXPECT_DOUBLE_EQ(events.getEvent(0)->getPosition(), 2);
    EXPECT_DOUBLE_EQ(events.getEvent(1)->getPosition(), 4);
    expectStudyIsRecordingFrom(3000);
}

TEST_F(ErgoManagerTest, TheDisplayLowPassSettingFollowsTheTestsProtocolType)
{
    struct Case {
        int type;
        const char* key;
        const char* lowPass;
    };
    for (const Case& c : {Case{TErgoProtocol::TREADMILL, "filter/lowPassTypeTreadmill", "40hz"},
                          Case{TErgoProtocol::ERGOMETER, "filter/lowPassTypeErgometer", "25hz"},
                          Case{TErgoProtocol::ECG, "filter/lowPassTypeErgometer", "AdaptiveGaussian"}}) {
        ::testing::Mock::VerifyAndClearExpectations(&database);
        EXPECT_CALL(database, readConfig(StrEq("filter/lineNotchType"))).WillRepeatedly(Return("50hz"));
        EXPECT_CALL(database, readConfig(StrEq("process/STCalc"))).WillRepeatedly(Return(""));
        // The study's own protocol is still a treadmill's: the manager's copy decides.
        EXPECT_CALL(database, readConfig(StrEq(c.key))).Times(2).WillRepeatedly(Return(c.lowPass));
        IdleSource idle(kRateHz);
        TErgoManager m(&idle, &study, longRest(c.type), database, nullptr);
        EXPECT_EQ(m.getDisplayLowPassType(), c.lowPass);
        m.setDisplayFilter(true, true, true);
        EXPECT_EQ(m.getDisplayLowPassType(), c.lowPass);
    }
}

// The display chain's output over 60 s recordings appended in 200-sample
// blocks, each followed by its newData: a hash of every output sample, lead
// by lead within each stretch the chain put out, so that any change in what
// the live window shows shows here. The first recording is the one the
// manager's benchmark runs on; the noisy ones give the adaptive low-pass
// noise to smooth and the notch mains to remove.
TEST_F(ErgoManagerTest, TheDisplayChainsOutputIsTheGoldenOne)
{
    constexpr int kSeconds = 60;
    constexpr int kBlock = 200;
    struct Case {
        const char* name;
        std::uint64_t seed;
        double bpm;
        double muscleUv;
        double mainsUv;
        const char* notch;
        const char* lowPass;
        std::uint64_t hash;
        int outputSamples;
    };
    for (const Case& c :
         {Case{"benchmark", 5, 170, 0, 0, "50hz", "AdaptiveGaussian", 0x9a941b8e2de700f9, 27452},
          Case{"noisy, adaptive", 7, 120, 60, 100, "50hz", "AdaptiveGaussian", 0x5cd135bd5d562df1, 27452},
          Case{"noisy, fixed", 7, 120, 60, 100, "60hz", "40hz", 0x56a1aba9f7a5bf92, 29445}}) {
        SCOPED_TRACE(c.name);
        ecgsynth::SynthOptions options;
        options.seed = c.seed;
        options.course = ecgsynth::RateCourse::constant(c.bpm, kSeconds);
        options.muscle = {c.muscleUv, c.muscleUv};
        options.mains.amplitudeUv = c.mainsUv;
        const ScriptedSource::Recording leads =
            ScriptedSource::fromInterleaved(ecgsynth::EcgSynthesizer::synthesize(options).leads);

        ::testing::Mock::VerifyAndClearExpectations(&database);
        ON_CALL(database, readConfig(_)).WillByDefault(Return(std::string()));
        ON_CALL(database, readConfig(StrEq("filter/lineNotchType"))).WillByDefault(Return(c.notch));
        ON_CALL(database, readConfig(StrEq("filter/lowPassTypeTreadmill"))).WillByDefault(Return(c.lowPass));
        IdleSource idle(kRateHz);
        TErgoManager m(&idle, &study, longRest(), database, nullptr);
        m.start(true);
        TSignal* output = m.setDisplayFilter(true, true, true);
        TSignal& raw = *m.getSignal();

        // FNV-1a over the samples' 16 bits.
        std::uint64_t hash = 14695981039346656037ULL;
        int hashed = 0;
        std::vector<const short*> block(kLeads);
        for (int first = 0; first + kBlock <= kSeconds * kRateHz; first += kBlock) {
            for (int lead = 0; lead < kLeads; ++lead)
                block[static_cast<std::size_t>(lead)] = leads[static_cast<std::size_t>(lead)].data() + first;
            raw.appendChannelData(block.data(), kBlock);
            m.newData(nullptr);
            const int count = output->getSampleCount();
            for (int lead = 0; lead < kLeads; ++lead)
                for (int s = hashed; s < count; ++s) {
                    const auto value = static_cast<std::uint16_t>(output->getSample(lead, s));
                    for (int byte = 0; byte < 2; ++byte) {
                        hash ^= (value >> (8 * byte)) & 0xffU;
                        hash *= 1099511628211ULL;
                    }
                }
            hashed = count;
        }
        m.reset();
        EXPECT_EQ(hashed, c.outputSamples);
        EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
    }
}

TEST_F(ErgoManagerTest, TheAdaptiveLowPassWaitsForDetectedBeats)
{
    ON_CALL(database, readConfig(StrEq("filter/lowPassTypeTreadmill"))).WillByDefault(Return("AdaptiveGaussian"));
    IdleSource idle(kRateHz);
    TErgoManager monitoring(&idle, &study, longRest(), database, nullptr);
    // The path is rebuilt by the call, so its signals are read after it.
    const TSignal* monitored = monitoring.setDisplayFilter(false, true, false);
    EXPECT_EQ(monitored, monitoring.getDisplayInputSignal());

    TErgoManager detecting(&idle, &study, longRest(), database, nullptr);
    detecting.start(true);
    const TSignal* detected = detecting.setDisplayFilter(false, true, false);
    EXPECT_NE(detected, detecting.getDisplayInputSignal());
    detecting.reset();
}

// Manual ST on a noise-free recording at a constant rate per stage: from 22 s
// into each stage, when the averager holds only that stage's beats, every
// lead's level is the noise-free signal read at the calipers of each averaged
// beat (the averager's window starts place them), averaged.
TEST_F(ErgoManagerTest, ManualStIsTheNoiseFreeSignalAtTheCalipersFrom22SecondsIntoEachStage)
{
    constexpr double kLeadInSec = 3;
    constexpr double kStageSec = 30;
    constexpr double kCheckedFromSec = 22;
    constexpr double kToleranceMm = 0.1;
    constexpr std::array<double, 3> kStageBpm = {70, 120, 160};
    const double stepSec = 1.0 / kRateHz;
    ecgsynth::SynthOptions options;
    options.seed = 29;
    options.course = ecgsynth::RateCourse({{0, kStageBpm[0]},
                                           {kLeadInSec + kStageSec, kStageBpm[0]},
                                           {kLeadInSec + kStageSec + stepSec, kStageBpm[1]},
                                           {kLeadInSec + 2 * kStageSec, kStageBpm[1]},
                                           {kLeadInSec + 2 * kStageSec + stepSec, kStageBpm[2]},
                                           {kLeadInSec + 3 * kStageSec, kStageBpm[2]}});
    // The full depression at every rate, so that ST holds through the test.
    options.st.onsetBpm = 0;
    options.st.fullBpm = 1;
    for (ecgsynth::Lead lead : {ecgsynth::Lead::II, ecgsynth::Lead::V4, ecgsynth::Lead::V5})
        options.st.shifts.push_back({lead, -150});
    const ecgsynth::SyntheticEcg clean = ecgsynth::EcgSynthesizer::synthesize(options);
    const ScriptedSource::Recording played = ScriptedSource::fromInterleaved(clean.leads);

    ON_CALL(database, readConfig(StrEq("process/STCalc"))).WillByDefault(Return("manual"));
    TErgoProtocol protocol;
    protocol.insertStage(0) = stage(TErgoProtocolStage::REST, kStageSec);
    protocol.insertStage(1) = stage(TErgoProtocolStage::EXERCISE, kStageSec);
    protocol.insertStage(2) = stage(TErgoProtocolStage::EXERCISE, 600);
    build(protocol, played);
    ASSERT_FALSE(manager->isAutomaticST());
    const double gain = studySignal->getGain() * 10;  // mm per count
    const TBeatAverager& averager = *manager->getBeatAverager();
    std::vector<double> worstMm(kLeads, 0.0);
    std::array<int, kStageBpm.size()> checkedBeats{};
    listener.onBeat = [&](const TBeat& beat) {
        if (manager->getStageTime() < kCheckedFromSec) return;
        ++checkedBeats[static_cast<std::size_t>(manager->getCurrentStageIndex())];
        // The segment starts 1.5 s into the window.
        const int fiducial = static_cast<int>(TBeatAverager::kSegmentStartSec * kRateHz) + averager.getFiducialIndex();
        const std::vector<int>& starts = averager.getWindowStarts();
        for (int lead = 0; lead < kLeads; ++lead) {
            double truth = 0;
            for (int start : starts) {
                const auto at = [&](int offset) {
                    return clean.lead(start + fiducial + offset, static_cast<ecgsynth::Lead>(lead));
                };
                truth += (at(manager->getSTOffset()) - at(manager->getIsoOffset())) * gain;
            }
            truth /= static_cast<double>(starts.size());
            const TTrend& trend = study.getResultSet()->stLevelTrend(lead);
            ASSERT_GT(trend.getCount(), 0);
            ASSERT_EQ(trend.getTime(trend.getCount() - 1), beat.getTime()) << "lead " << lead;
            double& worst = worstMm[static_cast<std::size_t>(lead)];
            worst = std::max(worst, std::abs(trend.getValue(trend.getCount() - 1) - truth));
        }
    };
    manager->start(true);
    playUntil(static_cast<int>(kLeadInSec * kRateHz));
    manager->startProtocol(kStartTime);
    playUntil(static_cast<int>((kLeadInSec + 3 * kStageSec) * kRateHz) - kStep);
    for (std::size_t s = 0; s < kStageBpm.size(); ++s)
        EXPECT_GE(checkedBeats[s], 5) << "stage " << s;
    for (int lead = 0; lead < kLeads; ++lead)
        EXPECT_LE(worstMm[static_cast<std::size_t>(lead)], kToleranceMm) << "lead " << lead;
}

TEST_F(ErgoManagerTest, ManualStOnlyWhenTheSettingSaysManual)
{
    struct Case {
        const char* setting;
        bool automatic;
    };
    for (const Case& c : {Case{"Manual", false}, Case{"MANUAL", false}, Case{"auto", true}, Case{"", true}}) {
        ON_CALL(database, readConfig(StrEq("process/STCalc"))).WillByDefault(Return(c.setting));
        IdleSource idle(kRateHz);
        EXPECT_EQ(TErgoManager(&idle, &study, longRest(), database, nullptr).isAutomaticST(), c.automatic) << c.setting;
    }
}

}  // namespace

}  // namespace ergo_manager_test
