// session-run on generated recordings that follow a treadmill protocol's
// stages (a constant rate per stage, so that ST is constant per stage, with
// per-lead ST depression growing with the rate), checked against what the
// generator knows: the same recording without noise, its beats and its
// pacemaker pulses. The recording is replayed unpaced; where it starts in the
// study depends on the threads' timing, so the test finds the frame at which
// the recording started by matching the study's signal against the
// recording's leads, and maps every recorded beat to the recording through it.
//
// The four-stage runs, and the comparison of automatic ST with and without
// noise, stay out of the sanitizer trees; the other one-minute variants run in
// every build tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "devices/ErgoDevice.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/SeamlessLoop.h"
#include "session-run/StudyTables.h"
#include "storage/NewUserDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "tools/sessionrun/RecordingLeads.h"
#include "tools/sessionrun/StTruth.h"
#include "tools/sessionrun/ToolRun.h"

namespace generated_recording_run_test {

namespace {

using ecgsynth::Lead;
using ecgsynth::SyntheticEcg;

using sttruth::kBeatMatchSec;
using sttruth::kLeads;
using sttruth::kRateHz;
using sttruth::RecordedBeat;
using sttruth::trueBeatNear;

// The replay runs on while the test is monitored, unpaced far ahead of the
// monitoring time, by anything from a few seconds to minutes: the recording's
// steps cannot fall on the stages. The first step is longer by the monitoring
// time and the wait for the first beat, and a last step back at the first
// rate lets the recording loop without a seam; so it is little longer than
// the protocol, and two runs on it cover most of it both.
constexpr double kLeadInSec = 4;
constexpr double kBackToRestSec = 8;
constexpr double kMonitoringSec = 2;
constexpr double kTransitionSec = 2;  // synth-ecg's change of rate between stages
constexpr double kStToleranceMm = sttruth::kToleranceMm;
constexpr double kHeartRateToleranceBpm = 2;
// Half the last digit of the stage table's ST levels, and of the beat file's.
constexpr double kPrintedMm = 0.005;
constexpr double kBeatFileMm = 0.0005;
// A beat is measured once its averaging window, which reaches this far past its fiducial point, is complete.
constexpr double kWindowAfterFiducialSec = 2.0;
constexpr double kDetectionDelaySec = 1.0;
// An S wave "rises back" when the noise-free beat dips this far below its J-point level between R and J.
constexpr double kRisingSDepthUv = 20;

struct StageScript {
    int phase;
    double seconds;
    double speed;  // km/h
    double incline;
    bool takeBP;
    double bpm;
};

struct Protocol {
    const char* name;
    std::vector<StageScript> stages;
    std::string pressures;  // --bp for the stages that take a reading
};

const Protocol kFourStages = {"Generada",
                              {{TErgoProtocolStage::REST, 45, 0, 0, false, 72},
                               {TErgoProtocolStage::EXERCISE, 60, 2.7, 10, true, 105},
                               {TErgoProtocolStage::EXERCISE, 75, 4, 12, true, 140},
                               {TErgoProtocolStage::RECOVERY, 50, 0, 0, true, 95}},
                              "150/85,170/90,130/80"};
// About a minute of signal.
const Protocol kOneMinute = {
    "Breve",
    {{TErgoProtocolStage::REST, 30, 0, 0, false, 72}, {TErgoProtocolStage::EXERCISE, 35, 3.5, 8, true, 125}},
    "160/90"};

struct Variant {
    const char* name;
    const Protocol* protocol;
};

std::string variantName(const ::testing::TestParamInfo<Variant>& info)
{
    return info.param.name;
}

// Each protocol stage one rate step, the first longer by the lead-in, then back to the first rate.
ecgsynth::SynthOptions recordingOptions(const Protocol& protocol, bool noisy, bool paced)
{
    std::vector<ecgsynth::RateCourse::Step> steps;
    for (const StageScript& stage : protocol.stages)
        steps.push_back({stage.seconds + (steps.empty() ? kLeadInSec : 0), stage.bpm});
    steps.push_back({kBackToRestSec, protocol.stages.front().bpm});
    ecgsynth::SynthOptions options;
    options.seed = 20;
    options.course = ecgsynth::RateCourse::steps(steps, kTransitionSec);
    options.st.onsetBpm = 80;
    options.st.fullBpm = 140;
    options.st.shifts = {{Lead::I, -60},   {Lead::II, -100}, {Lead::V4, -120},
                         {Lead::V5, -180}, {Lead::V6, -150}, {Lead::CM5, -200}};
    if (noisy) {
        // The exercise noise: respiration and muscle noise growing to about 30 uV at the peak rate.
        options.wander = {0.25, 300};
        options.muscle = {10, 20};
    }
    // Paced through the stages; the beats at either end stay sinus beats, for the loop's cut.
    if (paced) options.pacedSpans = {{kLeadInSec, options.course.durationSec() - kLeadInSec - kBackToRestSec}};
    return options;
}

// The recording, cut to loop without a seam.
SyntheticEcg makeRecording(const Protocol& protocol, bool noisy, bool paced)
{
    const ecgsynth::SynthOptions options = recordingOptions(protocol, noisy, paced);
    SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);
    ecgsynth::cutForSeamlessLoop(ecg, options.course);
    return ecg;
}

// A printed table: its rows by the names of the header's columns.
using Row = std::map<std::string, std::string>;
using Table = std::vector<Row>;

Table named(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows)
{
    Table table;
    for (const std::vector<std::string>& row : rows) {
        Row& namedRow = table.emplace_back();
        for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i)
            namedRow[columns[i]] = row[i];
    }
    return table;
}

