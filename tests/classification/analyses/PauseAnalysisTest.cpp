/*
 * Runs the pause analysis over handmade beats and checks its count, its count per hour and its
 * events. Rows of plain numbers become beats in withRR, the fixture runs the analysis on them, and
 * the results are read back by key. The same analysis object is run several times within a test,
 * so the expected numbers hold only if a run replaces the results of the one before.
 */
#include "classification/analyses/PauseAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

#include "AnalysisFixture.h"

namespace pause_analysis_test {

namespace {

// One beat: its time, its lead-0 fiducial time and its RR interval, s.
struct RRBeat {
    double timeSec;
    double fiducialSec;
    double rrSec;
};

class PauseAnalysisTest : public ::testing::Test, public AnalysisFixture {
protected:
    std::vector<TBeat> withRR(const std::vector<RRBeat>& rrBeats)
    {
        std::vector<TBeat> beats;
        for (const RRBeat& b : rrBeats) {
            beats.push_back(beat('N', b.timeSec));
            beats.back().setLeadValue(0, 0, b.fiducialSec);
            beats.back().setBeatValue(0, b.rrSec);
        }
        return beats;
    }

    TPauseAnalysis analysis{2.0};
};

TEST_F(PauseAnalysisTest, ResultsUnderTheirKeysAndNamesAndTheIntervalGivenBack)
{
    expectResults(analysis, {{"PAUSE_COUNT", TResult::kValueKind, "Cantidad total de pausas"},
                             {"PAUSE_COUNT_PER_HOUR", TResult::kTrendKind, "Cantidad total de pausas por hora"},
                             {"PAUSE_EVENTS", TResult::kEventListKind, "Pausas"}});
    EXPECT_EQ(analysis.getPauseInterval(), 2.0);
    EXPECT_EQ(TPauseAnalysis(1.75).getPauseInterval(), 1.75);
}

TEST_F(PauseAnalysisTest, EveryBeatWithAnRRLongerThanTheIntervalEndsOnePause)
{
    struct Case {
        const char* what;
        std::vector<RRBeat> beats;
        std::vector<EventNumbers> pauses;
    };
    // An expected event starts at the fiducial time less the RR: 100.3 - 2.5 = 97.8, not 100.1 -
    // 2.5. The comparison with the interval is strict, so an RR of exactly 2.0 gives no event.
    const Case cases[] = {
        {"an RR equal to the interval is none", {{10, 10.2, 2.0}}, {}},
        {"just above it is one", {{10, 10.2, 2.001}}, {{10.2 - 2.001, 2.001, 2.001}}},
        {"the event spans the RR up to the fiducial time", {{100.1, 100.3, 2.5}}, {{97.8, 2.5, 2.5}}},
        {"zero and negative RR are none", {{10, 10.2, 0.0}, {11, 11.2, -3.0}}, {}},
        {"two pauses in a row are two", {{10, 10.2, 3.0}, {14, 14.2, 4.0}}, {{10.2 - 3.0, 3, 3}, {10.2, 4, 4}}},
        {"no beats", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(analysis, withRR(c.beats));
        EXPECT_EQ(eventsOf(analysis, "PAUSE_EVENTS"), c.pauses);
        EXPECT_EQ(valueOf(analysis, "PAUSE_COUNT"), static_cast<double>(c.pauses.size()));
        EXPECT_EQ(groupsOf(analysis, "PAUSE_COUNT_PER_HOUR"), groupsWith(24, {{0, double(c.pauses.size())}}));
    }
}

TEST_F(PauseAnalysisTest, PausesCountInTheHourOfTheBeatTime)
{
    // The beat time decides the hour, not the start of the pause.
    run(analysis, withRR({{3600.0, 3600.2, 3.0}, {3599.9, 3600.1, 2.5}, {86400.0, 86400.2, 5.0}}));
    // The beat at 3599.9 counts in hour 0 although its fiducial time is in hour 1. The one at
    // 86400.0 lies past the 24 hourly groups, so it appears in the total and the events but in no
    // hour.
    EXPECT_EQ(valueOf(analysis, "PAUSE_COUNT"), 3);
    EXPECT_EQ(eventsOf(analysis, "PAUSE_EVENTS").size(), 3u);
    EXPECT_EQ(groupsOf(analysis, "PAUSE_COUNT_PER_HOUR"), groupsWith(24, {{0, 1}, {1, 1}}));

    const std::vector<TBeat> beats = withRR({{10, 10.2, 2.5}, {20, 20.2, 1.0}, {5000, 5000.2, 9.0}});
    run(analysis, beats);
    const std::vector<const char*> keys{"PAUSE_COUNT", "PAUSE_COUNT_PER_HOUR", "PAUSE_EVENTS"};
    const std::vector<std::string> first = snapshotOf(analysis, keys);
    // Equal snapshots show that nothing accumulates between runs; a counter that was not reset
    // would give 4 here.
    run(analysis, beats);
    EXPECT_EQ(snapshotOf(analysis, keys), first);
}

}  // namespace

}  // namespace pause_analysis_test
