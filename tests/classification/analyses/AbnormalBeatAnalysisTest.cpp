/*
 * Runs the abnormal-beat analysis over short synthetic beat sequences and checks what it reports
 * for one basic type. A string of letters becomes beats, the fixture runs the analysis over them,
 * and results are then read back by key and compared. Consecutive beats of the chosen type form
 * one event: two make a pair, three or more make a run, and a single still counts in the
 * per-minute trend. The tests also pin which hour or minute an event falls in, what happens past
 * the first day, and that one analysis object can be run repeatedly without carrying anything
 * over.
 */
#include "classification/analyses/AbnormalBeatAnalysis.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "AnalysisFixture.h"

namespace abnormal_beat_analysis_test {

namespace {

// Basic type numbers as the analysis takes them; they match the positions of "Ventricular" and
// "Supraventricular" in testTypeLabels.
constexpr int ventricular = 1;
constexpr int supraventricular = 3;

// Every result key of the analysis, so that a snapshot comparison covers all ten; a key left out
// here would escape the repeat-run check.
const std::vector<const char*> allKeys{
    "TOTAL_COUNT",         "PAIR_COUNT",         "RUN_COUNT",         "MAX_RUN",     "TOTAL_COUNT_PER_HOUR",
    "PAIR_COUNT_PER_HOUR", "RUN_COUNT_PER_HOUR", "EVENTS_PER_MINUTE", "PAIR_EVENTS", "RUN_EVENTS"};

// GoogleTest builds a new fixture for each test, so pvc starts unused in each one but keeps its
// state between runs inside a test.
class AbnormalBeatAnalysisTest : public ::testing::Test, public AnalysisFixture {
protected:
    // Beats of the letters at the given times.
    std::vector<TBeat> at(std::string_view letters, const std::vector<double>& times)
    {
        // The two arguments are matched by position, and times must hold at least one entry per
        // letter because the index is not checked.
        std::vector<TBeat> beats;
        for (std::size_t i = 0; i < letters.size(); ++i)
            beats.push_back(beat(letters[i], times[i]));
        return beats;
    }