// The tables session-run printed (the stage table, the readings) and the key=value fields of its other lines.
struct RunTables {
    explicit RunTables(const Printed& printed)
        : stages(named(printed.stageColumns, printed.stages)),
          readings(named(printed.readingColumns, printed.readings)),
          values(printed.values)
    {
    }
    double value(const std::string& key) const { return std::stod(values.at(key)); }

    Table stages, readings;
    std::map<std::string, std::string> values;
};

double number(const Row& row, const std::string& column)
{
    return std::stod(row.at(column));
}

std::string stColumn(const char* prefix, int lead)
{
    return std::string(prefix) + "(" + std::string(ecgsynth::leadName(static_cast<Lead>(lead))) + ")";
}

// The largest error seen, with where it was seen.
struct Worst {
    double error = 0;
    std::string where;

    void add(double e, const std::string& at)
    {
        if (std::abs(e) > std::abs(error)) {
            error = e;
            where = at;
        }
    }
};

// One run of session-run on a recording, with what the reopened study holds.
struct RecordingRun {
    ToolRun tool;
    RunTables tables{Printed("")};
    std::vector<RecordedBeat> beats;
    std::int64_t startFrame = -1;   // the recording's frame of the study's first sample
    std::int64_t frames = 0;        // the recording's
    std::vector<double> fiducials;  // of the beats, from the recording start
    std::vector<double> pulses;     // the pacemaker's, from the recording start
};

// The recording's sample at that time of the study.
std::int64_t recordingSample(const RecordingRun& run, double time)
{
    return (run.startFrame + std::llround(time * kRateHz)) % run.frames;
}

// The index of the recorded beat nearest to the sample within the distance, or -1.
int nearestBeat(const RecordingRun& run, std::int64_t sample, double withinSec)
{
    std::vector<std::int64_t> samples;
    for (double fiducial : run.fiducials)
        samples.push_back(recordingSample(run, fiducial));
    return sttruth::nearestInLoop(samples, sample, withinSec, run.frames);
}

class GeneratedRecordingRunTest : public NewUserDatabase, public ::testing::WithParamInterface<Variant> {
protected:
    const Protocol& protocol() const { return *GetParam().protocol; }

