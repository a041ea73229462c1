/*
 * Checks how TErgoAnalyzer drives a set of analyses, both over a stored beat list in one call and
 * on line from a running detector. Logging analyses and observers write the calls they get into a
 * log, so a test can compare the whole order of calls at once. A stored run skips beats that
 * aren't valid, while on line an announced beat is passed on whatever its flag. Real analyses take
 * their place where the results matter: resetting, beats either side of a discarded one, and
 * repeated runs.
 */
#include "classification/analyses/ErgoAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "classification/analyses/AbnormalBeatAnalysis.h"
#include "classification/analyses/ArrhythmiaAnalysis.h"
#include "classification/analyses/BigeminyAnalysis.h"
#include "classification/analyses/ErgoAnalyzerObserver.h"
#include "classification/analyses/PauseAnalysis.h"
#include "classification/analyses/TrigeminyAnalysis.h"
#include "signal/detection/OnlineQRSDetector.h"
#include "signal/detection/OnlineQRSDetectorObserver.h"

namespace ergo_analyzer_test {

namespace {

using Log = std::vector<std::string>;

// Writes every call it gets into the log, with its name and the beat's id.
class LoggingAnalysis final : public TErgoAnalysis {
public:
    // The log is held by reference and must outlive the analysis; two analyses and an observer can
    // then share it and show how their calls interleave.
    LoggingAnalysis(Log& log, std::string name) : log_(log), name_(std::move(name)) {}

    void reset() override { log_.push_back("reset " + name_); }
    void processBeat(const TBeat& beat) override
    {
        log_.push_back("beat " + name_ + " " + std::to_string(beat.getId()));
    }
    void finish() override { log_.push_back("finish " + name_); }

private:
    Log& log_;
    std::string name_;
};

class LoggingObserver final : public IErgoAnalyzerObserver {
public:
    explicit LoggingObserver(Log& log) : log_(log) {}

    void analysisStarted(int totalBeats) override { log_.push_back("started " + std::to_string(totalBeats)); }
    void analysisProgress(int processedBeats) override { log_.push_back("progress " + std::to_string(processedBeats)); }
    void analysisFinished() override { log_.push_back("finished"); }

private:
    Log& log_;
};

class ErgoAnalyzerTest : public ::testing::Test, public AnalysisFixture {
protected:
    // Appends the beat to the classification's beat list; a discarded beat
    // carries class code -1 and reads back as not valid.
    void store(const TBeat& b) { beatList.addBeat(b); }
    void storeDiscarded(TBeat b)
    {
        b.setClassId(-1);
        b.setValid(false);
        beatList.addBeat(b);
    }

    Log log;
};

TEST_F(ErgoAnalyzerTest, RunsTheAnalysesInOrderOverTheValidBeatsAndTellsTheObservers)
{
    store(beat('N', 10));
    storeDiscarded(beat('V', 11));
    store(beat('U', 12));  // unclassified but valid
    store(beat('V', 13));
    // The total told at the start is the sum of the class members, 1 + 2 = 3. The 3 beats
    // processed are not the same ones: the total includes the discarded beat 1 and leaves out the
    // unclassified beat 2.
    classes.getClass(1)->addBeat(0);
    classes.getClass(2)->addBeat(3);
    classes.getClass(2)->addBeat(1);  // a member whatever its valid flag

    LoggingAnalysis a(log, "A");
    LoggingAnalysis b(log, "B");
    LoggingObserver observer(log);
    TErgoAnalyzer analyzer;
    analyzer.addAnalysis(&a);
    analyzer.addAnalysis(&b);
    analyzer.addObserver(&observer);
    analyzer.addObserver(&observer);  // told twice
    analyzer.analyze(&classes);

    // Both analyses are reset before the observers hear of the start, a beat goes through A and
    // then B before the next beat comes, and both are finished before the end is told. Three beats
    // are too few for a progress notice.
    EXPECT_EQ(log, (Log{"reset A", "reset B", "started 3", "started 3", "beat A 0", "beat B 0", "beat A 2", "beat B 2",
                        "beat A 3", "beat B 3", "finish A", "finish B", "finished", "finished"}));
}

// Brings another observer in when the run starts.
class JoiningObserver final : public IErgoAnalyzerObserver {
public:
    JoiningObserver(TErgoAnalyzer& analyzer, IErgoAnalyzerObserver& newcomer) : analyzer_(analyzer), newcomer_(newcomer)
    {
    }

