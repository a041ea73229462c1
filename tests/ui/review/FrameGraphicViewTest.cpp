// The graphics pane over the fixture study: which graphics it makes for the
// leads, where they stand in their scroll areas, their ranges and time axis,
// the sources they read (the pressure pair among them) and what a click and a
// double click on a graphic do.

#include "ui/review/FrameGraphicView.h"

#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStringList>
#include <QToolButton>
#include <vector>

#include "signal/core/BufferedSignal.h"
#include "signal/core/Signal.h"
#include "signal/results/Trend.h"
#include "study/ErgoResultSet.h"
#include "support/RecordingPaintDevice.h"
#include "ui/review/ReviewPaneFixture.h"

namespace frame_graphic_view_test {

namespace {

class FrameGraphicViewTest : public ReviewPaneFixture {
protected:
    // The pane has no parent widget, so the returned pointer is its single owner. It sees the
    // settings as they stand at this call: a test that changes a flag has to make another pane.
    std::unique_ptr<TFrameGraphicView> makePane()
    {
        auto pane = std::make_unique<TFrameGraphicView>(nullptr, study);
        pane->resize(1000, 600);
        pane->show();
        return pane;
    }

    // A lead without a graphic keeps a null entry in the vector, so the vector's size does not say
    // how many graphics exist. The pointers count by their truth value: 13 entries with one null
    // give 12.
    static int countOf(const std::vector<TTrendGraphic*>& graphics)
    {
        return static_cast<int>(std::count_if(graphics.begin(), graphics.end(), [](auto* g) { return g; }));
    }

