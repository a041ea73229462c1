/*
 * Feeds TArrhythmiaAnalysis beats whose heart rates are written out by hand and checks the
 * bradycardia and tachycardia episodes it finds, their hourly groups and its results over repeated
 * runs. A table of (time, rate) pairs becomes beats through rated(), run() drives them through
 * start, processBeat and finish, and the results are read back by key. Times and rates are set
 * independently, so a case can fix an episode's length exactly without matching the rate to the
 * beat spacing.
 */
#include "classification/analyses/ArrhythmiaAnalysis.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AnalysisFixture.h"
#include "signal/results/SumGroupTrend.h"

namespace arrhythmia_analysis_test {

namespace {

// (time in s, heart rate in bpm) of one beat.
using RateBeats = std::vector<std::pair<double, double>>;

const std::vector<const char*> allKeys{"BRADY_EVENTS",
                                       "TACHY_EVENTS",
                                       "BRADY_COUNT_PER_HOUR",
                                       "TACHY_COUNT_PER_HOUR",
                                       "BRADY_BEAT_COUNT_PER_HOUR",
                                       "TACHY_BEAT_COUNT_PER_HOUR"};

class ArrhythmiaAnalysisTest : public ::testing::Test, public AnalysisFixture {
protected:
    // The beats get class N throughout, so cases differ in times and rates alone. The rate goes
    // into beat value 2, where the analysis looks for it.
    std::vector<TBeat> rated(const RateBeats& rates)
    {
        std::vector<TBeat> beats;
        for (const auto& [timeSec, bpm] : rates) {
            beats.push_back(beat('N', timeSec));
            beats.back().setBeatValue(2, bpm);
        }
        return beats;
    }