    // Grows the observer list while the analyzer is going through it.
    void analysisStarted(int) override { analyzer_.addObserver(&newcomer_); }
    void analysisProgress(int) override {}
    void analysisFinished() override {}

private:
    TErgoAnalyzer& analyzer_;
    IErgoAnalyzerObserver& newcomer_;
};

TEST_F(ErgoAnalyzerTest, AnObserverAddedWhileOthersAreToldHearsTheNextNotice)
{
    store(beat('N', 10));
    TErgoAnalyzer analyzer;
    Log newcomerLog;
    LoggingObserver newcomer(newcomerLog);
    JoiningObserver joining(analyzer, newcomer);
    LoggingObserver after(log);
    analyzer.addObserver(&joining);
    // Added after joining, so it is still waiting to be told when the newcomer arrives: the change
    // must neither skip it nor tell it twice.
    analyzer.addObserver(&after);
    analyzer.analyze(&classes);
    EXPECT_EQ(log, (Log{"started 0", "finished"}));
    EXPECT_EQ(newcomerLog, (Log{"finished"}));
}

TEST_F(ErgoAnalyzerTest, TellsProgressEveryThousandValidBeats)
{
    for (int i = 0; i < 2500; ++i) {
        store(beat('N', i));
        // Puts 834 discarded beats among the 2500: if they counted, 3334 beats would give a notice
        // at 3000 too. The 500 valid beats after 2000 give none.
        if (i % 3 == 0) storeDiscarded(beat('N', i + 0.5));
    }
    LoggingObserver observer(log);
    TErgoAnalyzer analyzer;
    analyzer.addObserver(&observer);
    analyzer.analyze(&classes);
    // No member in any class: the count started with is not the beats processed.
    EXPECT_EQ(log, (Log{"started 0", "progress 1000", "progress 2000", "finished"}));
}

TEST_F(ErgoAnalyzerTest, AnEmptyBeatListLeavesEveryResultReset)
{
    // A direct run, which stores nothing in the beat list, leaves one pair in the results; without
    // it the zeros below would prove nothing.
    TAbnormalBeatAnalysis pvc(1);
    run(pvc, sequence("NVVN"));
    ASSERT_EQ(valueOf(pvc, "PAIR_COUNT"), 1);

    LoggingObserver observer(log);
    TErgoAnalyzer analyzer;
    analyzer.addAnalysis(&pvc);
    analyzer.addObserver(&observer);
    analyzer.analyze(&classes);
    EXPECT_EQ(log, (Log{"started 0", "finished"}));
    EXPECT_EQ(valueOf(pvc, "TOTAL_COUNT"), 0);
    EXPECT_EQ(valueOf(pvc, "PAIR_COUNT"), 0);
    EXPECT_TRUE(eventsOf(pvc, "PAIR_EVENTS").empty());
    EXPECT_EQ(groupsOf(pvc, "TOTAL_COUNT_PER_HOUR"), groupsWith(24, {}));
}

TEST_F(ErgoAnalyzerTest, BeatsEitherSideOfADiscardedBeatAreConsecutive)
{
    for (const TBeat& b : sequence("NVVNVNVN"))
        store(b);
    storeDiscarded(beat('N', 18));
    for (const TBeat& b : sequence("VNVNNVNNV", 19))
        store(b);

    TAbnormalBeatAnalysis pvc(1);
    TBigeminyAnalysis bigeminy;
    TErgoAnalyzer analyzer;
    analyzer.addAnalysis(&pvc);
    analyzer.addAnalysis(&bigeminy);
    analyzer.analyze(&classes);
    EXPECT_EQ(valueOf(pvc, "TOTAL_COUNT"), 8);
    EXPECT_EQ(valueOf(pvc, "PAIR_COUNT"), 1);
    // N V N V N | V N V N N: one pattern across the discarded N, which would
    // have broken it, ended by N N.
    EXPECT_EQ(eventsOf(bigeminy, "BIGEMINY_EVENTS"),
              (std::vector<EventNumbers>{{14 - beatDurationSec, 23 - (14 - beatDurationSec), 0}}));
}

// The six analyses of a study in the order it adds them, run twice over one
// recording with every kind of episode in it.
TEST_F(ErgoAnalyzerTest, TwoRunsOfTheSixAnalysesGiveIdenticalResults)
{
    const std::string letters = "NNVNVNVNVNNNVNNVNNVNNVNNSSSNVVVVNNVVNUNNFNQNVNVNL";
    double timeSec = 3590.0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // Beats 5, 16, 27 and 38 come after 2.4 s, beyond the 2 s pause limit. The others come
        // after 1.3 s (46 bpm) up to beat 19 and after 0.4 s (150 bpm) from beat 20 on, so the
        // rates pass both arrhythmia limits, and the times cross 3600 s.
        const double rrSec = i % 11 == 5 ? 2.4 : (i < 20 ? 1.3 : 0.4);
        timeSec += rrSec;
        TBeat b = beat(letters[i], timeSec);
        b.setBeatValue(0, rrSec);
        b.setBeatValue(2, 60.0 / rrSec);
        store(b);
        if (i % 13 == 7) storeDiscarded(beat('V', timeSec + 0.1));
    }
    TArrhythmiaAnalysis arrhythmia(60, 120);
    TBigeminyAnalysis bigeminy;
    TPauseAnalysis pause(2.0);
    TAbnormalBeatAnalysis psvc(3);
    TAbnormalBeatAnalysis pvc(1);
    TTrigeminyAnalysis trigeminy;
    // Keys are paired with their analysis because the two abnormal beat analyses use the same
    // ones, such as TOTAL_COUNT.
    const std::vector<std::pair<TErgoAnalysis*, std::vector<const char*>>> analyses{
        {&arrhythmia,
         {"BRADY_EVENTS", "TACHY_EVENTS", "BRADY_COUNT_PER_HOUR", "TACHY_COUNT_PER_HOUR", "BRADY_BEAT_COUNT_PER_HOUR",
          "TACHY_BEAT_COUNT_PER_HOUR"}},
        {&bigeminy, {"BIGEMINY_COUNT", "BIGEMINY_COUNT_PER_HOUR", "BIGEMINY_EVENTS"}},
        {&pause, {"PAUSE_COUNT", "PAUSE_COUNT_PER_HOUR", "PAUSE_EVENTS"}},
        {&psvc, {"TOTAL_COUNT", "PAIR_COUNT", "RUN_COUNT", "MAX_RUN", "RUN_EVENTS", "EVENTS_PER_MINUTE"}},
        {&pvc,
         {"TOTAL_COUNT", "PAIR_COUNT", "RUN_COUNT", "MAX_RUN", "TOTAL_COUNT_PER_HOUR", "PAIR_COUNT_PER_HOUR",
          "RUN_COUNT_PER_HOUR", "EVENTS_PER_MINUTE", "PAIR_EVENTS", "RUN_EVENTS"}},
        {&trigeminy, {"TRIGEMINY_COUNT", "TRIGEMINY_COUNT_PER_HOUR", "TRIGEMINY_EVENTS"}},
    };
    // A new analyzer each time but the same analyses, so the second run meets the results of the
    // first.
    const auto analyzeAll = [&] {
        TErgoAnalyzer analyzer;
        for (const auto& [analysis, keys] : analyses)
            analyzer.addAnalysis(analysis);
        analyzer.analyze(&classes);
        std::vector<std::string> lines;
        for (const auto& [analysis, keys] : analyses) {
            const std::vector<std::string> results = snapshotOf(*analysis, keys);
            lines.insert(lines.end(), results.begin(), results.end());
        }
        return lines;
    };
    const std::vector<std::string> first = analyzeAll();
    EXPECT_EQ(analyzeAll(), first);

