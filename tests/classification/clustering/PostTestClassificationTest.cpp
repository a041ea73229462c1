// The post-test classification end to end on 13-lead recordings from the
// synthetic generator with known ventricular and supraventricular beats: the
// recording goes through the live detection chain (1000 Hz unit counts), the
// detected beats are stored with the whole recording, and the one call
// clusters, saves and labels them. Detected beats are matched to the
// generated ones within 150 ms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/MemoryBeatList.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/PostTestClassification.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "qrs-eval/StoredRecording.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "support/TempFolder.h"

namespace post_test_classification_test {

namespace {

using namespace ecgsynth;

constexpr double matchSec = 0.15;

// A study as it stands when the live test window closes: the whole 1000 Hz
// recording stored, the beats the live detector found, a new class file.
class Study {
public:
    explicit Study(const SynthOptions& options) : ecg(EcgSynthesizer::synthesize(options))
    {
        const qrseval::UnitLeads leads = qrseval::unitLeads(ecg);
        signal = qrseval::storedRecording(leads);
        beats = std::make_unique<MemoryBeatList>(signal.get());
        qrseval::BeatListFiller filler(*beats);
        qrseval::LiveOptions live;
        live.observer = &filler;
        qrseval::runLive(leads, live);
        classification = std::make_unique<TRawFileBeatClassification>(signal.get(), beats.get(), path().c_str(),
                                                                      TRawFileBeatClassification::createMode);
    }

    std::string path() const { return folder.file("00000001.class"); }

    // The generated type of a detected beat, or none when no generated beat lies within 150 ms.
    const BeatTruth* truthOf(const TBeat& beat) const
    {
        const double t = beat.getLeadValue(0, 0);
        const BeatTruth* nearest = nullptr;
        double best = matchSec;
        for (const BeatTruth& truth : ecg.beats) {
            const double d = std::abs(static_cast<double>(truth.sample) / ecg.sampleRateHz - t);
            if (d <= best) {
                best = d;
                nearest = &truth;
            }
        }
        return nearest;
    }

    BasicTypeLabelsInstalled labels;
    TempFolder folder;
    SyntheticEcg ecg;
    std::unique_ptr<TBufferedSignal<short>> signal;
    std::unique_ptr<MemoryBeatList> beats;
    std::unique_ptr<TRawFileBeatClassification> classification;
};

struct ClassTally {
    int basicType = -1;
    std::map<BeatType, int> byTruth;
    int unmatched = 0;

