// Studies damaged on disk that must still open through the database: each
// opens, everything the review reads of it (every sample across a cut, every
// beat, every class member, the events, the stage tables' and trends' values,
// the analyses' results) reads without a fault, and its close loses nothing it
// held.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/analyses/ErgoAnalysis.h"
#include "classification/analyses/EventList.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/FileContents.h"
#include "platform/ScopedEnvironment.h"
#include "sample-studies/FixtureStudy.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/results/Trend.h"
#include "signal/results/Value.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/StageRows.h"
#include "study/ValueArray.h"
#include "support/DamagedStudies.h"
#include "support/TempFolder.h"
#include "trace/Traza.h"

namespace damaged_studies_test {

namespace {

using damagedstudy::Damage;

// What the review finds in a study, read through every way the panes read it.
struct ReadOut {
    int sampleCount = 0;
    int beats = 0;
    int classMembers = 0;
    int events = 0;
    int stages = 0;
    int riskFactors = 0;
    int pacemakerPulses = 0;
    int tableRows = 0;
    int seriesEntries = 0;
    int trendPoints = 0;

    bool operator==(const ReadOut&) const = default;
};

void PrintTo(const ReadOut& out, std::ostream* os)
{
    *os << "samples " << out.sampleCount << ", beats " << out.beats << ", class members " << out.classMembers
        << ", events " << out.events << ", stages " << out.stages << ", risk factors " << out.riskFactors
        << ", pacemaker pulses " << out.pacemakerPulses << ", table rows " << out.tableRows << ", series entries "
        << out.seriesEntries << ", trend points " << out.trendPoints;
}

// Every sample of every lead, and as far again past the end, where the signal answers zeros.
int readSamples(TSignal& signal)
{
    const int count = signal.getSampleCount();
    std::vector<double> samples(static_cast<std::size_t>(count) * 2 + 1);
    for (int channel = 0; channel < signal.getChannelCount(); ++channel) {
        signal.getSamples(channel, 0, static_cast<int>(samples.size()), samples.data());
        for (std::size_t i = static_cast<std::size_t>(count); i < samples.size(); ++i)
            EXPECT_EQ(samples[i], 0.0) << "channel " << channel << " sample " << i;
        EXPECT_EQ(signal.getSample(channel, count), 0);
    }
    return count;
}

int readClassMembers(TBeatClassification& classes)
{
    int members = 0;
    const auto readClass = [&](TBeatClass* beatClass) {
        TBeat beat;
        for (int i = 0; i < beatClass->getBeatCount(); ++i) {
            EXPECT_TRUE(beatClass->getBeat(i, beat)) << "class " << beatClass->getCode() << " member " << i;
            ++members;
        }
    };
    readClass(classes.getDiscardedClass());
    readClass(classes.getUnclassifiedClass());
    for (TBeatClass* beatClass = classes.firstClass(); beatClass != nullptr; beatClass = classes.nextClass())
        readClass(beatClass);
    return members;
}

int readTrend(const TTrend& trend)
{
    for (int i = 0; i < trend.getCount(); ++i) {
        trend.getTime(i);
        trend.getValue(i);
    }
    return trend.getCount();
}

int readSeries(const TValueArray& series)
{
    for (int i = 0; i < series.getCount(); ++i)
        series.getValue(i);
    return series.getCount();
}

// What the stage tables and the trend graphics read: every row of both tables with its stage's start and
// end and its values (past a series' end they read 0), the maxima, every per-stage series and every trend,
// the ST ones for each lead the signal has.
void readStageValues(TErgoStudy& study, ReadOut& out)
{
    const TErgoProtocol& protocol = *study.getProtocol();
    TErgoResultSet& results = *study.getResultSet();
    const int leads = std::min(study.getSignal()->getChannelCount(), TErgoResultSet::leadCount);
    std::vector<TValueArray*> series{&results.bpmPerStage(), &results.sysBpPerStage(), &results.diaBpPerStage(),
                                     &results.metsPerStage(), &results.dpPerStage()};
    std::vector<TTrend*> trends{&results.bpmTrend(), &results.sysBpTrend(), &results.diaBpTrend(), &results.metsTrend(),
                                &results.dpTrend()};
    for (int lead = 0; lead < leads; ++lead) {
        series.insert(series.end(), {&results.stLevelPerStage(lead), &results.stSlopePerStage(lead)});
        trends.insert(trends.end(), {&results.stLevelTrend(lead), &results.stSlopeTrend(lead)});
    }
    for (const StageTable table : {StageTable::general, StageTable::st}) {
        double previousStart = 0;
        for (const StageRow& row : stageRows(protocol, table)) {
            ++out.tableRows;
            const double start = stageStartSeconds(protocol, row.stage);
            EXPECT_TRUE(std::isfinite(start) && start >= previousStart) << "stage " << row.stage;
            EXPECT_GE(stageEndSeconds(protocol, row.stage), start) << "stage " << row.stage;
            previousStart = start;
            for (const TValueArray* values : series) {
                values->getValue(row.stage);
                if (row.reading != StageRow::noReading) values->getValue(row.reading);
            }
        }
    }
    for (TValue* maximum :
         {&results.predictedMaxBpm(), &results.predictedSubmaxBpm(), &results.maxBpm(), &results.maxSysBp(),
          &results.maxDiaBp(), &results.maxMets(), &results.maxDp(), &results.maxVo2()})
        maximum->getValue();
    for (const TValueArray* values : series)
        out.seriesEntries += readSeries(*values);
    for (const TTrend* trend : trends)
        out.trendPoints += readTrend(*trend);
}

// The six analyses' episodes, every one read.
void readAnalyses(TErgoStudy& study)
{
    const std::pair<const char*, const char*> results[] = {
        {"PVC", "PAIR_EVENTS"},    {"PVC", "RUN_EVENTS"},           {"PSVC", "PAIR_EVENTS"},
        {"PSVC", "RUN_EVENTS"},    {"BIGEMINY", "BIGEMINY_EVENTS"}, {"TRIGEMINY", "TRIGEMINY_EVENTS"},
        {"PAUSE", "PAUSE_EVENTS"}, {"ARRHYTHMIA", "BRADY_EVENTS"},  {"ARRHYTHMIA", "TACHY_EVENTS"},
    };
    for (const auto& [analysis, name] : results) {
        TErgoAnalysis* found = study.getAnalysis(analysis);
        ASSERT_NE(found, nullptr) << analysis;
        const auto* episodes = dynamic_cast<const TEventList*>(found->getResult(name));
        ASSERT_NE(episodes, nullptr) << analysis << " " << name;
        for (int i = 0; i < episodes->getCount(); ++i)
            EXPECT_GE(episodes->getEvent(i)->getDuration(), 0.0) << analysis << " " << name;
    }
}

// The analyses run only when asked: their output is checked on the first open, and running them again on a
// reopen only doubles the test's time under the sanitizers.
ReadOut readEverything(TErgoStudy& study, bool analyze)
{
    ReadOut out;
    out.sampleCount = readSamples(*study.getSignal());
    TBeat beat;
    for (int i = 0; i < study.getBeatList()->getCount(); ++i)
        if (study.getBeatList()->getBeat(i, beat)) ++out.beats;
    out.classMembers = readClassMembers(*study.getBeatClassification());
    TErgoEventList& events = *study.getEventList();
    for (int i = 0; i < events.getCount(); ++i)
        if (events.getEvent(i)->getDescription() != nullptr) ++out.events;
    out.stages = study.getProtocol()->getStageCount();
    out.riskFactors = static_cast<int>(study.getRiskFactors().size());
    const TValueArray& pulses = study.getResultSet()->pacemakerPulses();
    for (int i = 0; i < pulses.getCount(); ++i)
        pulses.getValue(i);
    out.pacemakerPulses = pulses.getCount();
    readStageValues(study, out);
    if (analyze) {
        study.analyze(nullptr);
        readAnalyses(study);
    }
    return out;
}

// The copies of the file kept aside as damaged.
std::vector<std::string> keptAside(const std::string& path)
{
    const std::filesystem::path file(path);
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-"))
            copies.push_back(entry.path().string());
    return copies;
}

class DamagedStudiesTest : public ::testing::TestWithParam<damagedstudy::DamageKind> {
protected:
    DamagedStudiesTest()
    {
        Traza::instancia();
        installBasicTypeLabels();
        environment_.set("OSTRELINE_COMMON_APPDATA", home_.path() + "/");
        environment_.set("OSTRELINE_REGISTRY", home_.file("registry.ini"));
        database_ = std::make_unique<TVclErgoDatabase>();
    }

