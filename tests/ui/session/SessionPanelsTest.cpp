// The live window's panels and switches, driven through its controls as the
// operator drives them, and what it shows while the ECG streams.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>

#include "SessionWindowFixture.h"
#include "displays/TrendGraphic.h"
#include "session/ErgoManager.h"
#include "study/ErgoResultSet.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/session/HeartRateChart.h"
#include "ui/session/SessionIcons.h"

namespace session_panels_test {

using namespace live;

namespace {

using SessionPanelsTest = SessionWindowFixture;

// QIcon has no comparison of its own, so icons are drawn at one fixed size and compared as pixels.
// Both sides of a comparison must go through here.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(24, 24).toImage();
}

}  // namespace

TEST_F(SessionPanelsTest, ZoomStaysWithinTwoToThirtySeconds)
{
    struct Case {
        const char* button;
        double before, after;
    };
    // Each row sets its own starting time, so their order is free. Zooming in takes 8 s to 6 s,
    // but 2.5 s stops at the lower limit of 2 s; zooming out takes 4 s to 6 s.
    const Case cases[] = {{"btZoomIn", 2.5, 2.0},  {"btZoomIn", 2.0, 2.0}, {"btZoomIn", 8.0, 6.0},
                          {"btZoomOut", 25, 37.5}, {"btZoomOut", 30, 30},  {"btZoomOut", 4, 6}};
    open();
    for (const Case& c : cases) {
        // Both monitors start from the same time, so a click that reached only one of them would
        // fail the second check.
        monitor(1)->setViewTime(c.before);
        monitor(2)->setViewTime(c.before);
        click(c.button);
        EXPECT_DOUBLE_EQ(monitor(1)->getViewTime(), c.after) << c.button << " " << c.before;
        EXPECT_DOUBLE_EQ(monitor(2)->getViewTime(), c.after) << c.button << " " << c.before;
    }
}

TEST_F(SessionPanelsTest, TheScalesTakeANumberWithEitherSeparatorAndIgnoreOtherText)
{
    open();
    auto* speed = child<QComboBox>("cbTimeScale");
    auto* gain = child<QComboBox>("cbScale");
    struct Case {
        QComboBox* combo;
        const char* text;
        double widthUnit, heightUnit;
    };
    // The rows run in order on one window, and a refused text keeps the value before it: "abc"
    // leaves the 0.5 set by "50". The units are 25 divided by the speed and 10 divided by the
    // gain, so 12.5 gives 2 and a gain of 2.5 gives 4.
    const Case cases[] = {
        {speed, "12.5", 2, 1}, {speed, "50", 0.5, 1}, {speed, "abc", 0.5, 1}, {speed, "12,5", 2, 1},
        {speed, "0", 2, 1},    {gain, "5", 2, 2},     {gain, "20", 2, 0.5},   {gain, "abc", 2, 0.5},
        {gain, "-10", 2, 0.5}, {gain, "2,5", 2, 4},
    };
    for (const Case& c : cases) {
        // The text is set without Enter, so the scale has to follow the text as it changes.
        c.combo->setEditText(c.text);
        for (TSignalMonitorDisplay* m : {monitor(1), monitor(2)}) {
            EXPECT_DOUBLE_EQ(m->widthUnit(), c.widthUnit) << c.text;
            EXPECT_DOUBLE_EQ(m->heightUnit(), c.heightUnit) << c.text;
        }
    }
    // A view time of 5 s at 12.5 mm/s spans 10 s.
    speed->setEditText("12.5");
    monitor(1)->setViewTime(5);
    EXPECT_DOUBLE_EQ(monitor(1)->getViewTime(), 10);
}