    int count(BeatType type) const { return byTruth.contains(type) ? byTruth.at(type) : 0; }
    int matched() const
    {
        return count(BeatType::Normal) + count(BeatType::Ventricular) + count(BeatType::Supraventricular);
    }
    BeatType majority() const
    {
        BeatType best = BeatType::Normal;
        for (const auto& [type, n] : byTruth)
            if (n > count(best)) best = type;
        return best;
    }
};

std::string describe(const std::map<int, ClassTally>& tallies,
                     const std::vector<TBeatClassificator::ClassLabelling>& labelling)
{
    std::ostringstream text;
    for (const auto& entry : labelling) {
        const ClassTally& t = tallies.at(entry.code);
        text << "class " << entry.code << " type " << entry.basicType << " source " << static_cast<int>(entry.source)
             << " rule " << entry.rule << " copied from " << entry.copiedFrom << " S " << entry.similarityToNormal
             << " W " << entry.widthSec << " r2 " << entry.r2 << ": N " << t.count(BeatType::Normal) << " V "
             << t.count(BeatType::Ventricular) << " S " << t.count(BeatType::Supraventricular) << " unmatched "
             << t.unmatched << "\n";
    }
    return text.str();
}

struct Recording {
    const char* name;
    SynthOptions options;
};

SynthOptions steady()
{
    SynthOptions options;
    options.seed = 21;
    options.course = RateCourse::constant(75, 300);
    options.ectopy.ventricularProbability = 0.06;
    options.ectopy.supraventricularProbability = 0.06;
    return options;
}

SynthOptions exercise()
{
    SynthOptions options;
    options.seed = 22;
    options.course = RateCourse::exerciseTest(60, 240, 120, 70, 150);
    options.rrJitter = 0.02;
    options.amplitudeJitter = 0.03;
    options.muscle = {5, 10};
    options.ectopy.ventricularProbability = 0.04;
    options.ectopy.supraventricularProbability = 0.04;
    return options;
}

class PostTestClassificationTest : public ::testing::TestWithParam<Recording> {};

// The detector measures the generator's 140 ms ventricular complexes at
// under 0.1 s, and their templates resemble the normal one at about 0.8: a
// class just below 0.8 is unlike the normal one and typed ventricular (and
// lends that type to its look-alikes), one just above fires no rule of the
// table and is typed "other". Either way a ventricular beat is never typed
// normal or supraventricular. Supraventricular beats look like normal ones
// and come early: the rule table makes them supraventricular.
TEST_P(PostTestClassificationTest, BeatsOfEachKindEndInClassesOfTheirOwn)
{
    Study study(GetParam().options);
    const auto labelling = classifyRecordedBeats(*study.signal, *study.beats, *study.classification, true);

    std::map<int, ClassTally> tallies;
    std::map<int, int> classOfBeat;
    int normalClass = 0;
    for (const auto& entry : labelling)
        if (entry.source == TBeatClassificator::ClassLabelling::Source::normalClass) normalClass = entry.code;
    for (TBeatClass* c = study.classification->firstClass(); c != nullptr; c = study.classification->nextClass()) {
        ClassTally& tally = tallies[c->getCode()];
        tally.basicType = c->getBasicType();
        TBeat beat;
        for (int i = 0; i < c->getBeatCount(); ++i) {
            ASSERT_TRUE(c->getBeat(i, beat));
            EXPECT_EQ(beat.getClassId(), c->getCode());
            classOfBeat[beat.getId()] = c->getCode();
            const BeatTruth* truth = study.truthOf(beat);
            if (truth == nullptr) {
                ++tally.unmatched;
            } else {
                ++tally.byTruth[truth->type];
            }
        }
    }
    const std::string table = describe(tallies, labelling);
    ASSERT_EQ(labelling.size(), tallies.size()) << table;
    ASSERT_NE(normalClass, 0) << table;

    std::map<BeatType, int> total;
    std::map<BeatType, int> typed;  // in classes of the basic type of their kind
    int ventricularAsOther = 0;
    int pure = 0;
    int matched = 0;
    int mostNormal = 0;
    for (const auto& [code, tally] : tallies) {
        for (const auto& [type, n] : tally.byTruth) {
            total[type] += n;
            const int expected = type == BeatType::Normal ? 0 : type == BeatType::Supraventricular ? 3 : 1;
            if (tally.basicType == expected) typed[type] += n;
        }
        if (tally.basicType == 4) ventricularAsOther += tally.count(BeatType::Ventricular);
        if (tally.count(BeatType::Ventricular) > 0) {
            EXPECT_TRUE(tally.basicType == 1 || tally.basicType == 4) << "class " << code << "\n" << table;
        }
        pure += tally.count(tally.majority());
        matched += tally.matched();
        mostNormal = std::max(mostNormal, tally.count(BeatType::Normal));
    }
    const double purity = 100.0 * pure / matched;
    std::ostringstream summary;
    summary << GetParam().name << ": " << tallies.size() << " classes, purity " << purity << " %, V "
            << typed[BeatType::Ventricular] << " ventricular + " << ventricularAsOther << " other of "
            << total[BeatType::Ventricular] << ", S " << typed[BeatType::Supraventricular] << " of "
            << total[BeatType::Supraventricular] << ", N " << typed[BeatType::Normal] << " of "
            << total[BeatType::Normal] << " typed normal";
    std::cout << summary.str() << "\n";
    ASSERT_GE(total[BeatType::Ventricular], 10) << table;
    ASSERT_GE(total[BeatType::Supraventricular], 10) << table;
    EXPECT_GE(purity, 99.0) << summary.str() << "\n" << table;
    EXPECT_EQ(typed[BeatType::Ventricular] + ventricularAsOther, total[BeatType::Ventricular]) << table;
    EXPECT_GE(typed[BeatType::Supraventricular], 0.9 * total[BeatType::Supraventricular]) << summary.str() << "\n"
                                                                                          << table;
    EXPECT_GE(typed[BeatType::Normal], 0.98 * total[BeatType::Normal]) << summary.str() << "\n" << table;
    // The normal class holds normal beats only, more of them than any other class.
    const ClassTally& normal = tallies.at(normalClass);
    EXPECT_EQ(normal.count(BeatType::Normal), mostNormal) << table;
    EXPECT_EQ(normal.count(BeatType::Normal), normal.matched()) << table;

    // Classes and labels are in the file before the classification is closed.
    TRawFileBeatClassification stored(study.signal.get(), study.beats.get(), study.path().c_str(),
                                      TRawFileBeatClassification::openMode);
    EXPECT_TRUE(stored.getLoadDamage().empty());
    EXPECT_EQ(codesOf(stored), codesOf(*study.classification));
    for (TBeatClass* c = stored.firstClass(); c != nullptr; c = stored.nextClass()) {
        const TBeatClass* live = study.classification->getClass(c->getCode());
        ASSERT_NE(live, nullptr);
        EXPECT_FALSE(c->getLabel().empty()) << c->getCode();
        EXPECT_EQ(c->getLabel(), live->getLabel()) << c->getCode();
        EXPECT_EQ(c->getBeatIds(), live->getBeatIds()) << c->getCode();
    }
    // Every valid beat with an RR is in a class.
    TBeat beat;
    for (int id = 0; id < study.beats->getCount(); ++id) {
        ASSERT_TRUE(study.beats->getBeat(id, beat));
        if (beat.isValid() && beat.getBeatValue(0) > 0) {
            EXPECT_TRUE(classOfBeat.contains(id)) << id;
        }
    }
}

// Each class's members and label, the unclassified (0) and discarded (-1) classes included.
std::map<int, std::pair<std::string, std::vector<int>>> membersOf(TBeatClassification& classification)
{
    std::map<int, std::pair<std::string, std::vector<int>>> members;
    for (TBeatClass* c = classification.firstClass(); c != nullptr; c = classification.nextClass())
        members[c->getCode()] = {c->getLabel(), c->getBeatIds()};
    for (TBeatClass* fixed : {classification.getUnclassifiedClass(), classification.getDiscardedClass()})
        members[fixed->getCode()] = {fixed->getLabel(), fixed->getBeatIds()};
    return members;
}

// A recording classified again (a headless test's study, say, classified with and then without clustering) ends as
// the last classification alone would have left it, each beat in one class, and its file says the same.
TEST(PostTestClassificationAgainTest, ClassifiedAgainTheRecordingHoldsOnlyTheLastClassification)
{
    SynthOptions options = steady();
    options.course = RateCourse::constant(80, 60);
    for (const bool first : {false, true}) {
        for (const bool again : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "clustered " << first << " then " << again);
            Study once(options);
            classifyRecordedBeats(*once.signal, *once.beats, *once.classification, again);
            Study twice(options);
            classifyRecordedBeats(*twice.signal, *twice.beats, *twice.classification, first);
            const auto labelling = classifyRecordedBeats(*twice.signal, *twice.beats, *twice.classification, again);

            const auto expected = membersOf(*once.classification);
            // Clustered, the early beats have classes of their own beside the normal one.
            ASSERT_EQ(expected.size() > 3, again);
            EXPECT_EQ(membersOf(*twice.classification), expected);
            EXPECT_EQ(labelling.size(), static_cast<std::size_t>(once.classification->getClassCount()));
            TRawFileBeatClassification stored(twice.signal.get(), twice.beats.get(), twice.path().c_str(),
                                              TRawFileBeatClassification::openMode);
            TRawFileBeatClassification storedOnce(once.signal.get(), once.beats.get(), once.path().c_str(),
                                                  TRawFileBeatClassification::openMode);
            EXPECT_EQ(membersOf(stored), membersOf(storedOnce));
            TBeat beat;
            TBeat beatOnce;
            for (int id = 0; id < twice.beats->getCount(); ++id) {
                ASSERT_TRUE(twice.beats->getBeat(id, beat));
                ASSERT_TRUE(once.beats->getBeat(id, beatOnce));
                EXPECT_EQ(beat.getClassId(), beatOnce.getClassId()) << id;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generator, PostTestClassificationTest,
                         ::testing::Values(Recording{"steady", steady()}, Recording{"exercise", exercise()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace post_test_classification_test
