// The live window as the operator works it, at the sizes it runs on: the
// averaged beat keeps its room on the "Cursores" page while recording, the
// heart-rate chart labels its two lines at the height it really gets, the
// command keys work whatever control was clicked last, and the reading's pane
// never covers a trace.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <functional>

#include "LiveTestFixture.h"
#include "session/ErgoManager.h"
#include "study/ErgoStudy.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/common/PaintBox.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/session/FrameSetBloodPressure.h"
#include "ui/session/HeartRateChart.h"

namespace live_window_operator_test {

using namespace live;

namespace {

// Rest 30 s, exercise 50 s that wants its reading, recovery 40 s.
TErgoProtocol treadmillTest()
{
    TErgoProtocol protocol;
    protocol.setName("Prueba");
    protocol.setType(TErgoProtocol::TREADMILL);
    addStage(protocol, TErgoProtocolStage::REST, 30, false, false, 0);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 50, true, false, 2.7);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 40, false, false, 1);
    return protocol;
}

const QSize kScreens[] = {{1280, 1024}, {1920, 1080}};

class LiveWindowOperatorTest : public LiveTestFixture {
protected:
    // The window at a screen's size, its test recording since the first beat.
    void recordAt(QSize size)
    {
        screen = size;
        openShown(treadmillTest());
        ASSERT_EQ(window->size(), size);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
    }
    void settle() const { QTest::qWait(0); }
    QRect inWindow(const QWidget* widget) const
    {
        return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    }
};

}  // namespace

TEST_F(LiveWindowOperatorTest, TheAveragedBeatKeepsHalfTheCursorsPageWhileTheSTListShowsEveryLead)
{
    for (const QSize size : kScreens) {
        SCOPED_TRACE(size.width());
        ASSERT_NO_FATAL_FAILURE(recordAt(size));
        auto* page = child<QWidget>("tsAverage");
        child<QTabWidget>("PageControl1")->setCurrentWidget(page);
        window->newData();
        settle();
        auto* list = child<QTreeWidget>("lvST");
        ASSERT_EQ(list->columnCount(), kLeads + 1) << "the list holds every lead once recording";
        EXPECT_GE(child<PaintBox>("pbAverageBeat")->width(), page->width() / 2);
        EXPECT_GE(child<PaintBox>("pbAverageBeat")->height(), page->height() / 2);
        EXPECT_TRUE(page->rect().contains(QRect(list->mapTo(page, QPoint(0, 0)), list->size())))
            << "the list stays inside the page";
        const QFontMetrics metrics(list->font());
        for (int column = 0; column < list->columnCount(); ++column) {
            const int needed = std::max(metrics.horizontalAdvance(list->headerItem()->text(column)),
                                        metrics.horizontalAdvance(list->topLevelItem(0)->text(column)));
            EXPECT_GE(list->header()->sectionSize(column), needed) << column;
        }
        EXPECT_LE(list->header()->length(), list->viewport()->width()) << "every lead is seen without scrolling";
    }
}

// The large box is far wider than it is high at both sizes: at the 10 mm/mV its width gives, the R wave would
// leave it at the top. The beat is drawn whole, as tall as its box lets it be.
TEST_F(LiveWindowOperatorTest, TheLargeAveragedBeatIsDrawnWholeInsideItsBox)
{
    for (const QSize size : kScreens) {
        SCOPED_TRACE(size.width());
        ASSERT_NO_FATAL_FAILURE(recordAt(size));
        child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("tsAverage"));
        settle();
        playTo(20000);
        const QImage& picture = child<PaintBox>("pbAverageBeat")->picture();
        ASSERT_FALSE(picture.isNull());
        const int w = picture.width(), h = picture.height();
        ASSERT_GT(w, 2 * h) << "a wide, low box";
        // The frame runs from row 1 to row h - 2: a beat cut at an edge draws over the rows outside it.
        for (int x = 0; x < w; ++x)
            for (const int y : {0, h - 1})
                ASSERT_NE(picture.pixel(x, y), 0xFF000000) << "a beat cut at " << x << ", " << y;
        // The QRS lies between a quarter and a half of the 0.8 s the box is wide; the texts stand at its corners.
        int highest = h, lowest = -1;
        for (int y = 3; y < h - 3; ++y)
            for (int x = w / 4; x < w / 2; ++x)
                if (picture.pixel(x, y) == 0xFF000000) {
                    highest = std::min(highest, y);
                    lowest = std::max(lowest, y);
                }
        EXPECT_GE(lowest - highest, (h - 10) / 4) << "the beat takes a good part of the box's height";
    }
}