// Enter takes a typed scale into the box's list: a text that is no scale is refused with the reason, and
// the box shows again the scale the monitors draw at, whether the operator presses Enter or leaves the box.
TEST_F(SessionPanelsTest, AScaleThatIsNoNumberAboveZeroIsRefusedWithItsReasonAndNeverListed)
{
    // What is typed into which box, the reason shown if it is refused, and the text and drawing
    // units that must be in force afterwards.
    struct Case {
        const char* box;
        const char* typed;
        const char* reason;  // "" when it is taken
        const char* shown;   // the box's text afterwards
        double widthUnit, heightUnit;
    };
    const char* gainReason = "La ganancia debe ser un número mayor que 0 (mm/mV).";
    const char* speedReason = "La velocidad de barrido debe ser un número mayor que 0 (mm/seg).";
    // Refused rows expect the opening scales, 10 for gain and 25 for speed, with both units at 1.
    // A gain of 40 is taken and gives 10 / 40 = 0.25.
    const Case cases[] = {
        {"cbScale", "0", gainReason, "10", 1, 1},   {"cbScale", "-5", gainReason, "10", 1, 1},
        {"cbScale", "abc", gainReason, "10", 1, 1}, {"cbScale", "0,0", gainReason, "10", 1, 1},
        {"cbScale", "40", "", "40", 1, 0.25},       {"cbTimeScale", "0", speedReason, "25", 1, 1},
        {"cbTimeScale", "12,5", "", "12,5", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " '" << c.typed << "'");
        // A new window for each row, so that a scale taken in one row is neither in force nor
        // listed in the next.
        open();
        window->show();
        window->activateWindow();
        // Keyboard focus needs an active window. Without the wait, QApplication::focusWidget()
        // could be null when the keys are sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto* box = child<QComboBox>(c.box);
        ScriptedNotifier boxes;
        if (*c.reason) boxes.expect(ExpectedBox(c.reason, MessageButtons::Ok, MessageAnswer::Ok, "Atención"));
        // Typed where the focus is, as the operator types.
        box->setFocus();
        // Selects the old text so that the typed one replaces it instead of being added to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(box->currentText(), c.shown);
        EXPECT_EQ(box->findText(c.typed) >= 0, !*c.reason) << "the list holds only scales";
        for (TSignalMonitorDisplay* m : {monitor(1), monitor(2)}) {
            EXPECT_DOUBLE_EQ(m->widthUnit(), c.widthUnit);
            EXPECT_DOUBLE_EQ(m->heightUnit(), c.heightUnit);
        }
    }
    // Leaving the box with a text that is no scale puts back the one in force, without a box.
    auto* gain = child<QComboBox>("cbScale");
    // This is still the last row's window, where only the speed was changed, so the gain to be
    // restored is 10.
    gain->setFocus();
    gain->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "0");
    child<QComboBox>("cbTimeScale")->setFocus();
    EXPECT_EQ(gain->currentText(), "10");
}

TEST_F(SessionPanelsTest, TheMonitorsShareThePanelBelowTheToolbar)
{
    open();
    window->resize(1200, 900);
    window->show();
    QWidget* panel = child<QWidget>("panelMonitor");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const int w = panel->width();
    const int h = panel->height();
    // The panel keeps 2 pixels at each side and 4 between the monitors. With w = 1000 each is 496
    // wide: the first runs from 2 to 498, and the second starts at 502 and ends at 998.
    const int half = (w - 8) / 2;
    EXPECT_EQ(monitor(1)->geometry(), QRect(2, 40, half, h - 42));
    EXPECT_EQ(monitor(2)->geometry(), QRect(half + 6, 40, half, h - 42));
    EXPECT_LE(child<QWidget>("sToolBar1")->geometry().bottom(), 40);

    monitor(2)->hide();
    // The layout is run again after the hide, because the width of monitor 1 depends on whether
    // monitor 2 is hidden.
    monitors()->layoutMonitors();
    EXPECT_EQ(monitor(1)->geometry(), QRect(2, 40, w - 4, h - 42));
    auto* wait = child<QLabel>("panelWaitMessage");
    panel->resize(w - 100, h);
    // The wait message has to be centred again when only the panel changes size, not the window.
    EXPECT_EQ(wait->x(), (w - 100 - wait->width()) / 2);
}