    // An undamaged copy's read-out, for what the damaged one must still hold.
    ReadOut intactReadOut()
    {
        TErgoStudy* study = openFixtureStudy(*database_);
        const ReadOut out = readEverything(*study, true);
        EXPECT_TRUE(database_->closeStudy(study));
        return out;
    }

    ReadOut openAndRead(int id, bool analyze)
    {
        TErgoStudy* study = database_->openStudy(id);
        EXPECT_NE(study, nullptr);
        if (study == nullptr) return {};
        const ReadOut out = readEverything(*study, analyze);
        EXPECT_TRUE(database_->closeStudy(study));
        return out;
    }

    TempFolder home_;
    ScopedEnvironment environment_;
    std::unique_ptr<TVclErgoDatabase> database_;
};

TEST_P(DamagedStudiesTest, OpensReadsEverythingAndItsCloseLosesNothing)
{
    const Damage damage = GetParam().damage;
    static const ReadOut intact = intactReadOut();
    const int id = damagedstudy::makeDamagedStudy(*database_, damage);
    std::vector<std::pair<std::string, std::string>> damagedFiles;
    for (const char* extension : {".class", ".events"}) {
        const std::string path = damagedstudy::studyFilePath(*database_, id, extension);
        damagedFiles.emplace_back(path, readFileContents(path).value_or(""));
    }

    const ReadOut first = openAndRead(id, true);
    // What the damage left is there; the rest is as in an intact copy. A class record cut after its member list
    // keeps its members.
    ReadOut expected = intact;
    switch (damage) {
        case Damage::signalCutToHalf:
            EXPECT_LT(first.sampleCount, intact.sampleCount * 6 / 10);
            EXPECT_GT(first.sampleCount, intact.sampleCount * 4 / 10);
            expected.sampleCount = first.sampleCount;
            break;
        case Damage::beatsCutMidRecord:
            expected.beats = intact.beats / 2;
            expected.classMembers = first.classMembers;
            EXPECT_LE(first.classMembers, expected.beats);
            break;
        case Damage::classMemberBeyondBeats:
            // The member no beat answers is dropped from its class, the class kept; the beat that id
            // stood for, listed nowhere now, shows unclassified, so every beat is still a member somewhere.
            expected.classMembers = intact.classMembers;
            break;
        case Damage::eventsNotXml:
            expected.events = 0;
            break;
        case Damage::noResultSet:
            expected.seriesEntries = 0;
            expected.trendPoints = 0;
            break;
        case Damage::protocolWithoutStages:
            expected.stages = 0;
            expected.tableRows = 0;
            break;
        case Damage::threeRiskFactors:
            expected.riskFactors = 3;
            break;
        case Damage::nonFiniteResults:
            expected.pacemakerPulses = 5;
            break;
        default:
            break;
    }
    EXPECT_EQ(first, expected);

    // Reopened, it holds what it held: the close wrote nothing over what was read.
    EXPECT_EQ(openAndRead(id, false), first);

    // A damaged file written over is kept aside as it was.
    for (const auto& [path, bytes] : damagedFiles) {
        if (readFileContents(path).value_or("") == bytes) continue;
        const std::vector<std::string> copies = keptAside(path);
        ASSERT_EQ(copies.size(), 1u) << path;
        EXPECT_EQ(readFileContents(copies[0]).value_or(""), bytes) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDamage, DamagedStudiesTest, ::testing::ValuesIn(damagedstudy::everyDamage()),
                         [](const ::testing::TestParamInfo<damagedstudy::DamageKind>& info) {
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace

}  // namespace damaged_studies_test