    void saveProtocol()
    {
        TErgoProtocol saved;
        saved.setName(protocol().name);
        saved.setType(TErgoProtocol::TREADMILL);
        for (const StageScript& s : protocol().stages) {
            TErgoProtocolStage& stage = saved.insertStage(saved.getStageCount());
            stage.setPhase(s.phase);
            stage.setDuration(s.seconds);
            stage.setParameter("speed", s.speed, "km/h");
            stage.setParameter("incline", s.incline, "%");
            stage.setTakeBP(s.takeBP);
        }
        database_->saveProtocol(protocol().name, saved);
        // The tool opens the folder with a database of its own.
        database_ = nullptr;
    }

    std::string writeRecording(const std::string& name, const SyntheticEcg& ecg)
    {
        const std::string path = home_.file(name);
        std::ofstream(path, std::ios::binary) << ecg.unitStream(ErgoDevice::DEVICE_ID);
        return path;
    }

    // session-run unpaced on the recording, its beats written out; the study reopened to find where it started.
    RecordingRun run(const SyntheticEcg& ecg, const std::string& recording, const std::string& st)
    {
        const std::string beatsPath = home_.file(st + "-beats.txt");
        const std::vector<std::string> arguments = {
            "--data",      home_.path(),    "--speed", "0", "--monitor", std::to_string(kMonitoringSec),
            "--protocol",  protocol().name, "--st",    st,  "--bp",      protocol().pressures,
            "--beats-out", beatsPath,       recording};
        RecordingRun result;
        result.frames = ecg.sampleCount;
        result.tool = runTool(arguments);
        result.tables = RunTables(Printed(result.tool.out));
        if (std::filesystem::exists(beatsPath)) result.beats = sttruth::readBeats(beatsPath);
        if (result.tool.status == 0) readStudy(ecg, result);
        return result;
    }

    // Where the study's signal equals the recording's leads sample for sample, all of it, the replay looping
    // to the first frame after the last (-1 when nowhere); and the fiducial point of every valid recorded beat.
    void readStudy(const SyntheticEcg& ecg, RecordingRun& run)
    {
        const RunTables& tables = run.tables;
        database_ = std::make_unique<TVclErgoDatabase>(clock_);
        TErgoStudy* study = database_->openStudy(static_cast<int>(tables.value("study")));
        if (study == nullptr) return;
        const std::vector<ErgoSource::DerivedSample> frames = derivedLeads(ecg.unitStream(ErgoDevice::DEVICE_ID));
        run.startFrame = loopStart(*study->getSignal(), frames).value_or(-1);
        TBeat beat;
        for (int i = 0; study->getBeatList()->getBeat(i, beat); ++i)
            if (beat.isValid()) run.fiducials.push_back(sessionrun::rWaveTime(beat));
        const TValueArray& pulses = study->getResultSet()->pacemakerPulses();
        for (int i = 0; i < pulses.getCount(); ++i)
            run.pulses.push_back(pulses.getValue(i));
        database_->closeStudy(study);
        database_ = nullptr;
    }

    // Whether the averager holds only beats of the rate there.
    bool settled(const SyntheticEcg& ecg, std::int64_t sample) const
    {
        return sttruth::settled(recordingOptions(protocol(), false, false).course, ecg, sample);
    }

    // The beats that may be the first measured from that time on: the window's end within a second of it.
    static std::vector<std::size_t> firstBeatsMeasuredFrom(const RecordingRun& run, double time)
    {
        const auto measuredAt = [&](std::size_t b) { return run.fiducials[b] + kWindowAfterFiducialSec; };
        std::vector<std::size_t> firsts;
        for (std::size_t b = 0; b <= run.fiducials.size(); ++b)
            if ((b == 0 || measuredAt(b - 1) < time + 1) && (b == run.fiducials.size() || measuredAt(b) > time - 1))
                firsts.push_back(b);
        return firsts;
    }