TEST_F(SessionPanelsTest, TheTrendGraphicsShareTheSheetWidthInTheFormsOrder)
{
    open();
    window->show();
    QWidget* sheet = child<QWidget>("tabSheetTrends");
    sheet->resize(1000, 300);
    // Six columns in 1000 pixels are 166 each with 4 left over, and the first one takes those: 170
    // + 5 × 166 = 1000.
    const std::pair<const char*, int> columns[] = {{"trendGraphicBP", 170},      {"trendGraphicBPM", 166},
                                                   {"trendGraphicDP", 166},      {"trendGraphicSTLevel", 166},
                                                   {"trendGraphicSTSlope", 166}, {"trendGraphicMETS", 166}};
    int x = 0;
    for (const auto& [name, width] : columns) {
        EXPECT_EQ(child<QWidget>(name)->geometry(), QRect(x, 0, width, 300)) << name;
        x += width;
    }
}

TEST_F(SessionPanelsTest, TheStLeadChoiceReplacesBothAdapters)
{
    // The study is made here and not left to open(), so the test can add results to the very set
    // that the graphics read.
    TErgoStudy* study = newStudy();
    open(study);
    auto* level = child<TTrendGraphic>("trendGraphicSTLevel");
    auto* slope = child<TTrendGraphic>("trendGraphicSTSlope");
    TErgoResultSet& results = *study->getResultSet();
    // One level and two slopes for the same lead: the different counts show that each graphic
    // received its own trend and not the other's.
    results.stLevelTrend(4).add(30, -1.5);
    results.stSlopeTrend(4).add(30, 12);
    results.stSlopeTrend(4).add(40, 14);
    EXPECT_EQ(level->values()->count(), 0);
    child<QComboBox>("comboSTChannel")->setCurrentIndex(4);
    ASSERT_EQ(level->values()->count(), 1);
    EXPECT_EQ(level->values()->value(0), -1.5);
    EXPECT_EQ(slope->values()->count(), 2);
    // Going back to a lead without results must empty the graphic, so the new choice replaces the
    // old values and does not add to them.
    child<QComboBox>("comboSTChannel")->setCurrentIndex(0);
    EXPECT_EQ(level->values()->count(), 0);
}

TEST_F(SessionPanelsTest, TheStripShowsOnlyTheChosenLead)
{
    open();
    // A first run without CM5 shows lead I.
    for (int channel = 0; channel <= 12; ++channel)
        EXPECT_EQ(strip()->getVisibleChannel(channel), channel == 0);
    TraceLines trace;
    // The list position is also the channel number, so choosing entry 7 must show channel 7 and
    // hide lead I.
    child<QComboBox>("comboEcgDisplayChannel")->setCurrentIndex(7);
    for (int channel = 0; channel <= 12; ++channel)
        EXPECT_EQ(strip()->getVisibleChannel(channel), channel == 7);
    EXPECT_TRUE(trace.has("Click fsession.comboEcgDisplayChannel"));
}

TEST_F(SessionPanelsTest, ThePanelSwitchesKeepTheStripAboveTheTables)
{
    // Each panel is switched alone, then both in either order, then with repeats. A panel put back
    // in the wrong place would show only in some of these sequences.
    const std::vector<std::vector<const char*>> orders = {{"sbStrip"},
                                                          {"sbTables"},
                                                          {"sbStrip", "sbTables"},
                                                          {"sbTables", "sbStrip"},
                                                          {"sbTables", "sbStrip", "sbTables"},
                                                          {"sbStrip", "sbTables", "sbStrip"},
                                                          {"sbStrip", "sbTables", "sbStrip", "sbTables"}};
    for (const auto& clicks : orders) {
        open();
        window->show();
        for (const char* name : clicks)
            click(name);
        auto* splitter = child<QSplitter>("Splitter");
        // The positions are checked whatever is visible, because a hidden panel keeps its place in
        // the splitter.
        EXPECT_EQ(splitter->indexOf(child<QWidget>("Panel2")), 0);
        EXPECT_EQ(splitter->indexOf(child<QWidget>("Panel1")), 1);
        EXPECT_EQ(splitter->indexOf(child<QWidget>("Panel5")), 2);
        // What should be visible is taken from the buttons' own state, not from a count of clicks.
        // Splitter2 goes with the strip, while Splitter1 needs both panels, as it has nothing to
        // divide otherwise.
        const bool strip = tool("sbStrip")->isChecked();
        const bool tables = tool("sbTables")->isChecked();
        EXPECT_EQ(child<QWidget>("Panel1")->isVisible(), strip) << clicks.size();
        EXPECT_EQ(child<QWidget>("Panel5")->isVisible(), tables) << clicks.size();
        EXPECT_EQ(child<QWidget>("Splitter2")->isVisible(), strip) << clicks.size();
        EXPECT_EQ(child<QWidget>("Splitter1")->isVisible(), tables && strip) << clicks.size();
        window = nullptr;
    }
}

