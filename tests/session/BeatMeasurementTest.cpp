#include "session/BeatMeasurement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "session/StSmoother.h"
#include "signal/beats/AutomaticSt.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatDelineator.h"
#include "signal/core/BufferedSignal.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"

namespace beat_measurement_test {

namespace {

using ::testing::Return;

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kSeconds = 16;
// The study's signal: 0.001 units per count, so 0.01 mm per count.
constexpr double kMillimetresPerCount = 0.01;

// A study whose 13-lead signal gives the gain, and the averaged beats of a
// recording with an R wave at every whole second from 2 s, sample(lead, n)
// counts at sample n.
class MeasuredRecording {
public:
    explicit MeasuredRecording(const std::function<double(int lead, int n)>& sample)
    {
        studySignal_.setRange(-32.768, 32.768);
        study.setSignal(&studySignal_);
        std::vector<std::vector<double>> values(kLeads, std::vector<double>(kSeconds * kRateHz));
        std::vector<const double*> channels;
        for (int lead = 0; lead < kLeads; ++lead) {
            for (int n = 0; n < kSeconds * kRateHz; ++n)
                values[lead][n] = sample(lead, n);
            channels.push_back(values[lead].data());
        }
        filtered_.appendChannelData(channels.data(), kSeconds * kRateHz);
    }

    // The beat of R wave second `second` from 2 on, as the averager gets it,
    // and its recorded copy at a time from the recording start.
    TBeat beat(int second, double heartRate = 60) const
    {
        TBeat beat(0, const_cast<TBufferedSignal<double>*>(&filtered_));
        beat.setTime(second);
        beat.setBeatValue(TBeat::rrValue, 1.0);
        beat.setBeatValue(TBeat::meanRRValue, 1.0);
        beat.setBeatValue(TBeat::heartRateValue, heartRate);
        beat.setLeadValue(0, TBeat::rWaveColumn, second);
        beat.setLeadValue(0, TBeat::qrsPolarityColumn, 1);
        return beat;
    }

    // Averages the beat, then measures it.
    void measure(BeatMeasurement& measurement, int second, double heartRate = 60, double mets = 1)
    {
        const TBeat added = beat(second, heartRate);
        averager.addBeat(added);
        measurement.measure(added, mets);
    }

    TErgoResultSet& results() { return *study.getResultSet(); }