    // Whether the beats from first to end have the stage's printed ST levels as their means in every lead.
    static bool stageMeansArePrinted(const RecordingRun& run, std::size_t first, std::size_t end, const Row& stage)
    {
        for (int lead = 0; lead < kLeads; ++lead) {
            double sum = 0;
            int count = 0;
            for (std::size_t b = first; b < end; ++b)
                if (const double level = run.beats[b].st[static_cast<std::size_t>(lead)]; !std::isnan(level)) {
                    sum += level;
                    ++count;
                }
            if (count == 0 ||
                std::abs(number(stage, stColumn("stlevel", lead)) - sum / count) > kPrintedMm + kBeatFileMm)
                return false;
        }
        return true;
    }

    // The recording's samples a study of that many seconds holds, less the last seconds whose beats are not
    // recorded yet when the test ends (their window is not complete, or the detector has not seen them yet):
    // whether the sample is one of them.
    static bool measurable(const RecordingRun& run, std::int64_t sample, double recordedSec)
    {
        const std::int64_t fromStart = (sample - run.startFrame + run.frames) % run.frames;
        return fromStart < std::llround((recordedSec - kWindowAfterFiducialSec - kDetectionDelaySec) * kRateHz);
    }

    // The lowest and highest true rate of the beats in that many seconds of the recording from that sample.
    static std::pair<double, double> trueRates(const SyntheticEcg& ecg, std::int64_t from, double seconds)
    {
        double lowest = 1000, highest = 0;
        for (const ecgsynth::BeatTruth& beat : ecg.beats) {
            const std::int64_t after = (beat.sample - from + ecg.sampleCount) % ecg.sampleCount;
            if (after > std::llround(seconds * kRateHz)) continue;
            lowest = std::min(lowest, beat.bpm);
            highest = std::max(highest, beat.bpm);
        }
        return {lowest, highest};
    }

    // The leads whose noise-free S wave rises back to the ST level, from the true beats.
    static std::vector<bool> sRisesBack(const SyntheticEcg& clean)
    {
        std::vector<bool> rises(kLeads, true);
        for (const ecgsynth::BeatTruth& beat : clean.beats) {
            for (int lead = 0; lead < kLeads; ++lead) {
                const ecgsynth::LeadTruth& t = beat.leads[static_cast<std::size_t>(lead)];
                const double level = clean.lead(t.jPointSample, static_cast<Lead>(lead));
                double lowest = level;
                for (std::int64_t n = beat.sample; n <= t.jPointSample; ++n)
                    lowest = std::min<double>(lowest, clean.lead(n, static_cast<Lead>(lead)));
                if ((level - lowest) * ecgsynth::kCountUv < kRisingSDepthUv)
                    rises[static_cast<std::size_t>(lead)] = false;
            }
        }
        return rises;
    }
};