TEST_F(SessionPanelsTest, TheHeartRateChartKeepsTheLastThirtyRatesNewestFirst)
{
    TErgoStudy* study = newStudy();
    study->setInfo("patient/trainingZoneMax", "172");
    study->setInfo("patient/trainingZoneSubMax", "146");
    open(study);
    auto* chart = child<HeartRateChart>("Chart1");
    chart->setFixedHeight(200);
    // The marks are placed from the chart's height, so this has to come after the height is fixed
    // at 200.
    window->placeHeartRateMarks();
    EXPECT_EQ(chart->bars(), std::vector<double>(30, 0.0));
    EXPECT_EQ(chart->subMaxLine(), std::vector<double>(30, 146.0));
    EXPECT_EQ(chart->maxLine(), std::vector<double>(30, 172.0));
    // 200 - floor(200 × (172 - 40) / 170 + 0.5) - 15 = 30; for 146: 60.
    EXPECT_EQ(child<QLabel>("lbMx")->y(), 30);
    // 200 × (146 - 40) / 170 + 0.5 is about 125.2, rounded down to 125, and 200 - 125 - 15 = 60.
    EXPECT_EQ(child<QLabel>("lbSmx")->y(), 60);
    // 35 rates go into 30 places, so 101 to 105 drop out and the bars run from 135 down to 106.
    for (int bpm = 1; bpm <= 35; ++bpm)
        window->showHeartRate(100 + bpm);
    std::vector<double> expected;
    for (int bpm = 35; bpm >= 6; --bpm)
        expected.push_back(100 + bpm);
    EXPECT_EQ(chart->bars(), expected);
}

TEST_F(SessionPanelsTest, TheHeartRateMenuSwitchesBetweenChartAndGauges)
{
    open();
    auto* pages = child<QStackedWidget>("pcFC");
    auto* bars = child<QAction>("Barras1");
    auto* progress = child<QAction>("Progreso1");
    // The gauges are the page shown at the start, so choosing the bars first makes both steps a
    // real change of page.
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet3");
    bars->trigger();
    EXPECT_TRUE(bars->isChecked());
    EXPECT_FALSE(progress->isChecked());
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet2");
    progress->trigger();
    EXPECT_FALSE(bars->isChecked());
    EXPECT_TRUE(progress->isChecked());
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet3");
}

TEST_F(SessionPanelsTest, ShowingTheAverageTogglesEachMonitorsOwnFlag)
{
    open();
    // The monitors start in opposite states. One click must swap them, which would fail if the
    // button gave both the same value.
    monitor(2)->setVisibleAverage(true);
    QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(monitor(1)->visibleAverage());
    EXPECT_FALSE(monitor(2)->visibleAverage());
}

TEST_F(SessionPanelsTest, TheWindowScalesToTheScreen)
{
    // Read before any window opens, as the base from which each window's font is scaled.
    const int design = QApplication::font().pointSize();
    for (const QSize size : {QSize(1280, 1024), QSize(1920, 1080), QSize(1024, 768)}) {
        // The screen size has to be set before open(), since the window takes its size and font
        // from it while it is built.
        screen = size;
        open();
        EXPECT_EQ(window->size(), size);
        // Whole-number arithmetic, rounded down: a 10 point font on a screen 1024 high gives 10 ×
        // 924 / 1024, which is 9.
        EXPECT_EQ(window->font().pointSize(), design * (size.height() - 100) / 1024) << size.height();
        EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget()->objectName(), "tabSheetTrends");
        window = nullptr;
    }
}

