// The clusterizer and the post-test classification call on small recordings
// of known shapes: which beats cluster, which go to the fixed classes, class
// codes from cluster ids, the progress stages, the on-line mode with its
// mirrored merges and removals, the merge of several groups, and the beats
// at the tail of a recording.

#include "classification/clustering/BeatClusterizer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ShapedRecording.h"
#include "classification/ClassificationSupport.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/BeatClassificatorObserver.h"
#include "classification/clustering/BeatClusterGroup.h"
#include "classification/clustering/PostTestClassification.h"
#include "signal/core/ResampledSignal.h"
#include "signal/wavelets/ECGWaveletTransform.h"
#include "support/TempFolder.h"

namespace beat_clusterizer_test {

namespace {

using Progress = std::vector<std::pair<std::string, double>>;

struct ProgressLog final : IBeatClassificatorObserver {
    void classificationProgress(TBeatClassificator*, const char* stage, double percent) override
    {
        reports.emplace_back(stage, percent);
    }
    // The reports of one stage, in order.
    std::vector<double> of(const std::string& stage) const
    {
        std::vector<double> percents;
        for (const auto& [s, p] : reports)
            if (s == stage) percents.push_back(p);
        return percents;
    }
    Progress reports;
};

class BeatClusterizerTest : public ::testing::Test {
protected:
    static constexpr int leads = 2;

    explicit BeatClusterizerTest(int rateHz = 250, int seconds = 60) : recording(leads, rateHz, seconds) {}

    std::vector<int> addBeats(int count, const BeatRecipe& recipe)
    {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(recording.addBeat(recipe));
        return ids;
    }

    // Writes the samples and opens a new class file.
    void build()
    {
        recording.finish();
        classification = std::make_unique<TRawFileBeatClassification>(
            &recording.signal, &recording.beats, path().c_str(), TRawFileBeatClassification::createMode);
    }

    // The post-test call, as the main window makes it.
    void classifyRecorded(bool cluster = true)
    {
        labelling = classifyRecordedBeats(recording.signal, recording.beats, *classification, cluster, &progress);
    }

    // A clusterizer driven by hand over the 250 Hz view of the recording.
    TBeatClusterizer& startClusterizer(bool online)
    {
        view = std::make_unique<TResampledSignal<short>>(&recording.signal, classificationViewRateHz);
        transform = std::make_unique<TECGWaveletTransform<short>>(view.get());
        clusterizer = std::make_unique<TBeatClusterizer>(transform.get(), online);
        clusterizer->addObserver(&progress);
        clusterizer->setClassification(classification.get());
        clusterizer->start(&recording.beats, &recording.signal, nullptr);
        return *clusterizer;
    }

    // The members of every class, fixed classes included, by code.
    std::map<int, std::vector<int>> members()
    {
        std::map<int, std::vector<int>> byCode;
        for (TBeatClass* c = classification->firstClass(); c != nullptr; c = classification->nextClass())
            byCode[c->getCode()] = c->getBeatIds();
        byCode[0] = classification->getUnclassifiedClass()->getBeatIds();
        byCode[-1] = classification->getDiscardedClass()->getBeatIds();
        return byCode;
    }

    std::string path() const { return folder.file("00000001.class"); }

