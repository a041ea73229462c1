// The adapters through which the live window feeds its displays, over a real
// study and a monitoring manager fed by the real driver thread.

#include <gtest/gtest.h>

#include "LiveFixture.h"
#include "session/ErgoManager.h"
#include "signal/core/Signal.h"
#include "study/ErgoResultSet.h"
#include "ui/session/ClippingAdapterMonitor.h"
#include "ui/session/ClippingAdapterStudy.h"
#include "ui/session/MinMaxTrendGraphicValues.h"
#include "ui/session/PacemakerAdapterMonitor.h"
#include "ui/session/PacemakerAdapterStudy.h"
#include "ui/session/TrendGraphicValues.h"

namespace adapters_test {

using namespace live;

namespace {

// Checks the values that the displays read through the adapters: trend times and pressures,
// pacemaker pulses and clipped runs. The study adapters are given data written by hand. The
// monitor adapters read from a manager that monitor() builds over a scripted source and plays up
// to a chosen sample, so the signal stands still while a test looks at it. playUntil() can then
// take the same recording further.
class AdaptersTest : public LiveFixture {
protected:
    // A monitoring manager over the recording, played up to the sample before heldAt.
    TErgoManager& monitor(const ScriptedSource::Recording& recording, int heldAt, std::vector<int> pulses = {})
    {
        source = std::make_unique<ScriptedSource>(recording, kStep);
        // The pulses are scripted before the manager starts, so they are in place when playing
        // reaches their samples.
        for (int sample : pulses)
            source->addPacemakerPulse(sample);
        // The manager gets a bare pointer to the source, which therefore has to outlive it.
        manager = std::make_unique<TErgoManager>(source.get(), newStudy(), protocolOf(TErgoProtocol::TREADMILL),
                                                 *database, nullptr, ErgoDriverTiming{std::chrono::milliseconds(1)});
        manager->start(false);
        playUntil(heldAt);
        return *manager;
    }

    // The sample counts from the start of the recording, not from the last stop: 3000 and then
    // 5000 plays 2000 more. A failed ASSERT leaves only this helper, not the test that called it.
    void playUntil(int sample)
    {
        source->holdAt(sample);
        ASSERT_TRUE(source->runUntilWaiting());
        ASSERT_EQ(manager->getSignal()->getSampleCount(), sample);
    }

    ~AdaptersTest() override
    {
        // This is the manager's own reset(), not the pointer's. The manager then goes while the
        // source and the fixture's database still exist. Tests that never call monitor() have
        // none.
        if (manager) manager->reset();
        manager = nullptr;
    }