    // Something of every kind was found.
    EXPECT_EQ(eventsOf(arrhythmia, "BRADY_EVENTS").size(), 1u);
    // Beats 28 to 37 at 150 bpm, ended by the slow beat 38: 9 x 0.4 + 2.4 = 6 s. The fast stretch
    // that beat 27 ends lasts 6 x 0.4 + 2.4 = 4.8 s and the last one 3.6 s, both under 5 s.
    EXPECT_EQ(eventsOf(arrhythmia, "TACHY_EVENTS").size(), 1u);
    EXPECT_GT(valueOf(bigeminy, "BIGEMINY_COUNT"), 0);
    EXPECT_GT(valueOf(trigeminy, "TRIGEMINY_COUNT"), 0);
    EXPECT_GT(valueOf(pause, "PAUSE_COUNT"), 0);
    EXPECT_EQ(valueOf(psvc, "RUN_COUNT"), 1);
    EXPECT_GT(valueOf(pvc, "RUN_COUNT"), 0);
    EXPECT_GT(valueOf(pvc, "PAIR_COUNT"), 0);
}

// A detector whose two channels report a beat at each scripted fiducial
// sample 200 samples later.
class ScriptedDetector final : public TOnlineQRSDetector {
public:
    void start(TSignal* signal, double startTime, double endTime) override
    {
        TOnlineQRSDetector::start(signal, startTime, endTime);
        // Set after the base start, so it replaces whatever delay that call leaves.
        setDelay(0);
    }