    BasicTypeLabelsInstalled labels;
    TempFolder folder;
    ShapedRecording recording;
    std::unique_ptr<TRawFileBeatClassification> classification;
    ProgressLog progress;
    std::vector<TBeatClassificator::ClassLabelling> labelling;
    std::unique_ptr<TResampledSignal<short>> view;
    std::unique_ptr<TECGWaveletTransform<short>> transform;
    std::unique_ptr<TBeatClusterizer> clusterizer;
};

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(BeatClusterizerTest, WithoutClusteringEveryValidBeatIsUnclassified)
{
    const auto valid = addBeats(5, BeatRecipe{Shape::narrow, 0.8, 0.8});
    const auto invalid = addBeats(2, BeatRecipe{.valid = false});
    const auto wide = addBeats(3, BeatRecipe{Shape::wide, 0.8, 0.8});
    build();
    classifyRecorded(false);
    EXPECT_EQ(classification->getClassCount(), 0);
    EXPECT_TRUE(labelling.empty());
    EXPECT_EQ(members(), (std::map<int, std::vector<int>>{{0, concat(valid, wide)}, {-1, invalid}}));
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(BeatClusterizerTest, IdenticalBeatsMakeOneNormalClassThatIsSavedLabelled)
{
    const auto first = addBeats(20, BeatRecipe{Shape::narrow, 0.8, 0.8});
    const auto unsetRR = addBeats(2, BeatRecipe{Shape::narrow, -1, 0.8});
    const auto invalid = addBeats(1, BeatRecipe{.valid = false});
    const auto zeroRR = addBeats(1, BeatRecipe{Shape::narrow, 0, 0.8});
    const auto later = addBeats(10, BeatRecipe{Shape::narrow, 0.8, 0.8});
    build();
    classifyRecorded();

    EXPECT_EQ(members(), (std::map<int, std::vector<int>>{
                             {1, concat(first, later)}, {0, concat(unsetRR, zeroRR)}, {-1, invalid}}));
    for (const int id : first)
        EXPECT_EQ(recording.beats.classIdOf(id), 1);
    EXPECT_EQ(classification->getClass(1)->getBasicType(), 0);
    ASSERT_EQ(labelling.size(), 1u);
    EXPECT_EQ(labelling[0].code, 1);

    // The labels are in the file already, before the classification is closed.
    TRawFileBeatClassification stored(&recording.signal, &recording.beats, path().c_str(),
                                      TRawFileBeatClassification::openMode);
    EXPECT_TRUE(stored.getLoadDamage().empty());
    ASSERT_NE(stored.getClass(1), nullptr);
    EXPECT_EQ(stored.getClass(1)->getLabel(), classification->getClass(1)->getLabel());
    EXPECT_EQ(stored.getClass(1)->getBeatIds(), concat(first, later));
}

TEST_F(BeatClusterizerTest, ARateThatRisesSplitsOneShapeIntoClasses)
{
    // The cluster's RR rests on its first beats: 0.15 s faster is another cluster.
    const auto slow = addBeats(6, BeatRecipe{Shape::narrow, 1.0, 1.0});
    const auto fast = addBeats(6, BeatRecipe{Shape::narrow, 0.85, 0.85});
    const auto faster = addBeats(6, BeatRecipe{Shape::narrow, 0.75, 0.75});
    build();
    classifyRecorded();
    // 0.75 is within 0.1 s of 0.85: those beats join the second cluster.
    EXPECT_EQ(members(), (std::map<int, std::vector<int>>{{1, slow}, {2, concat(fast, faster)}, {0, {}}, {-1, {}}}));
}

TEST_F(BeatClusterizerTest, ClassesTakeTheirClusterIdsAndReportProgress)
{
    // Ids follow first appearance (wide, narrow, inverted); classes are made
    // largest first (narrow, wide, inverted).
    std::vector<int> wide;
    std::vector<int> narrow;
    std::vector<int> inverted;
    for (int i = 0; i < 4; ++i) {
        if (i < 3) wide.push_back(recording.addBeat(BeatRecipe{Shape::wide, 0.8, 0.8}));
        narrow.push_back(recording.addBeat(BeatRecipe{Shape::narrow, 0.8, 0.8}));
        narrow.push_back(recording.addBeat(BeatRecipe{Shape::narrow, 0.8, 0.8}));
        if (i < 2) inverted.push_back(recording.addBeat(BeatRecipe{Shape::inverted, 0.8, 0.8}));
    }
    build();
    classifyRecorded();
    EXPECT_EQ(members(), (std::map<int, std::vector<int>>{{1, wide}, {2, narrow}, {3, inverted}, {0, {}}, {-1, {}}}));
    EXPECT_EQ(progress.of("classes"), (std::vector<double>{33, 66, 100}));
    EXPECT_TRUE(progress.of("merge").empty());
    ASSERT_GE(progress.reports.size(), 3u);
    EXPECT_EQ(progress.reports[0].first, "classes");
    // The normal class is the largest.
    ASSERT_EQ(labelling.size(), 3u);
    EXPECT_EQ(labelling[0].code, 2);
    EXPECT_EQ(classification->getClass(2)->getBasicType(), 0);
}

TEST_F(BeatClusterizerTest, OnlineEveryBeatIsInItsClusterClassAtOnce)
{
    const auto narrow = addBeats(6, BeatRecipe{Shape::narrow, 0.8, 0.8});
    const auto wide = addBeats(3, BeatRecipe{Shape::wide, 0.8, 0.8});
    const auto unsetRR = addBeats(1, BeatRecipe{Shape::narrow, -1, 0.8});
    build();
    TBeatClusterizer& c = startClusterizer(true);
    for (const int id : concat(concat(narrow, wide), unsetRR)) {
        c.classify(recording.beat(id), true);
        const int expected = id < 6 ? 1 : id < 9 ? 2 : 0;
        EXPECT_EQ(recording.beats.classIdOf(id), expected) << id;
    }
    EXPECT_EQ(classification->getClassCount(), 2);
    c.stop();
    EXPECT_EQ(classification->getClassCount(), 2);
    EXPECT_TRUE(progress.of("classes").empty());
    EXPECT_EQ(members(), (std::map<int, std::vector<int>>{{1, narrow}, {2, wide}, {0, unsetRR}, {-1, {}}}));
    EXPECT_EQ(c.getLabelling().size(), 2u);
}

TEST_F(BeatClusterizerTest, OnlineMergesAndRemovalsOfClustersAreMirroredInTheClasses)
{
    const auto narrow = addBeats(6, BeatRecipe{Shape::narrow, 0.8, 0.8});
    const auto wide = addBeats(2, BeatRecipe{Shape::wide, 0.8, 0.8});
    build();
    TBeatClusterizer& c = startClusterizer(true);
    c.createGroup();
    ASSERT_EQ(c.getGroupCount(), 2);
    // The groups take the beats in turn: narrow ones in both, wide ones one each.
    for (const int id : concat(narrow, wide))
        c.classify(recording.beat(id), true);
    EXPECT_EQ(codesOf(*classification), (std::vector<int>{1, 2, 100001, 100002}));

    c.mergeGroups();
    EXPECT_EQ(c.getGroupCount(), 1);
    EXPECT_EQ(progress.of("merge"), std::vector<double>{100});
    // 100001 (narrow) went into 1 and 100002 (wide) into 2, with their beats.
    EXPECT_EQ(codesOf(*classification), (std::vector<int>{1, 2}));
    for (const int id : narrow)
        EXPECT_EQ(recording.beats.classIdOf(id), 1) << id;
    for (const int id : wide)
        EXPECT_EQ(recording.beats.classIdOf(id), 2) << id;

    c.clusterRemoved(2);
    EXPECT_EQ(codesOf(*classification), std::vector<int>{1});
    c.stop();
    EXPECT_EQ(codesOf(*classification), std::vector<int>{1});
}

TEST_F(BeatClusterizerTest, OffLineClusterNoticesLeaveTheClassesAlone)
{
    const auto narrow = addBeats(2, BeatRecipe{Shape::narrow, 0.8, 0.8});
    build();
    TBeatClusterizer& c = startClusterizer(false);
    for (const int code : {1, 2})
        classification->createClass(code);
    c.clustersMerged(1, 2);
    c.clusterRemoved(1);
    EXPECT_EQ(codesOf(*classification), (std::vector<int>{1, 2}));
    const int before = recording.beats.classIdOf(narrow[0]);
    for (const int id : narrow)
        c.classify(recording.beat(id), true);
    EXPECT_EQ(recording.beats.classIdOf(narrow[0]), before);
    EXPECT_TRUE(classification->getClass(1)->getBeatIds().empty());
}

TEST_F(BeatClusterizerTest, SeveralGroupsMergeInPairsBeforeClassesAreMade)
{
    const auto narrow = addBeats(9, BeatRecipe{Shape::narrow, 0.8, 0.8});
    const auto wide = addBeats(1, BeatRecipe{Shape::wide, 0.8, 0.8});
    build();
    TBeatClusterizer& c = startClusterizer(false);
    c.createGroup();
    c.createGroup();
    for (const int id : concat(narrow, wide))
        c.classify(recording.beat(id), true);
    EXPECT_EQ(classification->getClassCount(), 0);

    // Three groups: 0 takes 1, then 0 takes 2.
    c.mergeGroups();
    EXPECT_EQ(c.getGroupCount(), 1);
    EXPECT_EQ(progress.of("merge"), (std::vector<double>{50, 100}));
    c.stop();
    EXPECT_EQ(c.getGroupCount(), 0);
    // The wide beat was the tenth, so the first group's: its id is 2.
    EXPECT_EQ(members(), (std::map<int, std::vector<int>>{{1, narrow}, {2, wide}, {0, {}}, {-1, {}}}));
    EXPECT_EQ(progress.of("classes"), (std::vector<double>{50, 100}));
}

// The 250 Hz view of a 1000 Hz recording has blocks of 1000 samples (4 s):
// 31 s end 3 s into a block that is never whole.
class TailOfARecordingTest : public BeatClusterizerTest {
protected:
    TailOfARecordingTest() : BeatClusterizerTest(1000, 31) {}
};

TEST_F(TailOfARecordingTest, BeatsInTheLastPartialBlockJoinTheirClass)
{
    const auto beats = addBeats(31, BeatRecipe{Shape::narrow, 1.0, 1.0});
    build();
    ASSERT_EQ(recording.signal.getBlockSize(), 1000);
    classifyRecorded();
    EXPECT_EQ(members(), (std::map<int, std::vector<int>>{{1, beats}, {0, {}}, {-1, {}}}));
}

}  // namespace

}  // namespace beat_clusterizer_test
