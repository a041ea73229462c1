// The classifier base: routing of beats, progress, and the labelling of the
// classes (normal class, copies from earlier classes, the rule table, the
// rhythm of lone beats, RR subtypes), on classes of known shapes and RR.

#include "classification/clustering/BeatClassificator.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LabellingFixture.h"
#include "classification/FailureText.h"
#include "classification/clustering/BeatClassificatorObserver.h"
#include "signal/beats/BufferedBeatList.h"
#include "support/TraceInTempFolder.h"

namespace beat_classificator_test {

namespace {

using Source = TBeatClassificator::ClassLabelling::Source;

struct ProgressLog final : IBeatClassificatorObserver {
    void classificationProgress(TBeatClassificator*, const char* stage, double percent) override
    {
        reports.emplace_back(stage, percent);
    }
    std::vector<std::pair<std::string, double>> reports;
};

class BeatClassificatorTest : public LabellingFixture {};

TEST_F(BeatClassificatorTest, WithoutClassesStopSavesAndRegistersNoSubtype)
{
    pad(3);
    build();
    classificator.stop();
    EXPECT_TRUE(classificator.getLabelling().empty());
    EXPECT_EQ(classification->getLabel(5), nullptr);
    EXPECT_EQ(readFileBytes(path()).size(), 2 * TRawFileBeatClassification::recordSize(0, rateHz / 2, leads));
}

TEST_F(BeatClassificatorTest, ClassifyAllSendsValidBeatsOnAndDiscardsTheOthers)
{
    pad(2);
    addBeats(1, BeatRecipe{.valid = false});
    pad(1);
    build();
    classificator.classifyAll(false);
    using Pair = std::pair<int, bool>;
    EXPECT_EQ(classificator.classified, (std::vector<Pair>{{0, false}, {1, false}, {3, false}}));
    EXPECT_EQ(classification->getDiscardedClass()->getBeatIds(), std::vector<int>{2});

    classificator.classified.clear();
    TBeat invalid = recording.beat(2);
    classificator.beatDetected(nullptr, recording.beat(3));
    classificator.beatDetected(nullptr, invalid);
    EXPECT_EQ(classificator.classified, (std::vector<Pair>{{3, true}}));
    EXPECT_EQ(classification->getDiscardedClass()->getBeatIds(), (std::vector<int>{2, 2}));
}

TEST_F(BeatClassificatorTest, ProgressGoesToEveryObserverInOrder)
{
    ProgressLog first;
    ProgressLog second;
    classificator.addObserver(&first);
    classificator.addObserver(&second);
    classificator.notifyProgress("merge", 12.5);
    EXPECT_EQ(first.reports, (std::vector<std::pair<std::string, double>>{{"merge", 12.5}}));
    EXPECT_EQ(second.reports, first.reports);
}

// Brings another observer in the first time it is told.
class JoiningLog final : public IBeatClassificatorObserver {
public:
    JoiningLog(TBeatClassificator& classificator, IBeatClassificatorObserver& newcomer)
        : classificator_(classificator), newcomer_(newcomer)
    {
    }
    void classificationProgress(TBeatClassificator*, const char*, double) override
    {
        if (++reports == 1) classificator_.addObserver(&newcomer_);
    }
    int reports = 0;

private:
    TBeatClassificator& classificator_;
    IBeatClassificatorObserver& newcomer_;
};

TEST_F(BeatClassificatorTest, AnObserverAddedWhileOthersAreToldHearsTheNextReport)
{
    ProgressLog newcomer;
    JoiningLog joining(classificator, newcomer);
    ProgressLog after;
    classificator.addObserver(&joining);
    classificator.addObserver(&after);
    classificator.notifyProgress("merge", 50);
    classificator.notifyProgress("merge", 100);
    EXPECT_EQ(joining.reports, 2);
    EXPECT_EQ(after.reports, (std::vector<std::pair<std::string, double>>{{"merge", 50.0}, {"merge", 100.0}}));
    EXPECT_EQ(newcomer.reports, (std::vector<std::pair<std::string, double>>{{"merge", 100.0}}));
}

// The normal class is the largest with a mean RR of 0.5 to 1.5 s whose
// (mean RR + mean RR difference) / mean RR is above 0.95; else the largest.
TEST_F(BeatClassificatorTest, TheNormalClassIsTheLargestWithANormalRhythm)
{
    const auto slow = addBeats(4, BeatRecipe{Shape::narrow, 1.8, 1.8});
    const auto irregular = addBeats(3, BeatRecipe{Shape::narrow, 1.0, 1.1});  // ratio 0.9
    const auto normal = addBeats(2, BeatRecipe{Shape::narrow, 1.0, 1.0});
    build();
    makeClass(1, slow);
    makeClass(2, irregular);
    makeClass(3, normal);
    classificator.labelClasses();
    EXPECT_EQ(entryOf(3).source, Source::normalClass);
    EXPECT_EQ(labelOf(3), "Normal");
}

TEST_F(BeatClassificatorTest, WithoutANormalRhythmTheLargestClassIsNormal)
{
    const auto slow = addBeats(3, BeatRecipe{Shape::narrow, 1.8, 1.8});
    const auto fast = addBeats(2, BeatRecipe{Shape::narrow, 0.4, 0.4});
    build();
    makeClass(2, fast);
    makeClass(1, slow);
    classificator.labelClasses();
    EXPECT_EQ(entryOf(1).source, Source::normalClass);
}

TEST_F(BeatClassificatorTest, EqualCountsAreOrderedByAscendingCode)
{
    const auto a = addBeats(3, BeatRecipe{Shape::narrow});
    const auto b = addBeats(3, BeatRecipe{Shape::narrow});
    build();
    makeClass(5, a);
    makeClass(3, b);
    classificator.labelClasses();
    ASSERT_EQ(classificator.getLabelling().size(), 2u);
    EXPECT_EQ(classificator.getLabelling()[0].code, 3);
    EXPECT_EQ(entryOf(3).source, Source::normalClass);
    EXPECT_EQ(entryOf(5).source, Source::copied);
    EXPECT_EQ(entryOf(5).copiedFrom, 3);
}

// Premature (r2 = 0.6 / (0.6 + 0.4) = 0.6), wide, unlike the normal shape:
// rule 2 makes them ventricular. A smaller class of the same shape and RR
// copies that type whatever its own QRS width.
TEST_F(BeatClassificatorTest, AClassCopiesTheTypeOfAnEarlierAlikeClass)
{
    pad(10);
    const auto ventricular = addBeats(4, BeatRecipe{Shape::wide, 0.6, 1.0, 0.14});
    const auto narrowVentricular = addBeats(3, BeatRecipe{Shape::wide, 0.6, 1.0, 0.08});
    build();
    makeClass(1, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    makeClass(2, ventricular);
    makeClass(3, narrowVentricular);
    classificator.labelClasses();

    ASSERT_LT(entryOf(2).similarityToNormal, 0.8);
    EXPECT_EQ(entryOf(2).source, Source::rule);
    EXPECT_EQ(entryOf(2).rule, 2);
    EXPECT_EQ(labelOf(2), "Ventricular");
    EXPECT_NEAR(entryOf(2).r2, 0.6, 1e-12);
    EXPECT_NEAR(entryOf(2).widthSec, 0.14, 1e-12);
    EXPECT_EQ(entryOf(3).source, Source::copied);
    EXPECT_EQ(entryOf(3).copiedFrom, 2);
    EXPECT_EQ(labelOf(3), "Ventricular");
}

// A slow wide class of width 0.11 s fits no rule (type 4). A smaller class
// of the same shape and rhythm is not typed from it but by its own figures:
// wide (0.13 s), repeated and unlike normal, rule 13.
TEST_F(BeatClassificatorTest, AClassOfTypeFourLendsNoType)
{
    pad(10);
    const auto other = addBeats(4, BeatRecipe{Shape::wide, 2.5, 2.5, 0.11});
    const auto wider = addBeats(3, BeatRecipe{Shape::wide, 2.5, 2.5, 0.13});
    build();
    makeClass(1, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    makeClass(2, other);
    makeClass(3, wider);
    classificator.labelClasses();
    EXPECT_EQ(entryOf(2).source, Source::noRule);
    EXPECT_EQ(labelOf(2), "Otro/RR normal");
    EXPECT_EQ(entryOf(3).source, Source::rule);
    EXPECT_EQ(entryOf(3).rule, 13);
    EXPECT_EQ(labelOf(3), "Ventricular");
}

// Class 3's mean RR lies 0.25 s from class 2's: no copy, its own rule (13).
// The lone class 5 meets the lone class 4 (alike, same rhythm) only after
// every larger class, and the scan stops at a class of one beat.
TEST_F(BeatClassificatorTest, CopiesNeedANearRhythmAndTwoMembers)
{
    pad(100);
    const auto earlyWide = addBeats(5, BeatRecipe{Shape::wide, 0.6, 1.0, 0.14});
    const auto slowerWide = addBeats(4, BeatRecipe{Shape::wide, 0.85, 1.0, 0.14});
    const int lone = recording.addBeat(BeatRecipe{Shape::wide, 1.5, 1.5, 0.14});
    const int alsoLone = recording.addBeat(BeatRecipe{Shape::wide, 1.5, 1.5, 0.14});
    build();
    makeClass(1, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    makeClass(2, earlyWide);
    makeClass(3, slowerWide);
    makeClass(4, {lone});
    makeClass(5, {alsoLone});
    classificator.labelClasses();
    EXPECT_EQ(entryOf(2).rule, 2);
    EXPECT_EQ(entryOf(3).source, Source::rule);
    EXPECT_EQ(entryOf(3).rule, 13);
    EXPECT_NE(entryOf(5).source, Source::copied);
}

// Classes of the inverted shape (ventricular by rule 2, then copied) come
// before an alike class of the wide shape; a later wide class finds that
// one only while fewer than 30 candidates came before it.
class CopyCandidateTest : public LabellingFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CopyCandidateTest, AtMostThirtyCandidatesAreCompared)
{
    const int inverted = GetParam();
    pad(100);
    std::vector<std::vector<int>> invertedClasses;
    for (int i = 0; i < inverted; ++i)
        invertedClasses.push_back(addBeats(2, BeatRecipe{Shape::inverted, 0.6, 1.0, 0.14}));
    const auto wide = addBeats(2, BeatRecipe{Shape::wide, 0.6, 1.0, 0.14});
    const auto laterWide = addBeats(2, BeatRecipe{Shape::wide, 0.6, 1.0, 0.08});
    build();
    makeClass(1, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    for (int i = 0; i < inverted; ++i)
        makeClass(2 + i, invertedClasses[static_cast<std::size_t>(i)]);
    makeClass(100, wide);
    makeClass(101, laterWide);
    classificator.labelClasses();
    ASSERT_EQ(labelOf(2), "Ventricular");
    if (inverted < 30) {
        EXPECT_EQ(entryOf(101).source, Source::copied);
        EXPECT_EQ(entryOf(101).copiedFrom, 100);
    } else {
        EXPECT_NE(entryOf(101).source, Source::copied);
    }
}

INSTANTIATE_TEST_SUITE_P(InvertedClasses, CopyCandidateTest, ::testing::Values(29, 30));

// Premature beats of the normal shape with a narrow QRS: supraventricular
// (rule 3); a regular class of an alike shape and narrow QRS is normal by
// rule 1 when no earlier class lends it a type.
TEST_F(BeatClassificatorTest, RuleFamiliesOfTheNormalShape)
{
    pad(10);
    const auto early = addBeats(3, BeatRecipe{Shape::narrower, 0.6, 1.0, 0.08});
    const auto slowRegular = addBeats(3, BeatRecipe{Shape::narrower, 1.35, 1.35, 0.08});
    build();
    makeClass(1, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    makeClass(2, early);
    makeClass(3, slowRegular);
    classificator.labelClasses();
    ASSERT_GT(entryOf(2).similarityToNormal, 0.95);
    EXPECT_EQ(entryOf(2).rule, 3);
    EXPECT_EQ(labelOf(2), "Supraventricular");
    EXPECT_EQ(entryOf(3).rule, 1);
    EXPECT_EQ(labelOf(3), "Normal");
}

// Leads without detection marks in a class leave S and W at 0: neither like
// nor unlike normal, neither wide nor narrow.
TEST_F(BeatClassificatorTest, TypeFourClassesGetTheSubtypeOfTheirRR)
{
    pad(10);
    const auto premature = addBeats(2, BeatRecipe{Shape::wide, 0.6, 0.8, 0.1, 0});     // r2 0.75
    const auto steady = addBeats(2, BeatRecipe{Shape::wide, 2.0, 2.0, 0.1, 0});        // r2 1
    const auto compensatory = addBeats(2, BeatRecipe{Shape::wide, 2.6, 2.0, 0.1, 0});  // r2 1.3
    build();
    makeClass(1, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    makeClass(2, premature);
    makeClass(3, steady);
    makeClass(4, compensatory);
    makeClass(5, {});
    classificator.labelClasses();
    EXPECT_EQ(entryOf(2).similarityToNormal, 0.0);
    EXPECT_EQ(entryOf(2).widthSec, 0.0);
    EXPECT_EQ(labelOf(2), "Otro/RR prematuro");
    EXPECT_EQ(labelOf(3), "Otro/RR normal");
    EXPECT_EQ(labelOf(4), "Otro/RR compensatorio");
    EXPECT_EQ(labelOf(5), "Otro/RR indeterminado");
    EXPECT_STREQ(classification->getLabel(5), "Otro/RR indeterminado");
    EXPECT_STREQ(classification->getLabel(8), "Otro/RR normal");
}

// A class of one beat that no rule types (wide shape, unlike normal, not
// frequent among more than 100 beats) is typed by the rhythm around its beat.
struct LoneBeat {
    const char* name;
    double rrSec;
    double widthLead0Sec;
    double widthLead1Sec;
    int markLead1;
    const char* label;
};

class LoneBeatTest : public LabellingFixture, public ::testing::WithParamInterface<LoneBeat> {};

TEST_P(LoneBeatTest, IsTypedByItsRhythmAndNarrowestDetectingLead)
{
    const LoneBeat& c = GetParam();
    pad(50);
    const int id = recording.addBeat(BeatRecipe{Shape::wide, c.rrSec, c.rrSec, 0.13});
    pad(50);
    build();
    TBeat beat = recording.beat(id);
    beat.setLeadValue(0, 13, c.widthLead0Sec);
    beat.setLeadValue(1, 13, c.widthLead1Sec);
    beat.setLeadValue(1, 6, c.markLead1);
    recording.beats.updateBeat(beat);
    std::vector<int> normal(100);
    for (int i = 0; i < 100; ++i)
        normal[static_cast<std::size_t>(i)] = i < 50 ? i : i + 1;
    makeClass(1, normal);
    makeClass(2, {id});
    classificator.labelClasses();
    EXPECT_EQ(classificator.getRhythmType(recording.beat(id)), typeOf(2));
    EXPECT_EQ(labelOf(2), c.label);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoneBeatTest,
                         ::testing::Values(LoneBeat{"wide", 0.8, 0.16, 0.15, 1, "Ventricular"},
                                           LoneBeat{"narrowestLeadDecides", 0.8, 0.16, 0.12, 1, "Normal"},
                                           LoneBeat{"nonDetectingLeadIgnored", 0.8, 0.16, 0.12, 0, "Ventricular"},
                                           LoneBeat{"slow", 2.1, 0.16, 0.16, 1, "Otro/RR normal"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeatClassificatorTest, TheFirstValidBeatHasNoRhythm)
{
    addBeats(2, BeatRecipe{.valid = false});
    const int first = recording.addBeat(BeatRecipe{Shape::wide, 0.8, 0.8, 0.16});
    pad(100);
    build();
    std::vector<int> normal;
    for (int i = first + 1; i < recording.beats.getCount(); ++i)
        normal.push_back(i);
    makeClass(1, normal);
    makeClass(2, {first});
    classificator.labelClasses();
    EXPECT_EQ(classificator.getRhythmType(recording.beat(first)), 4);
    EXPECT_EQ(labelOf(2), "Otro/RR normal");
    EXPECT_EQ(classificator.getRhythmType(recording.beat(recording.beats.getCount() - 1)), 4);
}

TEST_F(BeatClassificatorTest, RhythmLooksPastInvalidNeighbours)
{
    pad(3);
    addBeats(1, BeatRecipe{.valid = false});
    const int id = recording.addBeat(BeatRecipe{Shape::wide, 0.8, 0.8, 0.16});
    addBeats(1, BeatRecipe{Shape::narrow, 2.5, 2.5});  // valid but irregular
    pad(1);
    build();
    EXPECT_EQ(classificator.getRhythmType(recording.beat(id)), 1);  // the previous valid beat is regular
}

// Labelling reports at every tenth position of the sorted order, the normal
// class (position 0 here) left out.
TEST_F(BeatClassificatorTest, LabellingReportsEveryTenthClass)
{
    ProgressLog log;
    classificator.addObserver(&log);
    const auto normal = addBeats(30, BeatRecipe{Shape::narrow});
    std::vector<int> lone;
    for (int i = 0; i < 24; ++i)
        lone.push_back(recording.addBeat(BeatRecipe{Shape::wide, 2.5, 2.5}));
    build();
    makeClass(1, normal);
    for (int i = 0; i < 24; ++i)
        makeClass(2 + i, {lone[static_cast<std::size_t>(i)]});
    classificator.labelClasses();
    EXPECT_EQ(log.reports, (std::vector<std::pair<std::string, double>>{{"labeling", 40.0}, {"labeling", 80.0}}));
}

class RRSubtypeTexts {
public:
    RRSubtypeTexts(const char* a, const char* b, const char* c, const char* d)
    {
        TBeatClassificator::setRRSubtypeLabels(a, b, c, d);
    }
    ~RRSubtypeTexts()
    {
        TBeatClassificator::setRRSubtypeLabels("RR indeterminado", "RR prematuro", "RR compensatorio", "RR normal");
    }
};

TEST_F(BeatClassificatorTest, AnEmptyRRTextFailsBeforeAnyClassIsLabelled)
{
    const auto normal = addBeats(3, BeatRecipe{Shape::narrow});
    build();
    makeClass(1, normal);
    {
        RRSubtypeTexts texts("RR indeterminate", "", "RR compensatory", "RR normal");
        EXPECT_EQ(failureOf([&] { classificator.labelClasses(); }),
                  "TBeatClassification::addSubtypeLabel : la etiqueta no puede ser vacía");
        EXPECT_EQ(typeOf(1), -1);
    }
    {
        RRSubtypeTexts texts("RR indeterminate", "RR premature", "RR compensatory", "RR regular");
        classificator.labelClasses();
        EXPECT_STREQ(classification->getLabel(5), "Otro/RR indeterminate");
        EXPECT_STREQ(classification->getLabel(8), "Otro/RR regular");
    }
}

// The labels reach the class file when classification stops, not only at
// the classification's next save.
TEST_F(BeatClassificatorTest, StopSavesTheLabels)
{
    pad(10);
    const auto ventricular = addBeats(4, BeatRecipe{Shape::wide, 0.6, 1.0, 0.14});
    build();
    makeClass(1, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    makeClass(2, ventricular);
    classificator.stop();
    TRawFileBeatClassification reopened(&recording.signal, &recording.beats, path().c_str(),
                                        TRawFileBeatClassification::openMode);
    EXPECT_EQ(reopened.getClass(1)->getLabel(), "Normal");
    EXPECT_EQ(reopened.getClass(2)->getLabel(), "Ventricular");
    EXPECT_TRUE(reopened.getLoadDamage().empty());
}

// The live ring of a long test, four beats here: after seven regular beats
// (ids 0 to 6, beat 5 wide) it holds ids 3 to 6 at indices 0 to 3.
class LiveRingTest : public ::testing::Test {
protected:
    static constexpr int wideId = 5;

    LiveRingTest()
    {
        for (int id = 0; id < 7; ++id) {
            TBeat beat(id, &signal);
            beat.setTime(id);
            beat.setBeatValue(TBeat::rrValue, 0.8);
            beat.setBeatValue(TBeat::meanRRValue, 0.8);
            for (int lead = 0; lead < signal.getChannelCount(); ++lead) {
                beat.setLeadValue(lead, TBeat::fiducialColumn, id + 0.5);
                beat.setLeadValue(lead, TBeat::qrsPolarityColumn, 1);
                beat.setLeadValue(lead, TBeat::qrsWidthColumn, id == wideId ? 0.16 : 0.08);
            }
            ring.addBeat(beat);
        }
        classificator.start(&ring, &signal, nullptr);
    }

    TBufferedSignal<short> signal{250, 250, 2, 250};
    TBufferedBeatList ring{&signal, 4};
    CollectingClassificator classificator;
};

TEST_F(LiveRingTest, ClassifyAllGivesEveryBeatItsId)
{
    classificator.classifyAll(true);
    using Pair = std::pair<int, bool>;
    EXPECT_EQ(classificator.classified, (std::vector<Pair>{{3, true}, {4, true}, {5, true}, {6, true}}));
}

TEST_F(LiveRingTest, RhythmIsJudgedByTheNeighboursOfTheBeatWithThatId)
{
    TBeat wide;
    ASSERT_TRUE(ring.getBeatById(wideId, wide));
    TBeat dropped = wide;  // the same values under the id of a beat the ring no longer holds
    dropped.setSource(2, &signal);
    TBeat narrow;
    ASSERT_TRUE(ring.getBeatById(4, narrow));
    TBeat oldest;
    ASSERT_TRUE(ring.getBeatById(3, oldest));
    TBeat newest;
    ASSERT_TRUE(ring.getBeatById(6, newest));
    EXPECT_EQ(classificator.getRhythmType(wide), 1);
    EXPECT_EQ(classificator.getRhythmType(narrow), 0);
    EXPECT_EQ(classificator.getRhythmType(oldest), 4);  // no beat before it in the ring
    EXPECT_EQ(classificator.getRhythmType(newest), 4);  // none after it yet
    EXPECT_EQ(classificator.getRhythmType(dropped), 4);
}

}  // namespace

}  // namespace beat_classificator_test