    TErgoStudy study;
    TBufferedSignal<double> filtered_{1000, kSeconds* kRateHz, kLeads, kRateHz};
    TBeatAverager averager{&filtered_, nullptr, 20.0};

private:
    TBufferedSignal<short> studySignal_{4096, 4096, kLeads, kRateHz};
};

// Lead i rises by i + 1 counts per sample from 500 samples before each R
// wave to 500 after: the calipers read 170 (i + 1) counts of level and
// 80 (i + 1) counts over 80 ms of slope, whatever sample the windows start on.
double sawtooth(int lead, int n)
{
    return (lead + 1) * (((n + 500) % 1000) - 500);
}

// A P wave, an R wave and an ST segment depressed by 4 (i + 1) counts on
// every lead but the last, which stays flat: no QRS is found there.
double beatShape(int lead, int n)
{
    if (lead == kLeads - 1) return 0;
    // Milliseconds from the nearest R wave.
    const int ms = (n + 500) % 1000 - 500;
    const auto wave = [ms](int centre, double width) { return std::exp(-0.5 * std::pow((ms - centre) / width, 2)); };
    return 100 * wave(-150, 25) + 1000 * wave(0, 10) - 4 * (lead + 1) * (ms > 30 && ms < 250 ? 1 : 0);
}

double mean(const TTrend& trend, int from)
{
    double sum = 0;
    for (int i = from; i < trend.getCount(); ++i)
        sum += trend.getValue(i);
    return sum / (trend.getCount() - from);
}

TEST(BeatMeasurementTest, ChoosesManualStOnlyForTheSettingManualInAnyCase)
{
    struct Case {
        const char* setting;
        bool automatic;
    };
    for (const Case& c : {Case{"manual", false}, Case{"Manual", false}, Case{"MANUAL", false}, Case{"auto", true},
                          Case{"", true}, Case{"manuales", true}}) {
        ::testing::NiceMock<MockErgoDatabase> database;
        ON_CALL(database, readConfig(::testing::StrEq("process/STCalc"))).WillByDefault(Return(c.setting));
        EXPECT_EQ(BeatMeasurement::automaticStChosen(database), c.automatic) << '"' << c.setting << '"';
    }
}

TEST(BeatMeasurementTest, SmoothsTheHeartRateAndTrendsEveryBeat)
{
    MeasuredRecording recording(sawtooth);
    BeatMeasurement measurement(recording.study, recording.averager, false);
    recording.measure(measurement, 2, 72, 1.0);
    EXPECT_EQ(measurement.getHeartRate(), 72);
    recording.measure(measurement, 3, 82, 4.5);
    EXPECT_DOUBLE_EQ(measurement.getHeartRate(), 74);
    // A beat without a rate adds no heart-rate point but is measured.
    recording.measure(measurement, 4, 0, 4.5);
    EXPECT_DOUBLE_EQ(measurement.getHeartRate(), 74);

    const TTrend& bpm = recording.results().bpmTrend();
    ASSERT_EQ(bpm.getCount(), 2);
    EXPECT_EQ(bpm.getTime(0), 2);
    EXPECT_EQ(bpm.getValue(0), 72);
    EXPECT_EQ(bpm.getTime(1), 3);
    EXPECT_EQ(bpm.getValue(1), 82);
    const TTrend& mets = recording.results().metsTrend();
    ASSERT_EQ(mets.getCount(), 3);
    EXPECT_EQ(mets.getValue(0), 1.0);
    EXPECT_EQ(mets.getTime(2), 4);
    EXPECT_EQ(mets.getValue(2), 4.5);
    for (int lead = 0; lead < kLeads; ++lead)
        EXPECT_EQ(recording.results().stLevelTrend(lead).getCount(), 3) << lead;
    EXPECT_EQ(recording.results().stLevelTrend(kLeads).getCount(), 0);

    measurement.restart();
    EXPECT_EQ(measurement.getHeartRate(), 0);
    recording.measure(measurement, 5, 90);
    EXPECT_EQ(measurement.getHeartRate(), 90);
}

TEST(BeatMeasurementTest, ManualStReadsTheCalipersInMillimetres)
{
    MeasuredRecording recording(sawtooth);
    BeatMeasurement measurement(recording.study, recording.averager, false);
    EXPECT_FALSE(measurement.isAutomaticST());
    EXPECT_EQ(measurement.calipers().getSTDelay(), 80);
    for (int second = 2; second <= 6; ++second)
        recording.measure(measurement, second);
    for (int lead = 0; lead < kLeads; ++lead) {
        SCOPED_TRACE(lead);
        const TTrend& level = recording.results().stLevelTrend(lead);
        const TTrend& slope = recording.results().stSlopeTrend(lead);
        ASSERT_EQ(level.getCount(), 5);
        ASSERT_EQ(slope.getCount(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(level.getTime(i), 2 + i);
            EXPECT_NEAR(level.getValue(i), 170 * (lead + 1) * kMillimetresPerCount, 1e-9);
            EXPECT_NEAR(slope.getValue(i), 1000 * (lead + 1) * kMillimetresPerCount, 1e-9);
        }
        EXPECT_NEAR(measurement.stageMeans().level(lead), 170 * (lead + 1) * kMillimetresPerCount, 1e-9);
    }
}

TEST(BeatMeasurementTest, StageMeansCountTheValuesOfEachLeadAlone)
{
    MeasuredRecording recording(sawtooth);
    BeatMeasurement measurement(recording.study, recording.averager, false);
    StCalipers& calipers = measurement.calipers();
    // The first three beats give no level (ISO off the segment), only slopes;
    // then the ST caliper moves, so every level differs.
    calipers.setIsoOffset(-400);
    for (int second = 2; second <= 4; ++second)
        recording.measure(measurement, second);
    calipers.setIsoOffset(-50);
    for (int second = 5; second <= 9; ++second) {
        calipers.setSTOffset(100 + 7 * second);
        recording.measure(measurement, second);
    }
    for (int lead = 0; lead < kLeads; ++lead) {
        SCOPED_TRACE(lead);
        const TTrend& level = recording.results().stLevelTrend(lead);
        const TTrend& slope = recording.results().stSlopeTrend(lead);
        ASSERT_EQ(level.getCount(), 5);
        EXPECT_EQ(level.getTime(0), 5);
        ASSERT_EQ(slope.getCount(), 8);
        EXPECT_NEAR(measurement.stageMeans().level(lead), mean(level, 0), 1e-9);
        EXPECT_NEAR(measurement.stageMeans().slope(lead), mean(slope, 0), 1e-9);
    }

    // A new stage starts its means afresh.
    measurement.stageMeans().reset();
    recording.measure(measurement, 10);
    EXPECT_NEAR(measurement.stageMeans().level(3), mean(recording.results().stLevelTrend(3), 5), 1e-9);
}

TEST(BeatMeasurementTest, AutomaticStIsTheSmoothedMeasurementOfTheAveragedBeat)
{
    MeasuredRecording recording(beatShape);
    BeatMeasurement measurement(recording.study, recording.averager, true);
    EXPECT_TRUE(measurement.isAutomaticST());
    TBeatDelineator delineator;
    std::vector<StSmoother> levels(kLeads, StSmoother(3));
    std::vector<StSmoother> slopes(kLeads, StSmoother(3));
    for (int second = 2; second <= 8; ++second) {
        recording.measure(measurement, second);
        for (int lead = 0; lead < kLeads - 1; ++lead) {
            SCOPED_TRACE(testing::Message() << "beat " << second << " lead " << lead);
            const AutomaticSt::Measurement m =
                AutomaticSt::measure(recording.averager, delineator, lead, 1.0, kMillimetresPerCount);
            ASSERT_TRUE(m.measured);
            const TTrend& level = recording.results().stLevelTrend(lead);
            const TTrend& slope = recording.results().stSlopeTrend(lead);
            ASSERT_EQ(level.getCount(), second - 1);
            EXPECT_EQ(level.getTime(second - 2), second);
            EXPECT_NEAR(level.getValue(second - 2), levels[lead].add(m.level), 1e-12);
            EXPECT_NEAR(slope.getValue(second - 2), slopes[lead].add(m.slope), 1e-12);
        }
    }
    // The depressed segment reads as a negative level.
    EXPECT_LT(recording.results().stLevelTrend(5).getValue(6), -0.1);
    // The flat lead has no QRS: no points, its means untouched.
    EXPECT_EQ(recording.results().stLevelTrend(kLeads - 1).getCount(), 0);
    EXPECT_EQ(recording.results().stSlopeTrend(kLeads - 1).getCount(), 0);
    EXPECT_EQ(measurement.stageMeans().level(kLeads - 1), 0);
    EXPECT_NEAR(measurement.stageMeans().level(2), mean(recording.results().stLevelTrend(2), 0), 1e-12);
}

}  // namespace

}  // namespace beat_measurement_test
