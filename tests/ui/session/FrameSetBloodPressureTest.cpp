// The blood-pressure pane over the live window: the readings it accepts,
// those it refuses, cancelling, its keys and its trace lines.

#include "ui/session/FrameSetBloodPressure.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"

namespace frame_set_blood_pressure_test {

namespace {

// Expected when either value is empty or zero. This check comes before the order check: "0" over
// "80" breaks both rules, and the test expects this message.
constexpr const char* kZero = "Las presiones ingresadas deben ser mayores a cero";
// Equal values get this message too, so 100/100 is refused just as 80/120 is.
constexpr const char* kOrder = "La presión sistólica debe ser mayor a la diastólica.";

// The host is shown and active before each test body because the pane is its child: a child counts
// as visible only when its parent is, and gets focus only in the active window.
class FrameSetBloodPressureTest : public ::testing::Test {
protected:
    FrameSetBloodPressureTest()
    {
        host.resize(800, 600);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    void type(const char* systolic, const char* diastolic, const char* comment = "")
    {
        pane->edPAS->setText(systolic);
        pane->edPAD->setText(diastolic);
        pane->edComment->setText(comment);
    }

    QWidget host;
    // Owned by the host, which deletes it as its child, so no test deletes it. It must be declared
    // after the host it is built on and before the spy that connects to it.
    TFrameSetBloodPressure* pane = new TFrameSetBloodPressure(&host);
    QSignalSpy reports{pane, &TFrameSetBloodPressure::bbPressureClick};
};

}  // namespace

TEST_F(FrameSetBloodPressureTest, AValidReadingIsReportedOnceAndThePaneHides)
{
    pane->showForStage("Ejercicio 2");
    EXPECT_EQ(pane->lblStage->text(), "Ejercicio 2");
    EXPECT_TRUE(pane->isVisible());
    type("120", "80", "sin molestias");
    TraceLines trace;
    QTest::mouseClick(pane->btAceptar, Qt::LeftButton);
    // Asserted, since the next line reads the first report and would be out of range without one.
    ASSERT_EQ(reports.count(), 1);
    // The signal carries the pane itself, not the numbers; a listener takes the reading from its
    // getters, which still hold it after the pane hides.
    EXPECT_EQ(reports.at(0).at(0).value<TFrameSetBloodPressure*>(), pane);
    EXPECT_EQ(pane->getSystolic(), 120);
    EXPECT_EQ(pane->getDiastolic(), 80);
    EXPECT_EQ(pane->edComment->text(), "sin molestias");
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(trace.has("Click frSetBloodPressure.btAceptar"));
}

TEST_F(FrameSetBloodPressureTest, AnInvalidReadingIsRefusedAndThePaneStaysWithTheValues)
{
    struct Case {
        const char* systolic;
        const char* diastolic;
        const char* message;
    };
    const Case cases[] = {{"80", "120", kOrder}, {"100", "100", kOrder}, {"", "80", kZero},
                          {"0", "80", kZero},    {"120", "", kZero},     {"120", "0", kZero}};
    pane->showForStage("Reposo");
    // A refusal leaves the pane open, so one showForStage serves all six cases and the report
    // count must stay at 0 throughout.
    for (const Case& c : cases) {
        type(c.systolic, c.diastolic);
        {
            // The inner block ends the notifier's life right after the click, so each case has its
            // own single expected message.
            ScriptedNotifier boxes({{c.message}});
            QTest::mouseClick(pane->btAceptar, Qt::LeftButton);
        }
        EXPECT_EQ(reports.count(), 0) << c.systolic << "/" << c.diastolic;
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->edPAS->text(), c.systolic);
        EXPECT_EQ(pane->edPAD->text(), c.diastolic);
    }
}

TEST_F(FrameSetBloodPressureTest, TheThirdDigitMovesTheFocusOn)
{
    pane->showForStage("Reposo");
    EXPECT_TRUE(pane->edPAS->hasFocus());
    QTest::keyClicks(pane->edPAS, "12");
    EXPECT_TRUE(pane->edPAS->hasFocus());
    QTest::keyClicks(pane->edPAS, "0");
    EXPECT_TRUE(pane->edPAD->hasFocus());
    QTest::keyClicks(pane->edPAD, "80");
    EXPECT_TRUE(pane->edPAD->hasFocus());
    // The field now holds "805": the focus moves on the digit count alone, and no message is
    // expected until the reading is accepted.
    QTest::keyClicks(pane->edPAD, "5");
    EXPECT_TRUE(pane->edComment->hasFocus());
    EXPECT_EQ(pane->edPAS->text(), "120");
    QTest::keyClicks(pane->edPAS, "4");  // at most three digits
    EXPECT_EQ(pane->edPAS->text(), "120");
}

TEST_F(FrameSetBloodPressureTest, CancellingReportsAnEmptyReading)
{
    pane->showForStage("Reposo");
    type("130", "85", "mareo");
    TraceLines trace;
    QTest::mouseClick(pane->btCancelar, Qt::LeftButton);
    ASSERT_EQ(reports.count(), 1);
    // Cancelling uses the same signal as accepting. Zeros mark it unmistakably, because accepting
    // refuses a zero.
    EXPECT_EQ(pane->getSystolic(), 0);
    EXPECT_EQ(pane->getDiastolic(), 0);
    EXPECT_EQ(pane->edComment->text(), "");
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(trace.has("Click frSetBloodPressure.btCancelar"));
}

TEST_F(FrameSetBloodPressureTest, ANewPromptCancelsTheOpenOneFirst)
{
    pane->showForStage("Ejercicio 1");
    type("140", "90", "nota");
    TraceLines trace;
    pane->showForStage("Ejercicio 2");
    // This one report belongs to the first prompt, closed as cancelled, so 140/90 is not carried
    // into "Ejercicio 2"; the second prompt is still unanswered.
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(pane->getSystolic(), 0);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->edPAS->text(), "");
    EXPECT_EQ(pane->edComment->text(), "");
    EXPECT_EQ(pane->lblStage->text(), "Ejercicio 2");
    EXPECT_EQ(trace.texts().front(), "Click frSetBloodPressure.btCancelar");
    EXPECT_TRUE(trace.has("Muestra frSetBloodPressure"));
}

TEST_F(FrameSetBloodPressureTest, EnterAcceptsAndEscCancelsOnlyWhileShown)
{
    struct Case {
        Qt::Key key;
        int systolic;
    };
    for (const Case c : {Case{Qt::Key_Return, 125}, Case{Qt::Key_Enter, 125}, Case{Qt::Key_Escape, 0}}) {
        // The spy is emptied each round, so a count of 1 means this key alone reported.
        reports.clear();
        pane->showForStage("Reposo");
        type("125", "75");
        // The keys must work from inside a text field, where the operator's cursor is while
        // typing.
        pane->edComment->setFocus();
        QTest::keyClick(pane->edComment, c.key);
        EXPECT_EQ(reports.count(), 1) << c.key;
        EXPECT_EQ(pane->getSystolic(), c.systolic) << c.key;
        EXPECT_FALSE(pane->isVisible());
        // Hidden, the pane takes no keys.
        QTest::keyClick(&host, c.key);
        EXPECT_EQ(reports.count(), 1) << c.key;
    }
}

}  // namespace frame_set_blood_pressure_test
