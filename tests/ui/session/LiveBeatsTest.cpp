// What each beat of a test shows in the live window: the heart rate on its
// figure, gauges and chart against the patient's predicted rates, the large
// averaged beat over the first stage's beat, and the trends, which are drawn
// again only while their page is shown.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "LiveTestFixture.h"
#include "displays/MinMaxTrendGraphic.h"
#include "displays/TrendGraphic.h"
#include "session/ErgoManager.h"
#include "signal/beats/Beat.h"
#include "signal/results/Trend.h"
#include "study/ErgoResultSet.h"
#include "support/TraceLines.h"
#include "ui/common/Gauge.h"
#include "ui/common/PaintBox.h"
#include "ui/session/HeartRateChart.h"

namespace live_beats_test {

using namespace live;

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kReferenceGreen = 0xFF008000;
constexpr QRgb kCaliperGrey = 0xFF808080;

// Rest 20 s, exercise 60 s.
TErgoProtocol twoStages()
{
    TErgoProtocol protocol;
    protocol.setName("Prueba");
    protocol.setType(TErgoProtocol::TREADMILL);
    addStage(protocol, TErgoProtocolStage::REST, 20, false, false, 0);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 60, false, false, 3);
    return protocol;
}

class LiveBeatsTest : public LiveTestFixture {
protected:
    // Starts the test and records to its first beat, with `last` hearing every beat from the start.
    void startRecording(TErgoStudy* study = nullptr)
    {
        openShown(twoStages(), study);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        window->getManager()->addObserver(&last);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
    }
    void showPage(const char* name) { child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>(name)); }

    LastBeat last;
};

int count(const QImage& picture, QRgb colour)
{
    int found = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            found += picture.pixel(x, y) == colour;
    return found;
}

// How many rows the black trace covers in the columns of the middle fifth, inside the cell's frame (the texts lie in
// the corners).
int blackRowsInTheMiddle(const QImage& picture)
{
    int rows = 0;
    for (int y = 5; y < picture.height() - 5; ++y) {
        bool black = false;
        for (int x = picture.width() * 2 / 5; x < picture.width() * 3 / 5 && !black; ++x)
            black = picture.pixel(x, y) == kBlack;
        rows += black;
    }
    return rows;
}

// Whether the trace lies on the cell's middle row across the middle fifth (crossed by the grey calipers): a flat
// beat on a centred zero line.
bool flatOnTheMiddleRow(const QImage& picture)
{
    const int middle = 5 + (picture.height() - 10) / 2;
    for (int x = picture.width() * 2 / 5; x < picture.width() * 3 / 5; ++x)
        if (picture.pixel(x, middle) != kBlack && picture.pixel(x, middle) != kCaliperGrey) return false;
    return true;
}

}  // namespace

// The recording beats at about 100 bpm.
TEST_F(LiveBeatsTest, TheRateFillsTheGaugesUpToThePredictedRatesAndPredictedRatesOfZeroLeaveThemEmpty)
{
    enum class Shown { Rate, Full, Empty };
    const struct {
        const char* max;
        const char* subMax;
        Shown shown;
    } cases[] = {{"172", "146", Shown::Rate}, {"90", "80", Shown::Full}, {"0", "0", Shown::Empty}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("predicted ") + c.max + "/" + c.subMax);
        TErgoStudy* study = newStudy();
        study->setInfo("patient/trainingZoneMax", c.max);
        study->setInfo("patient/trainingZoneSubMax", c.subMax);
        ASSERT_NO_FATAL_FAILURE(startRecording(study));
        playToTestTime(3);
        const int bpm = static_cast<int>(std::trunc(last.rate));
        ASSERT_GE(bpm, 95);
        ASSERT_LE(bpm, 105);
        EXPECT_EQ(labelText("lbBPM"), QString::number(bpm));
        EXPECT_EQ(child<HeartRateChart>("Chart1")->bars().front(), bpm);
        for (const char* name : {"gaugeMaxBPM", "gaugeSubMaxBPM"}) {
            SCOPED_TRACE(name);
            const Gauge* gauge = child<Gauge>(name);
            EXPECT_LT(gauge->minimum(), gauge->maximum()) << "Qt's busy animation";
            switch (c.shown) {
                case Shown::Rate:
                    EXPECT_EQ(gauge->value(), bpm);
                    break;
                case Shown::Full:
                    EXPECT_EQ(gauge->value(), gauge->maximum());
                    break;
                case Shown::Empty:
                    EXPECT_EQ(gauge->value(), gauge->minimum());
                    break;
            }
        }
        window = nullptr;
    }
}