TEST_P(GeneratedRecordingRunTest, ManualStFollowsTheTruthAndTheTablesAgreeWithTheSavedStudy)
{
    saveProtocol();
    const SyntheticEcg noisy = makeRecording(protocol(), true, false);
    const SyntheticEcg clean = makeRecording(protocol(), false, false);
    const RecordingRun manual = run(noisy, writeRecording("noisy.bin", noisy), "manual");
    ASSERT_EQ(manual.tool.status, 0) << manual.tool.err;
    ASSERT_GE(manual.startFrame, 0) << "the study's signal is the recording's leads from some frame on";
    std::printf("recording started at frame %lld\n", static_cast<long long>(manual.startFrame));
    const RunTables& tables = manual.tables;
    EXPECT_EQ(tables.values.at("st"), "manual");

    // One row per stage, of its planned time and targets; METs as the protocol computes them.
    ASSERT_EQ(tables.stages.size(), protocol().stages.size()) << manual.tool.out;
    TErgoProtocol planned;
    planned.setType(TErgoProtocol::TREADMILL);
    double start = 0;
    for (std::size_t i = 0; i < protocol().stages.size(); ++i) {
        const StageScript& s = protocol().stages[i];
        const Row& row = tables.stages[i];
        EXPECT_NEAR(number(row, "start"), start, 1) << "stage " << i;
        EXPECT_NEAR(number(row, "duration"), s.seconds, 1) << "stage " << i;
        EXPECT_EQ(number(row, "speed"), s.speed) << "stage " << i;
        EXPECT_EQ(number(row, "incline"), s.incline) << "stage " << i;
        TErgoProtocolStage& stage = planned.insertStage(static_cast<int>(i));
        stage.setParameter("speed", s.speed, "km/h");
        stage.setParameter("incline", s.incline, "%");
        char mets[32];
        std::snprintf(mets, sizeof mets, "%.2f", planned.computeMets(nullptr, static_cast<int>(i)));
        EXPECT_EQ(row.at("mets"), mets) << "stage " << i;
        start += number(row, "duration");
    }

    // Each stage's printed ST level is the mean of the levels of the beats measured in it: a contiguous run of
    // the beats, measured once their window is complete, about 2 s after the fiducial point, so a beat or two
    // near a stage change may fall on either side of it.
    ASSERT_EQ(manual.fiducials.size(), manual.beats.size());
    std::vector<double> stageStarts;
    for (const Row& row : tables.stages)
        stageStarts.push_back(number(row, "start"));
    stageStarts.push_back(tables.value("RECORDED"));
    for (std::size_t i = 0; i + 1 < stageStarts.size(); ++i) {
        const std::vector<std::size_t> firsts = firstBeatsMeasuredFrom(manual, stageStarts[i]);
        const std::vector<std::size_t> ends = firstBeatsMeasuredFrom(manual, stageStarts[i + 1]);
        bool matched = false;
        for (std::size_t first : firsts)
            for (std::size_t end : ends)
                matched = matched || (first < end && stageMeansArePrinted(manual, first, end, tables.stages[i]));
        EXPECT_TRUE(matched) << "stage " << i << ": no run of its beats has the printed ST levels as its means";
    }

    // Once the averager holds the stage's beats, every beat reads the noise-free ST at the calipers.
    std::vector<Worst> worst(kLeads);
    int settledBeats = 0;
    for (std::size_t b = 0; b < manual.beats.size(); ++b) {
        const RecordedBeat& beat = manual.beats[b];
        const std::int64_t fiducial = recordingSample(manual, manual.fiducials[b]);
        if (!settled(clean, fiducial)) continue;
        ++settledBeats;
        // The averaged beat is aligned on the recorded R waves, within a few ms of the true ones: its
        // calipers stand where they stand on the true beat.
        const ecgsynth::BeatTruth* truth = trueBeatNear(clean, fiducial, kBeatMatchSec);
        ASSERT_NE(truth, nullptr) << "beat at " << beat.time << " s";
        // The beat file gives the R wave's time too.
        EXPECT_EQ(trueBeatNear(clean, recordingSample(manual, beat.time), kBeatMatchSec), truth) << beat.time;
        for (int lead = 0; lead < kLeads; ++lead) {
            const double level = beat.st[static_cast<std::size_t>(lead)];
            ASSERT_FALSE(std::isnan(level)) << beat.time;
            worst[static_cast<std::size_t>(lead)].add(level - sttruth::caliperTruthMm(clean, truth->sample, lead),
                                                      "beat at " + std::to_string(beat.time) + " s");
        }
    }
    EXPECT_GT(settledBeats, 0);
    for (int lead = 0; lead < kLeads; ++lead) {
        const Worst& w = worst[static_cast<std::size_t>(lead)];
        std::printf("manual ST %-4s worst error %+.3f mm (%s)\n",
                    std::string(ecgsynth::leadName(static_cast<Lead>(lead))).c_str(), w.error, w.where.c_str());
        EXPECT_LE(std::abs(w.error), kStToleranceMm) << ecgsynth::leadName(static_cast<Lead>(lead)) << " " << w.where;
    }

    // The readings carry the scripted pressures and the stage's rate; the rest stage takes an empty one.
    std::vector<std::pair<double, double>> pressures = {{0, 0}};
    std::istringstream scripted(protocol().pressures);
    for (std::string pair; std::getline(scripted, pair, ',');)
        pressures.emplace_back(std::stod(pair.substr(0, pair.find('/'))), std::stod(pair.substr(pair.find('/') + 1)));
    ASSERT_EQ(tables.readings.size(), protocol().stages.size()) << manual.tool.out;
    double maxSys = 0, maxDia = 0, maxDp = 0, maxMets = 0;
    for (std::size_t r = 0; r < tables.readings.size(); ++r) {
        const Row& reading = tables.readings[r];
        EXPECT_EQ(number(reading, "sys"), pressures[r].first) << "reading " << r;
        EXPECT_EQ(number(reading, "dia"), pressures[r].second) << "reading " << r;
        // Taken 20 s before the stage's end: the smoothed rate of the beats before it, those of the last 20 s
        // weighing all but 1 %.
        const double takenAt = number(tables.stages[r], "start") + number(tables.stages[r], "duration") - 20;
        const auto [lowest, highest] = trueRates(clean, recordingSample(manual, takenAt - 20), 20);
        EXPECT_GE(number(reading, "hr"), lowest - kHeartRateToleranceBpm) << "reading " << r;
        EXPECT_LE(number(reading, "hr"), highest + kHeartRateToleranceBpm) << "reading " << r;
        EXPECT_NEAR(number(reading, "dp"), number(reading, "sys") * number(reading, "hr"), number(reading, "sys"))
            << "reading " << r;
        maxSys = std::max(maxSys, number(reading, "sys"));
        maxDia = std::max(maxDia, number(reading, "dia"));
        maxDp = std::max(maxDp, number(reading, "dp"));
    }
    for (const Row& row : tables.stages)
        maxMets = std::max(maxMets, number(row, "mets"));

    // The summary agrees with the tables and the beat file.
    EXPECT_EQ(tables.value("STAGES"), static_cast<double>(tables.stages.size()));
    EXPECT_EQ(tables.value("MAX_SYS_BP"), maxSys);
    EXPECT_EQ(tables.value("MAX_DIA_BP"), maxDia);
    EXPECT_EQ(tables.value("MAX_DP"), maxDp);
    // The maximum heart rate is the beats' peak from the start of exercise on, not the highest reading's rate.
    const auto exercise = std::find_if(tables.stages.begin(), tables.stages.end(),
                                       [](const Row& row) { return row.at("phase") == "EXERCISE"; });
    ASSERT_NE(exercise, tables.stages.end());
    double maxBpm = 0;
    for (const RecordedBeat& beat : manual.beats)
        if (beat.time >= number(*exercise, "start") && !std::isnan(beat.heartRate))
            maxBpm = std::max(maxBpm, beat.heartRate);
    EXPECT_NEAR(tables.value("MAX_BPM"), maxBpm, 0.55);  // printed whole; the beats' rates with one decimal
    EXPECT_NEAR(tables.value("MAX_METS"), maxMets, 0.005);
    EXPECT_NEAR(tables.value("RECORDED"), start, 1);
    const std::string beats = tables.values.at("BEATS");
    EXPECT_EQ(std::stoul(beats.substr(0, beats.find('/'))), manual.beats.size());
    EXPECT_EQ(tables.value("PULSES"), 0);

    // The saved files hold what the tables show.
    const int studyNumber = static_cast<int>(tables.value("study"));
    for (const char* extension : {".study", ".ecg", ".beats", ".averages", ".events"})
        EXPECT_TRUE(std::filesystem::file_size(file(studyNumber, extension)) > 0) << extension;
    database_ = std::make_unique<TVclErgoDatabase>(clock_);
    TErgoStudy* study = database_->openStudy(studyNumber);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getProtocol()->getStageCount(), static_cast<int>(tables.stages.size()));
    EXPECT_EQ(study->getSignal()->getSampleCount(), std::lround(tables.value("RECORDED") * kRateHz));
    EXPECT_EQ(study->getBeatList()->getCount(), std::stoi(beats.substr(beats.find('/') + 1)));
    // Each stage's end marked 11 s before it, 7 s long; the table gives the stage's start to 0.1 s, and the
    // change comes at the end of the block that reaches it.
    const TErgoEventList& events = *study->getEventList();
    ASSERT_EQ(events.getCount(), static_cast<int>(tables.value("EVENTS")));
    ASSERT_EQ(events.getCount(), static_cast<int>(tables.stages.size()));
    for (int e = 0; e < events.getCount(); ++e) {
        const double stageEnd = stageStarts[static_cast<std::size_t>(e) + 1];
        EXPECT_NEAR(events.getEvent(e)->getPosition(), stageEnd - 11, 0.051) << "event " << e;
        EXPECT_NEAR(events.getEvent(e)->getDuration(), 7, 0.01) << "event " << e;
        EXPECT_EQ(std::string(events.getEvent(e)->getDescription()).rfind("Fin de etapa ", 0), 0u) << "event " << e;
    }
    // One averaged window per lead and finished stage.
    const TSignal* averages = study->getAverages();
    ASSERT_NE(averages, nullptr);
    EXPECT_EQ(averages->getChannelCount(), kLeads);
    EXPECT_GT(averages->getSampleCount(), 0);
    EXPECT_EQ(averages->getSampleCount() % static_cast<int>(tables.stages.size()), 0);
    database_->closeStudy(study);
}