    TAbnormalBeatAnalysis pvc{ventricular};
};

TEST_F(AbnormalBeatAnalysisTest, ResultsUnderTheirKeysAndNames)
{
    expectResults(pvc, {{"TOTAL_COUNT", TResult::kValueKind, "Cantidad total de latidos"},
                        {"PAIR_COUNT", TResult::kValueKind, "Cantidad de pares"},
                        {"RUN_COUNT", TResult::kValueKind, "Cantidad de taquicardias"},
                        {"MAX_RUN", TResult::kEventKind, "Taquicardia más larga"},
                        {"TOTAL_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad total de latidos por hora"},
                        {"PAIR_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad de pares por hora"},
                        {"RUN_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad de taquicardias por hora"},
                        {"EVENTS_PER_MINUTE", TResult::kTrendKind, "Cantidad de eventos por minuto"},
                        {"PAIR_EVENTS", TResult::kEventListKind, "Eventos de par"},
                        {"RUN_EVENTS", TResult::kEventListKind, "Eventos de taquicardia"}});
    // The result kind is the same for all the trends, so the cast also pins the concrete class; a
    // missing result gives null and fails too.
    EXPECT_NE(dynamic_cast<TCountGroupTrend*>(pvc.getResult("TOTAL_COUNT_PER_HOUR")), nullptr);
    EXPECT_NE(dynamic_cast<TCountGroupTrend*>(pvc.getResult("EVENTS_PER_MINUTE")), nullptr);

    // The trends get their groups when a run starts.
    EXPECT_TRUE(groupsOf(pvc, "TOTAL_COUNT_PER_HOUR").empty());
    // A run without beats is enough to create the groups: 24 hours, and 24 * 60 = 1440 minutes.
    run(pvc, {});
    for (const char* key : {"TOTAL_COUNT_PER_HOUR", "PAIR_COUNT_PER_HOUR", "RUN_COUNT_PER_HOUR"})
        EXPECT_EQ(groupsOf(pvc, key), groupsWith(24, {})) << key;
    EXPECT_EQ(groupsOf(pvc, "EVENTS_PER_MINUTE"), groupsWith(1440, {}));
}

// Beats one second apart from 10 s unless times are given; every run opens
// inside minute 0.
TEST_F(AbnormalBeatAnalysisTest, CountsSinglesPairsAndRuns)
{
    // One row of the table. Events are written as start, duration and number of beats, and a
    // maxRun of {0, 0, 0} means that no run of three or more was found.
    struct Case {
        const char* what;
        int basicType;
        std::string_view letters;
        std::vector<double> times;
        double total;
        std::vector<EventNumbers> pairs;
        std::vector<EventNumbers> runs;
        EventNumbers maxRun;
        double perMinute;  // closed runs of any length
    };
    // An event lasts to the beat that ends it, or to its own last beat when nothing follows. VVVVN
    // starts at 10 s and N comes at 14 s, so it lasts 4 s; in NVVV the beats fall at 11, 12 and 13
    // s, so it lasts 2 s. In VLVXVVN, L and X each close an event, leaving two singles and a pair
    // from 14 s: four beats, three events.
    const Case cases[] = {
        {"a single beat", ventricular, "NVN", {}, 1, {}, {}, {0, 0, 0}, 1},
        {"a pair lasts to the beat after it",
         ventricular,
         "NVVN",
         {9.0, 10.0, 10.6, 11.5},
         2,
         {{10.0, 1.5, 2}},
         {},
         {0, 0, 0},
         1},
        {"a run of four", ventricular, "VVVVN", {}, 4, {}, {{10, 4, 4}}, {10, 4, 4}, 1},
        {"equal runs keep the first longest",
         ventricular,
         "VVVNVVVN",
         {},
         6,
         {},
         {{10, 3, 3}, {14, 3, 3}},
         {10, 3, 3},
         2},
        {"a longer later run replaces it",
         ventricular,
         "VVVNVVVVN",
         {},
         7,
         {},
         {{10, 3, 3}, {14, 4, 4}},
         {14, 4, 4},
         2},
        {"a trailing run ends at its last beat", ventricular, "NVVV", {}, 3, {}, {{11, 2, 3}}, {11, 2, 3}, 1},
        {"a trailing pair", ventricular, "NVV", {}, 2, {{11, 1, 2}}, {}, {0, 0, 0}, 1},
        {"a trailing single", ventricular, "NV", {}, 1, {}, {}, {0, 0, 0}, 1},
        {"an unclassified beat splits a pair", ventricular, "VUVN", {}, 2, {}, {}, {0, 0, 0}, 2},
        {"unlabelled classes and missing codes are other",
         ventricular,
         "VLVXVVN",
         {},
         4,
         {{14, 2, 2}},
         {},
         {0, 0, 0},
         3},
        {"other basic types are other", ventricular, "VFVSVQVVN", {}, 5, {{16, 2, 2}}, {}, {0, 0, 0}, 4},
        {"no beat of the type", ventricular, "NSFQUL", {}, 0, {}, {}, {0, 0, 0}, 0},
        {"no beats", ventricular, "", {}, 0, {}, {}, {0, 0, 0}, 0},
        {"a ventricular beat ends a supraventricular pair",
         supraventricular,
         "SSVN",
         {},
         2,
         {{10, 2, 2}},
         {},
         {0, 0, 0},
         1},
        {"supraventricular runs", supraventricular, "NSSSSVVV", {}, 4, {}, {{11, 4, 4}}, {11, 4, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAbnormalBeatAnalysis analysis(c.basicType);
        // Empty times select the evenly spaced sequence, which also serves the row that has no
        // beats.
        run(analysis, c.times.empty() ? sequence(c.letters) : at(c.letters, c.times));
        EXPECT_EQ(valueOf(analysis, "TOTAL_COUNT"), c.total);
        EXPECT_EQ(valueOf(analysis, "PAIR_COUNT"), static_cast<double>(c.pairs.size()));
        EXPECT_EQ(valueOf(analysis, "RUN_COUNT"), static_cast<double>(c.runs.size()));
        EXPECT_EQ(eventsOf(analysis, "PAIR_EVENTS"), c.pairs);
        EXPECT_EQ(eventsOf(analysis, "RUN_EVENTS"), c.runs);
        const TEvent& maxRun = resultOf<TEvent>(analysis, "MAX_RUN");
        // Pairs never reach MAX_RUN, so rows with only singles and pairs still expect zeros here.
        EXPECT_EQ(EventNumbers(maxRun.getTimestamp(), maxRun.getDuration(), maxRun.getValue()), c.maxRun);
        EXPECT_EQ(groupsOf(analysis, "EVENTS_PER_MINUTE"), groupsWith(1440, {{0, c.perMinute}}));
        EXPECT_EQ(groupsOf(analysis, "TOTAL_COUNT_PER_HOUR"), groupsWith(24, {{0, c.total}}));
        EXPECT_EQ(groupsOf(analysis, "PAIR_COUNT_PER_HOUR"), groupsWith(24, {{0, double(c.pairs.size())}}));
        EXPECT_EQ(groupsOf(analysis, "RUN_COUNT_PER_HOUR"), groupsWith(24, {{0, double(c.runs.size())}}));
    }
}

// The run's beats split between hour 0 (3599.5 s) and hour 1 (3600.0 and 3600.6 s), yet the run
// counts once, in hour 0 and minute 59. The pair at exactly 7200 s belongs to hour 2 and minute
// 120, so a boundary opens the new group.
TEST_F(AbnormalBeatAnalysisTest, BeatsCountInTheirOwnHourAndRunsInTheHourOfTheirStart)
{
    // A run from 3599.5 s closed at 3601.0 s; a pair from exactly 7200 s.
    run(pvc, at("VVVNVVN", {3599.5, 3600.0, 3600.6, 3601.0, 7200.0, 7200.8, 7201.6}));
    EXPECT_EQ(groupsOf(pvc, "TOTAL_COUNT_PER_HOUR"), groupsWith(24, {{0, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(groupsOf(pvc, "RUN_COUNT_PER_HOUR"), groupsWith(24, {{0, 1}}));
    EXPECT_EQ(groupsOf(pvc, "PAIR_COUNT_PER_HOUR"), groupsWith(24, {{2, 1}}));
    EXPECT_EQ(groupsOf(pvc, "EVENTS_PER_MINUTE"), groupsWith(1440, {{59, 1}, {120, 1}}));
}

TEST_F(AbnormalBeatAnalysisTest, ItemsPastTheFirstDayAreCountedAndListedButInNoGroup)
{
    // The day ends at 86400 s. Only the first beat lies before it, in hour 23 and minute 1439, and
    // it takes its whole run there. The pair from 86500 s is listed and counted but adds to no
    // trend.
    run(pvc, at("VVVNVVN", {86399.5, 86400.0, 86400.5, 86401.0, 86500.0, 86501.0, 86502.0}));
    EXPECT_EQ(valueOf(pvc, "TOTAL_COUNT"), 5);
    EXPECT_EQ(eventsOf(pvc, "RUN_EVENTS"), (std::vector<EventNumbers>{{86399.5, 1.5, 3}}));
    EXPECT_EQ(eventsOf(pvc, "PAIR_EVENTS"), (std::vector<EventNumbers>{{86500.0, 2.0, 2}}));
    EXPECT_EQ(groupsOf(pvc, "TOTAL_COUNT_PER_HOUR"), groupsWith(24, {{23, 1}}));
    EXPECT_EQ(groupsOf(pvc, "RUN_COUNT_PER_HOUR"), groupsWith(24, {{23, 1}}));
    EXPECT_EQ(groupsOf(pvc, "PAIR_COUNT_PER_HOUR"), groupsWith(24, {}));
    EXPECT_EQ(groupsOf(pvc, "EVENTS_PER_MINUTE"), groupsWith(1440, {{1439, 1}}));
}

TEST_F(AbnormalBeatAnalysisTest, EveryRunStartsAfresh)
{
    // Mixes singles, pairs and four runs, of 4, 3, 6 and 3 beats; the last run is still open when
    // the beats end.
    const std::vector<TBeat> beats = sequence("NVVNVVVVNVNNVVVSVVVVVVUVVNVVV");
    run(pvc, beats);
    const std::vector<std::string> first = snapshotOf(pvc, allKeys);
    EXPECT_EQ(valueOf(pvc, "RUN_COUNT"), 4);

    // This run is longer than any in beats and starts in another hour, so a longest run or a group
    // left uncleared would show up in the second snapshot.
    run(pvc, sequence("VVVVVVVVVVVVV", 5000.0));  // a different run between
    run(pvc, beats);
    EXPECT_EQ(snapshotOf(pvc, allKeys), first);

    // An open run of the previous run does not leak into the next.
    run(pvc, sequence("VVV"));
    // The lone N would close a run left open by the VVV before it, so leftover state would appear
    // as an extra event.
    run(pvc, sequence("N"));
    EXPECT_EQ(valueOf(pvc, "TOTAL_COUNT"), 0);
    EXPECT_TRUE(eventsOf(pvc, "RUN_EVENTS").empty());
    EXPECT_EQ(groupsOf(pvc, "EVENTS_PER_MINUTE"), groupsWith(1440, {}));
}

}  // namespace

}  // namespace abnormal_beat_analysis_test
