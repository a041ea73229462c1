// The bigeminy and trigeminy analyses: their pattern machines beat by beat.

#include "classification/analyses/BeatPatternAnalysis.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "AnalysisFixture.h"
#include "classification/analyses/BigeminyAnalysis.h"
#include "classification/analyses/TrigeminyAnalysis.h"

namespace beat_pattern_analysis_test {

namespace {

// An episode by the indices of the beat that fixes its start (the first V)
// and of the beat whose time ends it.
using Episode = std::pair<int, int>;

struct Case {
    const char* what;
    std::string_view letters;
    std::vector<Episode> episodes;
};

class BeatPatternAnalysisTest : public ::testing::Test, public AnalysisFixture {
protected:
    // Runs the letters (one beat a second from 10 s) and compares the events
    // with the episodes, the start being startDurations beat durations before
    // the first V.
    void expectEpisodes(TBeatPatternAnalysis& analysis, const char* prefix, double startDurations, const Case& c)
    {
        SCOPED_TRACE(c.what);
        run(analysis, sequence(c.letters));
        std::vector<EventNumbers> expected;
        for (const auto& [startBeat, endBeat] : c.episodes) {
            // sequence() puts beat i at 10 + i s. For bigeminy, {1, 5} starts at 11 - 0.45 = 10.55
            // s and lasts 15 - 10.55 = 4.45 s; for trigeminy, {2, 7} starts at 12 - 0.9 = 11.1 s
            // and lasts 5.9 s. The event value stays 0.
            const double startSec = (10.0 + startBeat) - startDurations * beatDurationSec;
            expected.emplace_back(startSec, (10.0 + endBeat) - startSec, 0.0);
        }
        const std::string key(prefix);
        EXPECT_EQ(eventsOf(analysis, (key + "_EVENTS").c_str()), expected);
        EXPECT_EQ(valueOf(analysis, (key + "_COUNT").c_str()), static_cast<double>(expected.size()));
        // The sequences last seconds from 10 s on, so their episodes fall in group 0; with none
        // expected, this is the all-zero trend.
        EXPECT_EQ(groupsOf(analysis, (key + "_COUNT_PER_HOUR").c_str()),
                  groupsWith(24, {{0, double(expected.size())}}));
    }
};

TEST_F(BeatPatternAnalysisTest, ResultsUnderTheirKeysAndNames)
{
    // Nothing has been run yet: the results exist, with their names, from construction.
    expectResults(TBigeminyAnalysis(),
                  {{"BIGEMINY_COUNT", TResult::kValueKind, "Cantidad total de bigeminismos"},
                   {"BIGEMINY_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad total de bigeminismos por hora"},
                   {"BIGEMINY_EVENTS", TResult::kEventListKind, "Bigeminismos"}});
    expectResults(TTrigeminyAnalysis(),
                  {{"TRIGEMINY_COUNT", TResult::kValueKind, "Cantidad total de trigeminismos"},
                   {"TRIGEMINY_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad total de trigeminismos por hora"},
                   {"TRIGEMINY_EVENTS", TResult::kEventListKind, "Trigeminismos"}});
}

TEST_F(BeatPatternAnalysisTest, BigeminyIsEstablishedAfterNVNVNAndRecordedWhenItBreaks)
{
    // The end depends on where the pattern breaks. Where a V was expected, it is the time of the
    // breaking beat: in NVNVNN the N at index 5. Where an N was expected, it is the last V: in
    // NVNVNVU the V at 5, not the U at 6. A breaking N also counts as the first N of the next
    // pattern, so in NVNVNNVNVNS the second episode has its first V at 6.
    const Case cases[] = {
        {"a second N breaks it where a V was expected", "NVNVNN", {{1, 5}}},
        {"the breaking N opens the next pattern", "NVNVNNVNVNS", {{1, 5}, {6, 10}}},
        {"a second V breaks it where an N was expected", "NVNVNVV", {{1, 5}}},
        {"an unclassified beat breaks it", "NVNVNVU", {{1, 5}}},
        {"a supraventricular beat breaks it", "NVNVNVNS", {{1, 7}}},
        {"an unlabelled class breaks it", "NVNVNL", {{1, 5}}},
        {"N V N V then V is no episode", "NVNVV", {}},
        {"N V N V then S is no episode", "NVNVSNNN", {}},
        {"V V spoils the first attempt", "NVVNVNVNS", {{4, 8}}},
        {"leading normal beats do not move the start", "NNNVNVNS", {{3, 7}}},
        {"open after N: ends at the last beat", "NVNVN", {{1, 4}}},
        {"open after V: ends at the last V", "NVNVNVNV", {{1, 7}}},
        {"not yet established at the end", "NVNV", {}},
        {"no beats", "", {}},
    };
    for (const Case& c : cases) {
        TBigeminyAnalysis bigeminy;
        expectEpisodes(bigeminy, "BIGEMINY", 1.0, c);
    }
}

TEST_F(BeatPatternAnalysisTest, TrigeminyIsEstablishedAfterNNVNNVNAndRecordedWhenItBreaks)
{
    // The pattern stands once an N follows the second V. A break where the second N was expected
    // ends it at the breaking beat: in NNVNNVNV the V at index 7. A break where the V or the first
    // N was expected ends it at the latest second N: index 7 both in NNVNNVNNN, broken by the N at
    // 8, and in NNVNNVNNVS, broken by the S at 9.
    const Case cases[] = {
        {"a V breaks it where the second N was expected", "NNVNNVNV", {{2, 7}}},
        {"an N breaks it where a V was expected", "NNVNNVNNN", {{2, 7}}},
        {"the breaking N and the one before open the next", "NNVNNVNNNVNNVNS", {{2, 7}, {9, 14}}},
        {"an S breaks it where an N was expected after V", "NNVNNVNNVS", {{2, 7}}},
        {"N N V N N V then V is no episode", "NNVNNVV", {}},
        {"N N V N N V then U is no episode", "NNVNNVUNN", {}},
        {"leading normal beats do not move the start", "NNNNVNNVNS", {{4, 9}}},
        {"an unlabelled class breaks it", "NNVNNVNL", {{2, 7}}},
        {"open after V N: ends at the last beat", "NNVNNVN", {{2, 6}}},
        {"open after V N N: ends at the last beat", "NNVNNVNN", {{2, 7}}},
        {"open after N N V: ends at the second N", "NNVNNVNNV", {{2, 7}}},
        {"not yet established at the end", "NNVNNV", {}},
        {"no beats", "", {}},
    };
    for (const Case& c : cases) {
        TTrigeminyAnalysis trigeminy;
        // The start lies two beat durations before the first V, against one for bigeminy.
        expectEpisodes(trigeminy, "TRIGEMINY", 2.0, c);
    }
}

TEST_F(BeatPatternAnalysisTest, EpisodesCountInTheHourOfTheirStart)
{
    // Bigeminy from 3599 s (first V at 3599.45 s) into the second hour, then one from 3604 s.
    TBigeminyAnalysis bigeminy;
    // First Vs at 3599.45 and 3604.45 s give starts at 3599 and 3604 s, so groups 0 and 1,
    // although the first episode runs on to 3603.45 s.
    run(bigeminy, sequence("NVNVNNVNVNS", 3598.45));
    EXPECT_EQ(eventsOf(bigeminy, "BIGEMINY_EVENTS").size(), 2u);
    EXPECT_EQ(groupsOf(bigeminy, "BIGEMINY_COUNT_PER_HOUR"), groupsWith(24, {{0, 1}, {1, 1}}));

    // Trigeminy that starts after the first day: listed, in no group.
    TTrigeminyAnalysis trigeminy;
    // The first V is at 86402 s, so the start is 86401.1 s, in hour 24 and past the last group.
    // The total still counts it.
    run(trigeminy, sequence("NNVNNVNS", 86400.0));
    EXPECT_EQ(eventsOf(trigeminy, "TRIGEMINY_EVENTS").size(), 1u);
    EXPECT_EQ(valueOf(trigeminy, "TRIGEMINY_COUNT"), 1);
    EXPECT_EQ(groupsOf(trigeminy, "TRIGEMINY_COUNT_PER_HOUR"), groupsWith(24, {}));
}

TEST_F(BeatPatternAnalysisTest, EveryRunStartsAfresh)
{
    // The bigeminy episodes have their first V at indices 1 and 20, the trigeminy ones at 9 and
    // 30; the last trigeminy is still open when the beats end, so finish() has to record it.
    const std::vector<TBeat> beats = sequence("NVNVNVNNNVNNVNNVNNSNVNVNVNVVNNVNNVNN");
    TBigeminyAnalysis bigeminy;
    TTrigeminyAnalysis trigeminy;
    const std::vector<const char*> bigeminyKeys{"BIGEMINY_COUNT", "BIGEMINY_COUNT_PER_HOUR", "BIGEMINY_EVENTS"};
    const std::vector<const char*> trigeminyKeys{"TRIGEMINY_COUNT", "TRIGEMINY_COUNT_PER_HOUR", "TRIGEMINY_EVENTS"};
    run(bigeminy, beats);
    run(trigeminy, beats);
    const std::vector<std::string> firstBigeminy = snapshotOf(bigeminy, bigeminyKeys);
    const std::vector<std::string> firstTrigeminy = snapshotOf(trigeminy, trigeminyKeys);
    EXPECT_EQ(valueOf(bigeminy, "BIGEMINY_COUNT"), 2);
    EXPECT_EQ(valueOf(trigeminy, "TRIGEMINY_COUNT"), 2);

    run(bigeminy, beats);
    run(trigeminy, beats);
    EXPECT_EQ(snapshotOf(bigeminy, bigeminyKeys), firstBigeminy);
    EXPECT_EQ(snapshotOf(trigeminy, trigeminyKeys), firstTrigeminy);

    // A pattern half-way through when a run ends does not carry into the next.
    run(bigeminy, sequence("NVNV"));
    // If NVNV were kept, this run's first N would establish the pattern and an episode would be
    // recorded.
    run(bigeminy, sequence("NVN"));
    EXPECT_TRUE(eventsOf(bigeminy, "BIGEMINY_EVENTS").empty());
    run(trigeminy, sequence("NNVNNV"));
    // In the same way a kept NNVNNV would be established by this N and recorded when the S breaks
    // it.
    run(trigeminy, sequence("NS"));
    EXPECT_TRUE(eventsOf(trigeminy, "TRIGEMINY_EVENTS").empty());
}

}  // namespace

}  // namespace beat_pattern_analysis_test