// Beats told before the detection has measured a rate start nothing; the first with a rate starts the protocol,
// once, whatever beats follow it.
TEST_F(LiveBeatsTest, ABeatWithoutARateStartsNothingAndTheFirstWithARateStartsTheProtocolOnce)
{
    TraceLines trace;
    openShown(twoStages());
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(3000);
    TErgoManager& manager = *window->getManager();
    const auto beatAt = [&](double rate) {
        TBeat beat(0, manager.getSignal());
        beat.setBeatValue(TBeat::heartRateValue, rate);
        window->newBeat(beat);
    };
    beatAt(0);
    beatAt(0.9);  // truncated to 0
    EXPECT_FALSE(manager.isRecording());
    EXPECT_EQ(labelText("lbBPM"), "---");
    EXPECT_EQ(trace.count("fSession.protocolStart"), 0);
    beatAt(97.6);
    EXPECT_TRUE(manager.isRecording());
    EXPECT_EQ(labelText("lbBPM"), "97");
    beatAt(98);
    EXPECT_EQ(trace.count("fSession.protocolStart"), 1);
    EXPECT_STREQ(studies.back()->getRecordingDateTime(), "20261213102030");
}

// The large cell is drawn again at each beat from the averager; from the second stage on, the beat the first stage
// ended with stands behind it in green. An emptied averager shows it alone until the beats come back.
TEST_F(LiveBeatsTest, TheLargeAveragedBeatFollowsTheBeatsOverTheFirstStagesBeatFromTheSecondStageOn)
{
    ASSERT_NO_FATAL_FAILURE(startRecording());
    showPage("tsAverage");
    const PaintBox* cell = child<PaintBox>("pbAverageBeat");
    playToTestTime(4);
    ASSERT_FALSE(cell->picture().isNull());
    EXPECT_GT(blackRowsInTheMiddle(cell->picture()), 20) << "an R wave";
    EXPECT_EQ(count(cell->picture(), kReferenceGreen), 0);

    QTest::mouseClick(child<QPushButton>("btAverageReset"), Qt::LeftButton);
    EXPECT_EQ(blackRowsInTheMiddle(cell->picture()), 1) << "a flat line";
    EXPECT_TRUE(flatOnTheMiddleRow(cell->picture())) << "the zero line in the middle of the cell shown";
    EXPECT_EQ(count(cell->picture(), kReferenceGreen), 0) << "no reference in the first stage";
    // Each beat draws the cell anew.
    for (int beat = 0; beat < 3; ++beat) {
        const int beats = last.count;
        const qint64 before = cell->picture().cacheKey();
        while (last.count == beats)
            ASSERT_NO_FATAL_FAILURE(playTo(source->position() + kStep));
        EXPECT_NE(cell->picture().cacheKey(), before) << beat;
    }
    playToTestTime(8);
    EXPECT_GT(blackRowsInTheMiddle(cell->picture()), 20) << "the beats are averaged again";

    QTest::mouseClick(monitor(1), Qt::LeftButton);  // the keys are the window's again
    press(Qt::Key_N);
    ASSERT_EQ(labelText("lbStage"), "1º Esfuerzo");
    QTest::mouseClick(child<QPushButton>("btAverageReset"), Qt::LeftButton);
    const QImage referenceAlone = cell->picture();
    EXPECT_EQ(blackRowsInTheMiddle(referenceAlone), 1);
    const int green = count(referenceAlone, kReferenceGreen);
    EXPECT_GT(green, 100) << "the first stage's beat, R wave and all";
    playToTestTime(12);
    EXPECT_GT(blackRowsInTheMiddle(cell->picture()), 20);
    EXPECT_GT(count(cell->picture(), kReferenceGreen), 0) << "the reference stays behind the beat";
    EXPECT_LT(count(cell->picture(), kReferenceGreen), green) << "the beat is drawn over it";
}