TEST_F(SessionPanelsTest, EveryHandlerWritesItsTraceLine)
{
    open();
    ScriptedNotifier none;
    // The order matters for the baseline filter. It appears twice because its first click turns it
    // on and the second turns it off, each with its own text.
    const std::pair<const char*, const char*> clicks[] = {
        {"checkFilterLineNotch", "Click fSession.checkFilterLineNotch. Estado:Activando"},
        {"checkFilterLowPass", "Click fSession.checkFilterLineLowPass. Estado:Activando"},
        {"checkFilterBaseline", "Click fSession.checkFilterLineBaseline. Estado:Activando"},
        {"checkFilterBaseline", "Click fSession.checkFilterLineBaseline. Estado:Desactivando"},
        {"btZoomIn", "Click fSession.btZoomIn"},
        {"btZoomOut", "Click fSession.btZoomOut"},
        {"sbTables", "Click fSession.sbTables"},
        {"sbStrip", "Click fSession.sbStrip"},
        {"sbDerivation", "Click fSession.sbDerivation"},
        {"tbBaselineRestore", "Click fSession.tbbaselineRestore"},
    };
    for (const auto& [name, line] : clicks) {
        // A new collector for each click, so the count covers that click alone and a line written
        // twice is noticed.
        TraceLines trace;
        click(name);
        EXPECT_EQ(trace.count(line), 1) << name;
    }
    // Controls that click() is not used for, each with its own action. A combo box signals only a
    // real change, so index 2 must differ from the entry chosen when the window opens.
    const std::pair<std::function<void()>, const char*> others[] = {
        {[&] { child<QComboBox>("cbScale")->setCurrentIndex(2); }, "Click fSession.cbScale"},
        {[&] { child<QComboBox>("cbTimeScale")->setCurrentIndex(2); }, "Click fSession.cbTimeScale"},
        {[&] { child<QAction>("Barras1")->trigger(); }, "Click fsession.Barras1"},
        {[&] { child<QAction>("Progreso1")->trigger(); }, "Click fsession.Barras1"},
        {[&] { QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton); },
         "Click fSession.Button1(VisibleAverage)"},
    };
    for (const auto& [act, line] : others) {
        TraceLines trace;
        act();
        EXPECT_EQ(trace.count(line), 1) << line;
    }
}

TEST_F(SessionPanelsTest, TheFilterSwitchesRebuildTheDisplayPathAndMoveThePulseOffset)
{
    open(nullptr, protocolOf(TErgoProtocol::TREADMILL), flatRecording(10), 1000);
    ASSERT_TRUE(source->runUntilWaiting());
    // Kept only to compare addresses. The switch replaces the display path, so this pointer must
    // not be followed after the click.
    TSignal* before = monitor(1)->signal();
    click("checkFilterBaseline");
    EXPECT_NE(monitor(1)->signal(), before);
    // Both monitors have to move to the manager's new signal; one left on the old path would no
    // longer match.
    EXPECT_EQ(monitor(1)->signal(), window->getManager()->getFilteredSignal());
    EXPECT_EQ(monitor(2)->signal(), monitor(1)->signal());
    // The rebuilt path starts at the raw signal's present sample: a pulse there reads 0 s.
    auto* pulses = monitor(1)->pacemakerPulses();
    source->addPacemakerPulse(1500);
    source->holdAt(2000);
    ASSERT_TRUE(source->runUntilWaiting());
    ASSERT_EQ(pulses->count(), 1);
    // The path was rebuilt at sample 1000 and the pulse is at 1500. Those 500 samples are 0.5 s,
    // counted from the rebuild and not from the start of the recording.
    EXPECT_DOUBLE_EQ(pulses->time(0), 0.5);
    EXPECT_TRUE(child<QLabel>("panelWaitMessage")->isHidden());
}

TEST_F(SessionPanelsTest, MonitoringHidesTheWaitMessageAndShowsAnElectrodeOff)
{
    open(nullptr, protocolOf(TErgoProtocol::TREADMILL), flatRecording(10), 500);
    // The electrode is off from sample 700 to 1200. The three stops at 500, 1000 and 1500 fall
    // before, inside and after that stretch, so both changes of icon are seen.
    source->setElectrodeOff(3, 700, 1200);
    auto* wait = child<QLabel>("panelWaitMessage");
    auto* restore = tool("tbBaselineRestore");
    // isHidden() is used because this test never shows the window: isVisible() would be false for
    // every child, whatever its own state.
    EXPECT_FALSE(wait->isHidden());
    ASSERT_TRUE(source->runUntilWaiting());
    EXPECT_TRUE(wait->isHidden());
    EXPECT_EQ(iconImage(restore->icon()), iconImage(sessionIcon(SessionIcon::RestoreBaseline)));
    source->holdAt(1000);
    ASSERT_TRUE(source->runUntilWaiting());
    EXPECT_EQ(iconImage(restore->icon()), iconImage(sessionIcon(SessionIcon::ElectrodeOff)));
    source->holdAt(1500);
    ASSERT_TRUE(source->runUntilWaiting());
    EXPECT_EQ(iconImage(restore->icon()), iconImage(sessionIcon(SessionIcon::RestoreBaseline)));
}