    std::unique_ptr<ScriptedSource> source;
    std::unique_ptr<TErgoManager> manager;
};

}  // namespace

TEST_F(AdaptersTest, TrendTimesAreDaysFromTheOrigin)
{
    TTrend trend(0, "BPM_TREND");
    trend.add(90, 120);
    trend.add(150, 131);
    TTrendGraphicValues values(&trend, 0);
    ASSERT_EQ(values.count(), 2);
    EXPECT_DOUBLE_EQ(values.time(0), 90.0 / 86400);
    EXPECT_DOUBLE_EQ(values.value(1), 131);
    // The origin is in days and the trend's times in seconds: with origin 2, the sample at 150 s
    // is at 2 + 150/86400.
    TTrendGraphicValues shifted(&trend, 2.0);
    EXPECT_DOUBLE_EQ(shifted.time(1), 2.0 + 150.0 / 86400);
}

TEST_F(AdaptersTest, TheBloodPressureAdapterGivesSystolicAsMinAndCountsTheShorterTrend)
{
    // The number of readings in each trend, and the number of pairs expected from them.
    struct Case {
        int systolic, diastolic, count;
    };
    // A reading without a partner is not counted: three systolic and two diastolic give two pairs,
    // and no systolic gives none.
    for (const Case c : {Case{3, 3, 3}, Case{3, 2, 2}, Case{1, 3, 1}, Case{0, 2, 0}}) {
        TTrend sys(0, "SYS_BP_TREND");
        TTrend dia(0, "DIA_BP_TREND");
        for (int i = 0; i < c.systolic; ++i)
            sys.add(60.0 * (i + 1), 120 + i);
        for (int i = 0; i < c.diastolic; ++i)
            dia.add(60.0 * (i + 1), 80 + i);
        TMinMaxTrendGraphicValues values(&sys, &dia, 0);
        ASSERT_EQ(values.count(), c.count) << c.systolic << "/" << c.diastolic;
        for (int i = 0; i < values.count(); ++i) {
            EXPECT_DOUBLE_EQ(values.time(i), 60.0 * (i + 1) / 86400);
            // min() is the systolic value although it is the larger: the first pair gives min 120
            // and max 80.
            EXPECT_EQ(values.min(i), 120 + i);
            EXPECT_EQ(values.max(i), 80 + i);
        }
    }
}

TEST_F(AdaptersTest, TheStudysPulsesAreItsValueArrayInSeconds)
{
    TValueArray pulses(0, "PACEMAKER_PULSES");
    pulses.setValue(0, 1.25);
    pulses.setValue(1, 7.5);
    TPacemakerAdapterStudy adapter(&pulses);
    EXPECT_FALSE(adapter.isVisible());
    adapter.setVisible(true);
    EXPECT_TRUE(adapter.isVisible());
    ASSERT_EQ(adapter.count(), 2);
    // The stored value comes back unchanged in seconds, unlike the trend adapters' times, which
    // are days.
    EXPECT_DOUBLE_EQ(adapter.time(1), 7.5);
}

TEST_F(AdaptersTest, MonitorPulseTimesCountFromTheSampleTheDisplayPathStartedAt)
{
    // Playing to 2000 takes in both pulses. At 1000 samples a second, 500 and 1800 are 0.5 s and
    // 1.8 s.
    TErgoManager& m = monitor(flatRecording(3), 2000, {500, 1800});
    TPacemakerAdapterMonitor adapter(&m);
    ASSERT_EQ(adapter.count(), 2);
    EXPECT_DOUBLE_EQ(adapter.time(0), 0.5);
    EXPECT_DOUBLE_EQ(adapter.time(1), 1.8);
    adapter.setSampleOffset(1200);
    // With the origin at sample 1200 the first pulse is at (500 - 1200) / 1000 = -0.7 s: an
    // earlier pulse gets a negative time and is not clamped to 0. The second is at (1800 - 1200) /
    // 1000 = 0.6 s.
    EXPECT_DOUBLE_EQ(adapter.time(0), -0.7);
    EXPECT_DOUBLE_EQ(adapter.time(1), 0.6);
}

TEST_F(AdaptersTest, StudyClippingRunsLieBeyondTheLimitOnTheirChannel)
{
    TErgoStudy* study = newStudy();
    TSignal* signal = study->getSignal();
    std::vector<std::vector<short>> leads(kLeads, std::vector<short>(1000, 0));
    for (int s = 300; s < 320; ++s)
        leads[4][s] = kClip + 1;
    // Clipping counts on the negative side as well.
    for (int s = 600; s < 610; ++s)
        leads[4][s] = -(kClip + 1);
    for (int s = 700; s < 710; ++s)
        leads[4][s] = kClip;  // at the limit: not clipped
    // One pointer per lead into the vectors above, which must stay unchanged until the samples
    // have been appended.
    std::vector<const short*> data;
    for (const auto& lead : leads)
        data.push_back(lead.data());
    signal->appendChannelData(data.data(), 1000);

    TClippingAdapterStudy adapter(signal, kClip);
    int start = 0, end = 0;
    ASSERT_TRUE(adapter.find(4, 0, 1000, start, end));
    EXPECT_EQ(start, 300);
    // The end is one past the last clipped sample (300 to 319), so it can be passed as the start
    // of the next search, as below.
    EXPECT_EQ(end, 320);
    ASSERT_TRUE(adapter.find(4, 320, 1000, start, end));
    EXPECT_EQ(start, 600);
    EXPECT_EQ(end, 610);
    // From 610 on, only the run exactly at the limit is left, and it does not count.
    EXPECT_FALSE(adapter.find(4, 610, 1000, start, end));
    EXPECT_FALSE(adapter.find(3, 0, 1000, start, end));
}

TEST_F(AdaptersTest, MonitorClippingIsSoughtInTheDisplayInputAlsoAfterThePathWasRebuilt)
{
    ScriptedSource::Recording recording = flatRecording(6);
    putRun(recording, 2, 1000, 1199, 3000);
    putRun(recording, 5, 4000, 4199, -3000);
    // Stops between the two runs: the one on lead 2 has been played, the one on lead 5 at 4000 has
    // not.
    TErgoManager& m = monitor(recording, 3000);
    TClippingAdapterMonitor adapter(&m, kClip);
    // Positions are searched and returned in samples of the display input, which has half the
    // recording's rate, so its own count bounds the search.
    const int displayed = m.getDisplayInputSignal()->getSampleCount();
    int start = 0, end = 0;
    ASSERT_TRUE(adapter.find(2, 0, displayed, start, end));
    // The run at 1000..1199 of the 1000-Hz recording, at 500 Hz.
    EXPECT_NEAR(start, 500, 10);
    // The tolerance of 10 samples is 20 ms at 500 Hz.
    EXPECT_NEAR(end, 600, 10);
    EXPECT_FALSE(adapter.find(5, 0, displayed, start, end));

    // The rebuilt path starts now: the old run is not in it, the next one is.
    m.setDisplayFilter(true, false, true);
    // Takes the recording past the second run, which ends at 4199.
    playUntil(5000);
    // Counted anew, because the rebuilt signal starts from its own sample 0.
    const int rebuilt = m.getDisplayInputSignal()->getSampleCount();
    EXPECT_FALSE(adapter.find(2, 0, rebuilt, start, end));
    ASSERT_TRUE(adapter.find(5, 0, rebuilt, start, end));
    EXPECT_NEAR(start, 500, 10);  // (4000 - 3000) / 2
}

}  // namespace adapters_test