// The monitors write each lead's last ST level in their averaged strip; the beats bring the levels only while the
// first monitor shows that strip.
TEST_F(LiveBeatsTest, TheBeatsBringTheSTLevelsToBothMonitorsOnlyWhileTheFirstShowsItsAveragedStrip)
{
    ASSERT_NO_FATAL_FAILURE(startRecording());
    constexpr double kUntouched = 9.5;
    for (int i : {1, 2})
        for (int lead = 0; lead < kLeads; ++lead)
            monitor(i)->setSTLevel(lead, kUntouched);
    ASSERT_FALSE(monitor(1)->visibleAverage());
    playToTestTime(3);
    for (int i : {1, 2})
        for (int lead = 0; lead < kLeads; ++lead)
            EXPECT_EQ(monitor(i)->getSTLevel(lead), kUntouched) << i << " " << lead;

    QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
    ASSERT_TRUE(monitor(1)->visibleAverage());
    playToTestTime(6);
    TErgoResultSet& results = *studies.back()->getResultSet();
    ASSERT_EQ(monitor(1)->signal()->getChannelCount(), kLeads);
    for (int lead = 0; lead < kLeads; ++lead) {
        const TTrend& st = results.stLevelTrend(lead);
        ASSERT_GT(st.getCount(), 0) << lead;
        for (int i : {1, 2})
            EXPECT_EQ(monitor(i)->getSTLevel(lead), st.getValue(st.getCount() - 1)) << i << " " << lead;
    }
}

// While another page is shown the beats leave the trends' limits and pictures as they were; once their page is
// shown, each beat draws them again up to the recording's end.
TEST_F(LiveBeatsTest, TheTrendsAreDrawnAgainAtEachBeatOnlyWhileTheirPageIsShown)
{
    ASSERT_NO_FATAL_FAILURE(startRecording());
    const TrendPanel* trends[] = {
        child<TTrendGraphic>("trendGraphicBPM"),     child<TTrendGraphic>("trendGraphicSTLevel"),
        child<TTrendGraphic>("trendGraphicSTSlope"), child<TMinMaxTrendGraphic>("trendGraphicBP"),
        child<TTrendGraphic>("trendGraphicMETS"),    child<TTrendGraphic>("trendGraphicDP")};
    showPage("tabSheetTables");
    playToTestTime(3);
    std::vector<TDateTime> ends;
    std::vector<QImage> pictures;
    for (const TrendPanel* trend : trends) {
        ends.push_back(trend->toTime());
        pictures.push_back(trend->picture());
    }
    const int beats = last.count;
    playToTestTime(8);
    ASSERT_GE(last.count, beats + 5);
    for (std::size_t i = 0; i < std::size(trends); ++i) {
        SCOPED_TRACE(trends[i]->objectName().toStdString());
        EXPECT_EQ(trends[i]->toTime(), ends[i]);
        EXPECT_EQ(trends[i]->picture(), pictures[i]);
    }

    showPage("tabSheetTrends");
    playToTestTime(11);
    const double duration = studies.back()->getSignal()->getDuration();
    for (const TrendPanel* trend : trends) {
        SCOPED_TRACE(trend->objectName().toStdString());
        EXPECT_GT(trend->toTime(), 0);
        EXPECT_NEAR(trend->toTime() * 86400, duration, 1) << "drawn to the last beat's recording time";
    }
}

}  // namespace live_beats_test