    std::vector<int> fiducials;

protected:
    int detectChannel(int, int from, int to, std::span<BeatData> out) override
    {
        int n = 0;
        for (int fiducial : fiducials) {
            // The window is half-open: the beat at 250 is due at sample 450, so [400, 450) leaves
            // it out and [450, 500) takes it, and adjacent windows report it once. The channel
            // number is ignored, so both channels agree.
            if (fiducial + 200 < from || fiducial + 200 >= to) continue;
            out[n].fiducial = fiducial;
            out[n].R = fiducial;
            out[n].qrsPolarity = 1;
            ++n;
        }
        return n;
    }
};

// An independent record of what the detector announced, against which the analyzer's log is held.
class BeatCounter final : public IOnlineQRSDetectorObserver {
public:
    void beatDetected(TOnlineQRSDetector*, const TBeat& beat) override { ids.push_back(beat.getId()); }
    std::vector<int> ids;
};

TEST_F(ErgoAnalyzerTest, OnLineEveryAnnouncedBeatReachesTheAnalysesUntilStop)
{
    constexpr int rateHz = 250;
    TBufferedSignal<short> live(4096, 81920, 2, rateHz);
    live.setBits(12);
    live.setRange(-5.34, 5.34);
    TBufferedBeatList liveBeats(&live, 1000);
    ScriptedDetector detector;
    for (int fiducial = 250; fiducial < 5000; fiducial += 200)
        detector.fiducials.push_back(fiducial);
    detector.setBeatList(&liveBeats);
    BeatCounter announced;
    detector.addObserver(&announced);
    detector.start(&live, 0, 0);
    // A 1 Hz sine on both leads, 0.2 s at a time.
    const auto appendUpTo = [&](int samples) {
        // Each round adds 50 frames of two interleaved leads, 100 shorts, and then runs the
        // detector by hand, so the beats are announced within this call.
        while (live.getSampleCount() < samples) {
            std::vector<short> frames;
            for (int n = live.getSampleCount(); n < live.getSampleCount() + 50; ++n) {
                const auto sample = static_cast<short>(400 * std::sin(2 * std::numbers::pi * n / rateHz));
                frames.insert(frames.end(), {sample, sample});
            }
            live.appendData(reinterpret_cast<const char*>(frames.data()), frames.size() * sizeof(short));
            detector.process();
        }
    };

    LoggingAnalysis a(log, "A");
    TErgoAnalyzer analyzer;
    analyzer.addAnalysis(&a);
    appendUpTo(1000);
    // Beats announced so far came before the analyzer was attached and must not show in its log.
    const std::size_t before = announced.ids.size();
    analyzer.start(&classes, &detector);
    appendUpTo(3000);
    // Taken before stop(), so the slice holds exactly the beats due to reach the analysis.
    const std::vector<int> whileAttached(announced.ids.begin() + static_cast<long>(before), announced.ids.end());
    analyzer.stop();
    appendUpTo(5000);
    // Rules out an empty match: 2000 samples with one beat per 200 give about ten.
    ASSERT_GE(whileAttached.size(), 5u);
    ASSERT_GT(announced.ids.size(), before + whileAttached.size());  // the detector went on

    Log expected{"reset A"};
    for (int id : whileAttached)
        expected.push_back("beat A " + std::to_string(id));
    expected.push_back("finish A");
    // Comparing the whole log also shows that nothing came after finish, though the detector
    // announced more.
    EXPECT_EQ(log, expected);

    // An announced beat is processed whatever its valid flag.
    TBeat discarded = beat('N', 1.0);
    discarded.setClassId(-1);
    discarded.setValid(false);
    discarded.setSource(99, &signal);
    // Called directly and after stop(), it still reaches the analysis. The id 99 comes from
    // setSource.
    analyzer.beatDetected(&detector, discarded);
    EXPECT_EQ(log.back(), "beat A 99");
    detector.stop();
}

}  // namespace

}  // namespace ergo_analyzer_test