TEST_F(LiveWindowOperatorTest, TheHeartRateLabelsFollowTheChartsRealHeightThroughEveryResize)
{
    TErgoStudy* study = newStudy();
    study->setInfo("patient/trainingZoneMax", "172");
    study->setInfo("patient/trainingZoneSubMax", "146");
    openShown(treadmillTest(), study);
    child<QAction>("Barras1")->trigger();
    auto* chart = child<HeartRateChart>("Chart1");
    for (const QSize size : {QSize(1280, 1024), QSize(1920, 1080), QSize(1100, 700)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle();
        ASSERT_TRUE(chart->isVisible());
        const int h = chart->height();
        for (const auto& [name, rate] : {std::pair{"lbMx", 172}, std::pair{"lbSmx", 146}}) {
            auto* label = child<QLabel>(name);
            EXPECT_TRUE(label->isVisible()) << name;
            EXPECT_EQ(label->text(), QString::number(rate)) << name;
            EXPECT_TRUE(chart->rect().contains(label->geometry())) << name;
        }
        auto* max = child<QLabel>("lbMx");
        const int top = h - static_cast<int>(std::floor(h * (172 - 40.0) / 170 + 0.5)) - 15;
        EXPECT_EQ(max->y(), std::clamp(top, 0, h - max->height()));
        EXPECT_FALSE(max->geometry().intersects(child<QLabel>("lbSmx")->geometry())) << "both rates can be read";
        EXPECT_LT(max->y(), child<QLabel>("lbSmx")->y());
    }
}

// After a click on any of the window's buttons, N, R, space and Esc still reach their commands; a field being typed
// in keeps them.
TEST_F(LiveWindowOperatorTest, TheCommandKeysWorkAfterAClickOnAButton)
{
    ASSERT_NO_FATAL_FAILURE(recordAt({1280, 1024}));
    playToTestTime(8.05);
    struct Case {
        const char* clicked;
        Qt::Key key;
        const char* line;
    };
    const Case cases[] = {
        {"Button1", Qt::Key_Space, "Teclado fSession.VK_SPACE"},
        {"btAverageReset", Qt::Key_Space, "Teclado fSession.VK_SPACE"},
        {"Button1", Qt::Key_Escape, "Teclado fSession.VK_ESCAPE"},
        {"Button1", Qt::Key_N, "Teclado fSession.n"},
    };
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("tsAverage"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clicked) + " " + c.line);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(child<QPushButton>(c.clicked), Qt::LeftButton);
        ASSERT_TRUE(QApplication::focusWidget() == child<QPushButton>(c.clicked)) << "the click gave it the focus";
        const QString stage = labelText("lbStage");
        TraceLines trace;
        ScriptedNotifier question;
        if (c.key == Qt::Key_Escape)
            question.expect({"¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::No, "Atención"});
        ModalRunner<TFormEventEditor> editorShown([](TFormEventEditor& dialog) { dialog.reject(); });
        press(c.key);
        settle();
        EXPECT_EQ(trace.count(c.line), 1);
        EXPECT_EQ(editorShown.answered(), c.key == Qt::Key_Space);
        EXPECT_EQ(labelText("lbStage") != stage, c.key == Qt::Key_N);
    }
    EXPECT_EQ(labelText("lbStage"), "1º Esfuerzo");
    playToTestTime(8 + 2.05);
    QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
    press(Qt::Key_R);
    EXPECT_TRUE(pane()->isVisible()) << "R asked for the exercise stage's reading first";
    EXPECT_EQ(labelText("lbStage"), "1º Recuperación");

    // The pane's fields and buttons keep the keys: N is typed, Esc cancels the pane.
    TraceLines trace;
    QTest::keyClick(pane()->edComment, Qt::Key_N);
    EXPECT_EQ(pane()->edComment->text(), "n");
    pane()->btAceptar->setFocus();
    QTest::keyClick(pane()->btAceptar, Qt::Key_Escape);
    EXPECT_FALSE(pane()->isVisible());
    EXPECT_EQ(trace.count("Teclado fSession.n"), 0);
    EXPECT_EQ(trace.count("Teclado fSession.VK_ESCAPE"), 0);
    for (const auto& [name, key] :
         {std::pair{"btNextStage", "(N)"}, std::pair{"btRecovery", "(R)"}, std::pair{"btEnd", "(ESC)"}})
        EXPECT_TRUE(child<QPushButton>(name)->toolTip().contains(key)) << name;
}

TEST_F(LiveWindowOperatorTest, TheReadingsPaneCoversNoTrace)
{
    for (const QSize size : kScreens) {
        SCOPED_TRACE(size.width());
        ASSERT_NO_FATAL_FAILURE(recordAt(size));
        for (const bool tables : {true, false}) {
            SCOPED_TRACE(tables);
            if (tool("sbTables")->isChecked() != tables) click("sbTables");
            settle();
            window->showBloodPressureFrame();
            settle();
            QWidget* shown = pane();
            ASSERT_TRUE(shown->isVisible());
            EXPECT_TRUE(window->rect().contains(shown->geometry()));
            for (QWidget* trace : {static_cast<QWidget*>(monitor(1)), static_cast<QWidget*>(monitor(2)),
                                   static_cast<QWidget*>(strip())}) {
                const bool covered = trace->isVisible() && shown->geometry().intersects(inWindow(trace));
                EXPECT_FALSE(covered) << trace->objectName().toStdString();
            }
            EXPECT_EQ(inWindow(child<QWidget>("Panel5")).contains(shown->geometry()), tables);
            pane()->btCancelar->click();
        }
    }
}

}  // namespace live_window_operator_test