TEST_P(GeneratedRecordingRunTest, AutomaticStWithNoiseFollowsTheNoiseFreeRunWhichRecordsEveryBeat)
{
    saveProtocol();
    const SyntheticEcg noisy = makeRecording(protocol(), true, false);
    const SyntheticEcg clean = makeRecording(protocol(), false, false);
    const RecordingRun onNoisy = run(noisy, writeRecording("noisy.bin", noisy), "auto");
    const RecordingRun onClean = run(clean, writeRecording("clean.bin", clean), "auto");
    for (const RecordingRun* r : {&onNoisy, &onClean}) {
        ASSERT_EQ(r->tool.status, 0) << r->tool.err;
        ASSERT_GE(r->startFrame, 0) << "the study's signal is the recording's leads from some frame on";
        ASSERT_EQ(r->fiducials.size(), r->beats.size());
        EXPECT_EQ(r->tables.values.at("st"), "auto");
    }

    // Every true beat of the noise-free recording is recorded, and hardly anything else.
    const double recordedSec = onClean.tables.value("RECORDED");
    int trueBeats = 0, found = 0;
    std::vector<bool> matched(onClean.fiducials.size(), false);
    for (const ecgsynth::BeatTruth& truth : clean.beats) {
        if (!measurable(onClean, truth.sample, recordedSec) ||
            (truth.sample - onClean.startFrame + clean.sampleCount) % clean.sampleCount < kRateHz / 2)
            continue;
        ++trueBeats;
        if (const int b = nearestBeat(onClean, truth.sample, kBeatMatchSec);
            b >= 0 && !matched[static_cast<std::size_t>(b)]) {
            matched[static_cast<std::size_t>(b)] = true;
            ++found;
        }
    }
    int extra = 0;
    for (std::size_t b = 0; b < matched.size(); ++b) {
        const std::int64_t sample = recordingSample(onClean, onClean.fiducials[b]);
        if (!matched[b] && measurable(onClean, sample, recordedSec) && onClean.fiducials[b] >= 0.5) ++extra;
    }
    std::printf("noise-free recording: %d of %d true beats recorded, %d recorded beats extra\n", found, trueBeats,
                extra);
    ASSERT_GT(trueBeats, 0);
    EXPECT_GE(found, 0.995 * trueBeats);
    EXPECT_LE(extra, 0.005 * trueBeats);

    // Where the S wave rises back to the ST level, automatic ST with the exercise noise reads what it reads on the
    // same beats without it.
    const std::vector<bool> rising = sRisesBack(clean);
    std::vector<Worst> worst(kLeads);
    int compared = 0;
    for (std::size_t b = 0; b < onNoisy.beats.size(); ++b) {
        const std::int64_t fiducial = recordingSample(onNoisy, onNoisy.fiducials[b]);
        const int same = nearestBeat(onClean, fiducial, 0.02);
        if (!settled(clean, fiducial) || same < 0) continue;
        ++compared;
        for (int lead = 0; lead < kLeads; ++lead) {
            if (!rising[static_cast<std::size_t>(lead)]) continue;
            const double level = onNoisy.beats[b].st[static_cast<std::size_t>(lead)];
            const double reference = onClean.beats[static_cast<std::size_t>(same)].st[static_cast<std::size_t>(lead)];
            ASSERT_FALSE(std::isnan(level) || std::isnan(reference)) << onNoisy.beats[b].time;
            worst[static_cast<std::size_t>(lead)].add(level - reference,
                                                      "beat at " + std::to_string(onNoisy.beats[b].time) + " s");
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(std::count(rising.begin(), rising.end(), true), 0);
    for (int lead = 0; lead < kLeads; ++lead) {
        if (!rising[static_cast<std::size_t>(lead)]) continue;
        const Worst& w = worst[static_cast<std::size_t>(lead)];
        std::printf("automatic ST %-4s worst difference %+.3f mm (%s)\n",
                    std::string(ecgsynth::leadName(static_cast<Lead>(lead))).c_str(), w.error, w.where.c_str());
        EXPECT_LE(std::abs(w.error), kStToleranceMm) << ecgsynth::leadName(static_cast<Lead>(lead)) << " " << w.where;
    }
}

TEST_P(GeneratedRecordingRunTest, PacemakerPulsesAreRecordedAtTheirTimes)
{
    saveProtocol();
    const SyntheticEcg paced = makeRecording(protocol(), false, true);
    const RecordingRun onPaced = run(paced, writeRecording("paced.bin", paced), "auto");
    ASSERT_EQ(onPaced.tool.status, 0) << onPaced.tool.err;
    ASSERT_GE(onPaced.startFrame, 0);
    EXPECT_EQ(onPaced.tables.value("PULSES"), static_cast<double>(onPaced.pulses.size()));

    // Every flagged frame the study's signal holds is a pulse at its own time.
    const std::int64_t recorded = std::llround(onPaced.tables.value("RECORDED") * kRateHz);
    std::vector<double> expected;
    for (std::int64_t sample : paced.pacemakerSamples)
        if (const std::int64_t at = (sample - onPaced.startFrame + paced.sampleCount) % paced.sampleCount;
            at < recorded)
            expected.push_back(static_cast<double>(at) / kRateHz);
    std::sort(expected.begin(), expected.end());
    // None of the frames the source read ahead of the recording's end.
    ASSERT_EQ(onPaced.pulses.size(), expected.size());
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(onPaced.pulses[i] - expected[i]));
    std::printf("%zu pacemaker pulses, worst time error %.6f s\n", expected.size(), worst);
    EXPECT_LE(worst, 0.001 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Runs, GeneratedRecordingRunTest,
                         ::testing::Values(Variant{"FourStages", &kFourStages}, Variant{"OneMinute", &kOneMinute}),
                         variantName);

}  // namespace

}  // namespace generated_recording_run_test