    TArrhythmiaAnalysis analysis{60, 120};
};

TEST_F(ArrhythmiaAnalysisTest, ResultsUnderTheirKeysAndNamesAndTheLimitsGivenBack)
{
    expectResults(analysis,
                  {{"BRADY_EVENTS", TResult::kEventListKind, "Eventos de bradicardia"},
                   {"TACHY_EVENTS", TResult::kEventListKind, "Eventos de taquicardia"},
                   {"BRADY_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad de bradicardias por hora"},
                   {"TACHY_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad de taquicardias por hora"},
                   {"BRADY_BEAT_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad de latidos de bradicardia por hora"},
                   {"TACHY_BEAT_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad de latidos de taquicardia por hora"}});
    // Both are of trend kind, so the kind check above can't tell them apart: the first must add 1
    // per episode, the second the episode's beat count.
    EXPECT_NE(dynamic_cast<TCountGroupTrend*>(analysis.getResult("BRADY_COUNT_PER_HOUR")), nullptr);
    EXPECT_NE(dynamic_cast<TSumGroupTrend*>(analysis.getResult("TACHY_BEAT_COUNT_PER_HOUR")), nullptr);
    EXPECT_EQ(analysis.getBradycardiaLimit(), 60);
    EXPECT_EQ(analysis.getTachycardiaLimit(), 120);
    // Limits that cross are kept as given, neither swapped nor rejected.
    const TArrhythmiaAnalysis swapped(130, 100);
    EXPECT_EQ(swapped.getBradycardiaLimit(), 130);
    EXPECT_EQ(swapped.getTachycardiaLimit(), 100);
}

TEST_F(ArrhythmiaAnalysisTest, EpisodesOfAtLeastFiveSecondsAreRecorded)
{
    struct Case {
        const char* what;
        RateBeats beats;
        std::vector<EventNumbers> brady;
        std::vector<EventNumbers> tachy;
        int bradyLimit = 60;
        int tachyLimit = 120;
    };
    // An event is (start, length, beats). It starts at the first beat beyond the limit and ends at
    // the time of the beat that breaks it, which isn't counted: with a limit of 60, rates of 50 at
    // 11 and 13 s, then 60 at 16.5 s, give (11, 5.5, 2). If the recording ends first, the last
    // beat closes the episode and is counted: 50 at 10, 12 and 15 s gives (10, 5, 3). In the
    // crossed case 110 is both below 130 and above 100, and goes to tachycardia.
    const Case cases[] = {
        {"4.9 s is too short", {{10, 50}, {11.2, 50}, {12.4, 50}, {13.6, 50}, {14.8, 50}, {14.9, 70}}, {}, {}},
        {"5 s is long enough",
         {{10, 50}, {11.2, 50}, {12.4, 50}, {13.6, 50}, {14.8, 50}, {15.0, 70}},
         {{10, 5, 5}},
         {}},
        {"the bradycardia limit neither starts nor continues one",
         {{10, 60}, {11, 50}, {13, 50}, {16.5, 60}, {30, 50}},
         {{11, 5.5, 2}},
         {}},
        {"the tachycardia limit neither starts nor continues one",
         {{10, 120}, {11, 130}, {14, 130}, {16.5, 120}, {30, 130}},
         {},
         {{11, 5.5, 2}}},
        {"a tachycardia ended by a slow beat starts a bradycardia there",
         {{10, 130}, {12, 130}, {15, 50}, {18, 50}, {21, 80}},
         {{15, 6, 2}},
         {{10, 5, 2}}},
        {"a bradycardia ended by a fast beat starts a tachycardia there",
         {{10, 50}, {12, 50}, {15, 130}, {18, 130}, {21, 80}},
         {{10, 5, 2}},
         {{15, 6, 2}}},
        {"a rate of 0 ends one and starts none",
         {{10, 50}, {14, 50}, {15, 0}, {16, 50}, {17, 50}, {30, 70}},
         {{10, 5, 2}, {16, 14, 2}},
         {}},
        {"a negative rate ends one and starts none", {{10, 130}, {15, -1}, {22, 70}}, {}, {{10, 5, 1}}},
        {"an episode open at the last beat ends there", {{10, 50}, {12, 50}, {15, 50}}, {{10, 5, 3}}, {}},
        {"an open episode shorter than 5 s is dropped", {{10, 50}, {14.9, 50}}, {}, {}},
        {"a recording that ends fast is one long episode",
         {{10, 130}, {40, 130}, {70, 130}, {100, 130}},
         {},
         {{10, 90, 4}}},
        {"tachycardia is tried first when the limits cross",
         {{10, 110}, {16, 110}, {17, 90}, {30, 90}},
         {{17, 13, 2}},
         {{10, 7, 2}},
         130,
         100},
        {"no beats", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TArrhythmiaAnalysis limits(c.bradyLimit, c.tachyLimit);
        run(limits, rated(c.beats));
        EXPECT_EQ(eventsOf(limits, "BRADY_EVENTS"), c.brady);
        EXPECT_EQ(eventsOf(limits, "TACHY_EVENTS"), c.tachy);
    }
}

TEST_F(ArrhythmiaAnalysisTest, EpisodesCountInTheHourOfTheBeatThatEndedThem)
{
    // The bradycardia ends at 3700 s, and 3700 / 3600 puts it in group 1 with its 3 beats, though
    // two of them came before 3600 s.
    run(analysis, rated({{3500, 50},
                         {3550, 50},
                         {3600, 50},
                         {3700, 70},  // 3500 to 3700: hour 1
                         {7190, 130},
                         {7195, 130},
                         {7199.9, 70}}));  // wholly in hour 1
    EXPECT_EQ(groupsOf(analysis, "BRADY_COUNT_PER_HOUR"), groupsWith(24, {{1, 1}}));
    EXPECT_EQ(groupsOf(analysis, "BRADY_BEAT_COUNT_PER_HOUR"), groupsWith(24, {{1, 3}}));
    EXPECT_EQ(groupsOf(analysis, "TACHY_COUNT_PER_HOUR"), groupsWith(24, {{1, 1}}));
    EXPECT_EQ(groupsOf(analysis, "TACHY_BEAT_COUNT_PER_HOUR"), groupsWith(24, {{1, 2}}));

    // Closed by the end of the recording: the hour of its last beat.
    run(analysis, rated({{3590, 50}, {3599, 50}, {3605, 50}}));
    EXPECT_EQ(groupsOf(analysis, "BRADY_COUNT_PER_HOUR"), groupsWith(24, {{1, 1}}));
    EXPECT_EQ(groupsOf(analysis, "BRADY_BEAT_COUNT_PER_HOUR"), groupsWith(24, {{1, 3}}));

    // Ended after the first day: listed, in no group.
    run(analysis, rated({{86390, 130}, {86395, 130}, {86400, 70}}));
    EXPECT_EQ(eventsOf(analysis, "TACHY_EVENTS"), (std::vector<EventNumbers>{{86390, 10, 2}}));
    // 86400 / 3600 is 24, one past the last group, 23.
    EXPECT_EQ(groupsOf(analysis, "TACHY_COUNT_PER_HOUR"), groupsWith(24, {}));
    EXPECT_EQ(groupsOf(analysis, "TACHY_BEAT_COUNT_PER_HOUR"), groupsWith(24, {}));
}

TEST_F(ArrhythmiaAnalysisTest, EveryRunStartsAfresh)
{
    // Gives bradycardias from 10 to 16 s and from 24 to 40 s and a tachycardia from 16 to 23 s;
    // the 150 at 41 s opens one that has no length and is dropped.
    const std::vector<TBeat> beats =
        rated({{10, 50}, {13, 50}, {16, 130}, {22, 130}, {23, 80}, {24, 40}, {31, 40}, {40, 0}, {41, 150}});
    run(analysis, beats);
    const std::vector<std::string> first = snapshotOf(analysis, allKeys);
    EXPECT_EQ(eventsOf(analysis, "TACHY_EVENTS").size(), 1u);

    // A run with other episodes in between, so leftovers from it would show in the snapshot.
    run(analysis, rated({{100, 30}, {200, 30}}));
    run(analysis, beats);
    EXPECT_EQ(snapshotOf(analysis, allKeys), first);

    // An episode open in the previous run does not leak into the next.
    run(analysis, rated({{0, 50}, {2, 50}}));
    // Had the episode from 0 s stayed open, this beat would close it with a length of 10 s, enough
    // to be recorded.
    run(analysis, rated({{10, 80}}));
    EXPECT_TRUE(eventsOf(analysis, "BRADY_EVENTS").empty());
}

}  // namespace

}  // namespace arrhythmia_analysis_test