    TErgoResultSet& results() { return *study->getResultSet(); }
};

TEST_F(FrameGraphicViewTest, EveryLeadOfTheSignalHasItsGraphicsInTwoColumnsAndCm5OnlyWhenShown)
{
    auto pane = makePane();
    EXPECT_EQ(countOf(pane->stLevelGraphics), 12);
    EXPECT_EQ(countOf(pane->stSlopeGraphics), 12);
    EXPECT_EQ(pane->stLevelGraphics.size(), 13u);
    // The place of CM5 stays, as null, so an index means the same lead whether CM5 is shown or
    // not.
    EXPECT_EQ(pane->stLevelGraphics[12], nullptr);
    database->writeConfigFlag("show/CM5", true);
    pane = makePane();
    EXPECT_EQ(countOf(pane->stLevelGraphics), 13);
    EXPECT_EQ(countOf(pane->stSlopeGraphics), 13);
    pane->btSTLevel->click();
    pane->scrollBoxSTLevelTrends->resize(801, 400);
    // Graphics fill rows of two. Index 12 is row 12 / 2 = 6, left column, so y is 1200; index 11
    // is row 5, right column, so y is 1000. Of the 801 pixels the left column takes 400 and the
    // right one 381, ending 20 pixels before the box's edge.
    EXPECT_EQ(pane->stLevelGraphics[12]->geometry(), QRect(0, 6 * 200, 400, 200));
    EXPECT_EQ(pane->stLevelGraphics[11]->geometry(), QRect(400, 5 * 200, 381, 200));
    EXPECT_EQ(pane->stLevelGraphics[12]->title(), "Tendencia desnivel ST (mm) - CM5");
    EXPECT_EQ(pane->stSlopeGraphics[0]->minValue(), -100);
    EXPECT_EQ(pane->stSlopeGraphics[0]->maxValue(), 100);
}

TEST_F(FrameGraphicViewTest, TheGeneralPageSplitsItsWidthAndEveryGraphicSpansTheRecording)
{
    auto pane = makePane();
    pane->scrollBoxGeneralTrends->resize(801, 400);
    EXPECT_EQ(pane->bpmGraphic->geometry(), QRect(0, 0, 400, 200));
    EXPECT_EQ(pane->bpGraphic->geometry(), QRect(400, 0, 381, 200));
    EXPECT_EQ(pane->metsGraphic->geometry(), QRect(0, 200, 400, 200));
    EXPECT_EQ(pane->dpGraphic->geometry(), QRect(400, 200, 381, 200));
    // The graphics count time in days, while the signal's duration is in seconds. The step below,
    // 5 / 1440 of a day, is five minutes.
    const double days = study->getSignal()->getDuration() / 86400;
    // The graphics have different classes, and a braced list needs one type, hence the casts to
    // their common base.
    for (TrendPanel* graphic : {static_cast<TrendPanel*>(pane->bpmGraphic), static_cast<TrendPanel*>(pane->bpGraphic),
                                static_cast<TrendPanel*>(pane->stLevelGraphics[3])}) {
        EXPECT_EQ(graphic->fromTime(), 0);
        EXPECT_DOUBLE_EQ(graphic->toTime(), days);
        EXPECT_DOUBLE_EQ(graphic->timeStep(), 5.0 / 1440);
    }
    EXPECT_EQ(pane->bpmGraphic->maxValue(), 200);
    EXPECT_EQ(pane->bpGraphic->maxValue(), 300);
    EXPECT_EQ(pane->metsGraphic->style(), TTrendGraphic::gsBar);
    EXPECT_EQ(pane->dpGraphic->numberFormat(), "0");
    EXPECT_EQ(pane->dpGraphic->maxValue(), 30000);
}

// The clock times written under a graphic's plot, left to right.
QStringList timeLabels(TrendPanel& graphic)
{
    // The graphic is drawn on a device that records texts, at the size of its own picture, so the
    // labels can be compared as strings and not as pixels. Titles and values are dropped by the
    // pattern, which takes two digits three times with colons.
    RecordingPaintDevice device(graphic.picture().size());
    QPainter painter(&device);
    graphic.draw(painter);
    painter.end();
    QStringList labels;
    for (const RecordedText& text : device.texts())
        if (QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(text.text).hasMatch()) labels << text.text;
    return labels;
}

TEST_F(FrameGraphicViewTest, ATwelveMinuteStudysTimeAxisRunsFromItsStartWithAMarkEveryFiveMinutes)
{
    // Twelve minutes of a flat 13-lead recording at 100 Hz, a heart rate every 10 s.
    TBufferedSignal<short> signal(1000, 1000, 13, 100);
    // One buffer of 12 * 60 * 100 = 72000 zero samples serves all 13 leads, each pointer being the
    // same. The count passed on is samples per lead, not the total.
    const std::vector<short> flat(12 * 60 * 100, 0);
    const std::vector<const short*> leads(13, flat.data());
    signal.appendChannelData(leads.data(), static_cast<int>(flat.size()));
    TErgoStudy twelveMinutes;
    // The study gets the address of a local signal. The signal is declared first and so outlives
    // both the study and the pane.
    twelveMinutes.setSignal(&signal);
    for (int second = 0; second <= 720; second += 10)
        twelveMinutes.getResultSet()->bpmTrend().add(second, 80 + second / 10);

    TFrameGraphicView pane(nullptr, &twelveMinutes);
    pane.resize(1000, 600);
    pane.show();
    for (TrendPanel* graphic : {static_cast<TrendPanel*>(pane.bpmGraphic), static_cast<TrendPanel*>(pane.bpGraphic),
                                static_cast<TrendPanel*>(pane.dpGraphic)}) {
        SCOPED_TRACE(graphic->title());
        EXPECT_EQ(graphic->fromTime(), 0);
        // Twelve minutes end between the marks at 10 and 15 minutes, so three labels are expected
        // and the last one is not the end time.
        EXPECT_DOUBLE_EQ(graphic->toTime(), 12.0 / 1440);
        EXPECT_EQ(timeLabels(*graphic), (QStringList{"00:00:00", "00:05:00", "00:10:00"}));
    }
}

TEST_F(FrameGraphicViewTest, ThePressurePairReadsTheSystolicAsMinAndStopsAtTheShorterTrend)
{
    results().sysBpTrend().clear();
    results().diaBpTrend().clear();
    results().sysBpTrend().add(30, 140);
    results().diaBpTrend().add(30, 80);
    // Two systolic readings now face one diastolic, so the pair must stop at one: an index of 1
    // would have no diastolic to read.
    results().sysBpTrend().add(60, 150);
    auto pane = makePane();
    TMinMaxTrendGraphic::IMinMaxTrendValues* pair = pane->bpGraphic->values();
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->count(), 1);
    // Here min is greater than max, 140 against 80. Code that reads the pair must not take min for
    // the lower value.
    EXPECT_EQ(pair->min(0), 140);
    EXPECT_EQ(pair->max(0), 80);
    EXPECT_DOUBLE_EQ(pair->time(0), 30.0 / 86400);
    // A new reading reaches the pair at the next updateView.
    results().diaBpTrend().add(60, 85);
    pane->updateView();
    // The values are asked for again after updateView, so the check does not depend on the earlier
    // pointer outliving the update.
    EXPECT_EQ(pane->bpGraphic->values()->count(), 2);
    EXPECT_EQ(pane->bpGraphic->values()->max(1), 85);
}

TEST_F(FrameGraphicViewTest, AClickPicksItsTimeOnceAndADoubleClickTogglesTheInteraction)
{
    auto pane = makePane();
    QSignalSpy picked(pane.get(), &TFrameStudyView::selectTime);
    // The test reads the reading at index 2, so at least three must exist.
    ASSERT_GT(pane->bpmGraphic->values()->count(), 2);
    const double time = pane->bpmGraphic->values()->time(2);
    // Selecting on the graphic stands for the click. The pane must take the time over and announce
    // it a single time, with no second signal from passing the time back to its graphics.
    pane->bpmGraphic->setSelectedTime(time);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_DOUBLE_EQ(pane->selectedTime(), time);

    EXPECT_EQ(pane->dpGraphic->interaction(), TrendPanel::giPan);
    // The signal is emitted directly, so this covers the pane's answer to a double click and not
    // the mouse handling of the graphic.
    emit pane->dpGraphic->dblClick(pane->dpGraphic);
    EXPECT_EQ(pane->dpGraphic->interaction(), TrendPanel::giZoom);
    emit pane->dpGraphic->dblClick(pane->dpGraphic);
    EXPECT_EQ(pane->dpGraphic->interaction(), TrendPanel::giPan);
}

}  // namespace

}  // namespace frame_graphic_view_test