TEST_F(SessionPanelsTest, ASourceErrorShowsOneWarningWithTheCommunicationText)
{
    open(nullptr, protocolOf(TErgoProtocol::TREADMILL), flatRecording(10), 3000);
    // The error lies before the stop at 3000, so the source meets it during the run below.
    source->raiseErrorAt(1000);
    // The expected box is set up before the source runs, because the warning comes up during that
    // run.
    ScriptedNotifier boxes(
        {{TErgoManager::kCommunicationErrorText, MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
    ASSERT_TRUE(source->runUntilWaiting());
}

TEST_F(SessionPanelsTest, TheBloodPressurePaneOpensOverTheTablesForTheStageShown)
{
    open();
    window->show();
    window->resize(1100, 800);
    // Lets the pending resize and layout events run, so the pane is placed against the final
    // sizes.
    QTest::qWait(0);
    window->showBloodPressureFrame();
    auto* pane = child<QWidget>("FrameSetBloodPressure1");
    EXPECT_TRUE(pane->isVisible());
    // No test has been started, so there is no stage to name and the label shows dashes.
    EXPECT_EQ(child<QLabel>("lblStage")->text(), "---");
    auto* tables = child<QWidget>("Panel5");
    // The tables' area is converted to window coordinates, since Panel5 sits inside a splitter and
    // its own position would not compare with the pane's.
    const QRect area(tables->mapTo(window.get(), QPoint(0, 0)), tables->size());
    // QRect::right() is one less than the true edge, hence the + 1. The pane ends 8 pixels before
    // the right side of the tables.
    EXPECT_EQ(pane->x(), area.right() + 1 - pane->width() - 8);
    EXPECT_EQ(pane->y(), area.top() + (area.height() - pane->height()) / 2);
}

TEST_F(SessionPanelsTest, TheLeadPictureShowsWithoutBlockingTheWindow)
{
    // The picture belongs to the test and not to the window. It is handed over before open() so
    // that the window is built with it.
    TFormDerivationImage picture(nullptr, [] { return std::string(); });
    derivationImage = &picture;
    open();
    window->show();
    click("sbDerivation");
    EXPECT_TRUE(picture.isVisible());
    EXPECT_FALSE(picture.isModal());
    EXPECT_TRUE(picture.windowFlags() & Qt::WindowStaysOnTopHint);
    // The window must go before the local picture does; otherwise it would outlive an object it
    // still refers to.
    window = nullptr;
}

TEST_F(SessionPanelsTest, EscAndEnterDoNotCloseTheWindow)
{
    open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A Qt dialog closes by default on Esc, and Enter can press its default button. A rejected
    // dialog also has the result 0, so visibility is checked as well.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(window.get(), key);
        EXPECT_TRUE(window->isVisible()) << key;
        EXPECT_EQ(window->result(), 0) << key;
    }
}

TEST_F(SessionPanelsTest, TheBaselineRestoreButtonAsksTheUnitToRestoreItsBaseline)
{
    open(nullptr, protocolOf(TErgoProtocol::TREADMILL), flatRecording(10), 1000);
    ASSERT_TRUE(source->runUntilWaiting());
    EXPECT_EQ(source->baselineRestores(), 0);
    click("tbBaselineRestore");
    // The source runs on for another 1000 samples before the count, which gives the request time
    // to reach it. Exactly one restore must come from one click.
    source->holdAt(2000);
    ASSERT_TRUE(source->runUntilWaiting());
    EXPECT_EQ(source->baselineRestores(), 1);
}

}  // namespace session_panels_test
