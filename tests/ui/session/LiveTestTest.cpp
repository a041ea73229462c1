// The live window running a test: "Iniciar" hands the monitoring manager's
// settings to the test's manager, the first beat with a rate starts the
// protocol, and the operator's keys and the blood-pressure pane drive it to
// its end, over the real driver thread and a generated recording.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "LiveTestFixture.h"
#include "displays/TrendPanel.h"
#include "displays/VisibleColour.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "platform/Beep.h"
#include "platform/LocalClock.h"
#include "platform/NumberFormat.h"
#include "platform/RegistryFile.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/support/PdfCheck.h"
#include "reports/views/ReportViews.h"
#include "session/ErgoManager.h"
#include "session/ErgoManagerObserver.h"
#include "signal/beats/Beat.h"
#include "storage/StudyFileNames.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoResultSet.h"
#include "study/ValueArray.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "ui/common/Gauge.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/review/FrameConclusionView.h"
#include "ui/review/FrameRichEdit.h"
#include "ui/session/FrameSetBloodPressure.h"
#include "ui/session/PageStripPrinter.h"
#include "ui/session/SessionSettings.h"
#include "ui/session/StripReportPrinter.h"

namespace live_test_test {

using namespace live;

namespace {

// Rest 30 s, two exercise stages of 50 s that want readings (the first prints), recovery 40 s.
TErgoProtocol treadmillTest()
{
    TErgoProtocol protocol;
    protocol.setName("Prueba");
    protocol.setType(TErgoProtocol::TREADMILL);
    protocol.setAutoPrint(true);
    addStage(protocol, TErgoProtocolStage::REST, 30, false, false, 0);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 50, true, true, 2.7);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 50, true, false, 4);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 40, false, false, 1);
    return protocol;
}

// The operator leaves a box open while the test goes on beneath it: whileOpen runs before the scripted answer.
class SlowAnswers final : public ScriptedNotifier {
public:
    using ScriptedNotifier::ScriptedNotifier;
    MessageAnswer showMessage(const std::string& text, MessageType type, MessageButtons buttons,
                              const std::string& caption = {}) override
    {
        if (whileOpen) std::exchange(whileOpen, nullptr)();
        return ScriptedNotifier::showMessage(text, type, buttons, caption);
    }
    std::function<void()> whileOpen;
};

class LiveTestTest : public LiveTestFixture {
protected:
    using LiveTestFixture::openShown;
    void openShown() { openShown(treadmillTest()); }
    // From the start through N in the rest stage to the first exercise stage's reading asked for.
    void recordUntilTheFirstExerciseReadingIsAskedFor()
    {
        openShown();
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
        playToTestTime(8.05);
        press(Qt::Key_N);
        playToTestTime(8 + 30.5);
        ASSERT_TRUE(pane()->isVisible());
    }
};

}  // namespace

TEST_F(LiveTestTest, TheStartCarriesTheOperatorsClearedLeadsAndCalipersToANewManagerWithNewAdapters)
{
    openShown();
    TErgoManager* monitoring = window->getManager();
    ASSERT_GT(monitoring->getSignal()->getSampleCount(), 0);
    monitoring->setClearLead(3, true);
    monitoring->setClearLead(11, true);
    monitoring->setIsoOffset(monitoring->getIsoOffset() - 7);
    monitoring->setJOffset(monitoring->getJOffset() + 3);
    monitoring->setSTOffset(monitoring->getSTOffset() + 11);
    const auto clearLeads = monitoring->getClearLeads();
    const int iso = monitoring->getIsoOffset(), j = monitoring->getJOffset(), st = monitoring->getSTOffset();
    const auto* oldPulses = monitor(1)->pacemakerPulses();
    const auto* oldClipping = monitor(1)->clippingFinder();

    {
        // The operator keeps the leads cleared when the start names them.
        ScriptedNotifier question({ExpectedBox(
            "Las derivaciones aVR, V6 están deshabilitadas: se grabarán planas (en cero).\n¿Desea grabarlas "
            "deshabilitadas? (No: se graban como las demás)",
            MessageButtons::YesNo, MessageAnswer::Yes, "Atención")});
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    }

    // A new manager, which has received nothing yet (the old one's address may be given to the new one).
    TErgoManager* test = window->getManager();
    ASSERT_EQ(test->getSignal()->getSampleCount(), 0);
    EXPECT_EQ(test->getClearLeads(), clearLeads);
    EXPECT_EQ(test->getIsoOffset(), iso);
    EXPECT_EQ(test->getJOffset(), j);
    EXPECT_EQ(test->getSTOffset(), st);
    for (int i : {1, 2}) {
        EXPECT_NE(monitor(i)->pacemakerPulses(), nullptr);
        EXPECT_NE(monitor(i)->pacemakerPulses(), oldPulses);
        EXPECT_NE(monitor(i)->clippingFinder(), oldClipping);
        EXPECT_EQ(monitor(i)->signal(), test->getFilteredSignal());
    }
    EXPECT_FALSE(child<QPushButton>("btStart")->isEnabled());
    auto* memo = child<QPlainTextEdit>("memoComment");
    EXPECT_EQ(memo->toPlainText(), "Iniciando monitoreo de frecuencia cardíaca. Por favor espere.");
    EXPECT_TRUE(memo->isReadOnly());
    for (const char* name : {"btNextStage", "btRecovery", "btEnd"})
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(child<QLabel>("panelWaitMessage")->isVisible());
    playTo(4000);
    EXPECT_FALSE(child<QLabel>("panelWaitMessage")->isVisible());

    // The close stores the carried choice for the next test.
    window = nullptr;
    const RegistryFile registry(RegistryFile::currentUserPath());
    const std::string key = std::string(SessionSettings::kRegistryKey) + "\\" + SessionSettings::kSection;
    for (const int lead : {0, 3, 11}) {
        const auto stored = registry.readValue(key, "ClearLead[" + std::to_string(lead) + "]");
        ASSERT_TRUE(stored.has_value()) << lead;
        EXPECT_EQ(stored->number, lead == 0 ? 0u : 1u) << lead;
    }
}

TEST_F(LiveTestTest, AWholeTestRunsFromTheFirstBeatThroughTheOperatorsKeysAndReadingsToItsEnd)
{
    TraceLines trace;
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    // Keys before the first beat do nothing.
    press(Qt::Key_N);
    press(Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    playTo(9000);  // the detection's learning, then the first beat with a rate
    TErgoManager* manager = window->getManager();
    ASSERT_TRUE(manager->isRecording());
    EXPECT_STREQ(studies.back()->getRecordingDateTime(), "20261213102030");
    EXPECT_EQ(labelText("lbStage"), "1º Reposo");
    EXPECT_EQ(QApplication::focusWidget(), monitor(1));
    for (const char* name : {"btEnd", "btNextStage"})
        EXPECT_TRUE(child<QPushButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(child<QPushButton>("btRecovery")->isEnabled());
    EXPECT_EQ(labelText("lbStageDuration"), "00:30");

    playToTestTime(8.05);
    // The timers show the whole seconds the manager has recorded when the last block arrived.
    const int shown = static_cast<int>(manager->getTime());
    EXPECT_GE(shown, 7);
    EXPECT_EQ(labelText("lbProtocolTimer"), QString::asprintf("00:%2.2i", shown));
    EXPECT_EQ(labelText("lbStageTimer"), QString::asprintf("00:%2.2i", shown));
    press(Qt::Key_N);  // 22 s before the end of a stage that wants no reading: 0/0 and the next stage
    EXPECT_EQ(labelText("lbStage"), "1º Esfuerzo");
    EXPECT_EQ(labelText("lbSpeed"), "2.7 km/h");
    EXPECT_EQ(labelText("lbIncline"), "1.4 %");
    EXPECT_TRUE(child<QPushButton>("btRecovery")->isEnabled());
    EXPECT_FALSE(pane()->isVisible());

    playToTestTime(8 + 29.5);
    EXPECT_FALSE(pane()->isVisible());
    playToTestTime(8 + 30.5);  // 20 s before the planned end: the reading is asked for
    ASSERT_TRUE(pane()->isVisible());
    typeReading("130", "85", "bien");
    EXPECT_FALSE(pane()->isVisible());

    playToTestTime(8 + 35.05);
    press(Qt::Key_R);  // the first exercise stage ends: it prints, and recovery begins
    EXPECT_EQ(labelText("lbStage"), "1º Recuperación");
    EXPECT_FALSE(child<QPushButton>("btRecovery")->isEnabled());
    ASSERT_EQ(printer.prints.size(), 1u);
    EXPECT_EQ(printer.prints[0].description, "Impresión automática: 1º Esfuerzo");
    EXPECT_FLOAT_EQ(printer.prints[0].eventSpeed, 2.7f);
    const TErgoEventList& events = *studies.back()->getEventList();
    ASSERT_GT(events.getCount(), 0);
    EXPECT_DOUBLE_EQ(printer.prints[0].stripStart, events.getEvent(events.getCount() - 1)->getPosition() - 5);

    playToTestTime(43 + 21.05);  // recovery wants no reading: 0/0 at its planned end - 20 s
    ScriptedNotifier question(
        {ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención")});
    press(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(manager->isRecording());

    TErgoResultSet& results = *studies.back()->getResultSet();
    const std::vector<double> systolic{0, 130, 0, 0}, diastolic{0, 85, 0, 0};
    ASSERT_EQ(results.sysBpPerStage().getCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(results.sysBpPerStage().getValue(r), systolic[r]) << r;
        EXPECT_EQ(results.diaBpPerStage().getValue(r), diastolic[r]) << r;
    }
    EXPECT_EQ(studies.back()->getProtocol()->getStageCount(), 3);
    // One close despite the protocol's end; the keys before the first beat went to the focused button and reached
    // no command.
    for (const char* line : {"Finaliza la adquisición del estudio", "fSession.OnClose", "fSession.protocolEnd",
                             "Teclado fSession.n", "Click fSession.btNextStage", "Teclado fSession.r",
                             "Click fSession.btRecovery", "Teclado fSession.VK_ESCAPE", "Impresion automatica"})
        EXPECT_EQ(trace.count(line), 1) << line;
}

TEST_F(LiveTestTest, EventsAreMarkedThroughTheEditorOnlyWhileRecordingAndPrintsNeverStartBeforeTheRecording)
{
    openShown();
    bool asked = false;
    {
        ModalRunner<TFormEventEditor> never([&](TFormEventEditor&) { asked = true; });
        click("tbPrint");  // disabled in monitoring
        window->markEvent("antes", 0, 1.0 / 86400, true, 0);
        QTest::qWait(20);
    }
    EXPECT_FALSE(asked);
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    const int stored = studies.back()->getEventList()->getCount();

    // The print button 3 s into the recording: the monitor's 5-s span is raised to the recording's start.
    playToTestTime(3.05);
    const double duration = studies.back()->getSignal()->getDuration();
    struct Preset {
        std::string description;
        double start, end;
        bool showInReport;
        int action;
        bool actionShown;
    } seen{};
    {
        ModalRunner<TFormEventEditor> runner([&](TFormEventEditor& dialog) {
            seen = {dialog.description,  dialog.startTime, dialog.endTime,
                    dialog.showInReport, dialog.action,    dialog.rgAction->isVisible()};
            dialog.accept();
        });
        click("tbPrint");
        EXPECT_TRUE(runner.answered());
    }
    EXPECT_EQ(seen.description, "");
    EXPECT_DOUBLE_EQ(seen.start, 0);
    EXPECT_DOUBLE_EQ(seen.end, duration / 86400);
    EXPECT_FALSE(seen.showInReport);
    EXPECT_EQ(seen.action, 1);
    EXPECT_TRUE(seen.actionShown);
    ASSERT_EQ(printer.prints.size(), 1u);
    EXPECT_DOUBLE_EQ(printer.prints[0].stripStart, 0);
    EXPECT_EQ(studies.back()->getEventList()->getCount(), stored);  // "Imprimir" stores nothing

    // Space marks the strip's span; Cancel stores nothing, "Guardar" stores it and prints nothing.
    const double stripStart = strip()->startTime(), stripSpan = strip()->span();
    {
        ModalRunner<TFormEventEditor> runner([](TFormEventEditor& dialog) { dialog.reject(); });
        press(Qt::Key_Space);
        EXPECT_TRUE(runner.answered());
    }
    EXPECT_EQ(studies.back()->getEventList()->getCount(), stored);
    {
        ModalRunner<TFormEventEditor> runner([&](TFormEventEditor& dialog) {
            EXPECT_DOUBLE_EQ(dialog.startTime, stripStart / 86400);
            EXPECT_DOUBLE_EQ(dialog.endTime, (stripStart + stripSpan) / 86400);
            EXPECT_TRUE(dialog.showInReport);
            EXPECT_EQ(dialog.action, 0);
            dialog.comboHistorial->setCurrentText("Dolor precordial");
            dialog.accept();
        });
        press(Qt::Key_Space);
        EXPECT_TRUE(runner.answered());
    }
    const TErgoEventList& events = *studies.back()->getEventList();
    ASSERT_EQ(events.getCount(), stored + 1);
    const TErgoEvent& marked = *events.getEvent(stored);
    EXPECT_STREQ(marked.getDescription(), "Dolor precordial");
    EXPECT_NEAR(marked.getPosition(), stripStart, 1);
    EXPECT_EQ(printer.prints.size(), 1u);
    EXPECT_FALSE(editor.rgAction->isVisibleTo(&editor));  // as the other callers expect it
}

// Each double click marks its own span, shown in the report, to be kept: the strip its view, a monitor the last of
// the recording it sweeps, a trend five seconds either side of its selection (from the recording's start while
// nothing is selected). "Ambas" with an edited start keeps the edited span and prints the span the source gave.
TEST_F(LiveTestTest, EachDoubleClickPresetsTheEditorWithItsSpanAndAnEditedStartMovesTheEventButNotThePrint)
{
    TraceLines trace;
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    playToTestTime(12.05);
    const double end = studies.back()->getSignal()->getDuration();
    const double stripStart = strip()->startTime(), stripEnd = stripStart + strip()->span();
    auto* bpm = child<TrendPanel>("trendGraphicBPM");
    auto* stLevel = child<TrendPanel>("trendGraphicSTLevel");
    stLevel->setSelectedTime(6.0 / 86400);
    const double selected = stLevel->selectedTime() * 86400;
    ASSERT_GT(selected, 5);
    ASSERT_EQ(bpm->selectedTime(), 0);
    const QPoint onTheValueScale(5, 40);  // leaves the selection as it is
    const struct {
        const char* name;
        std::function<void()> doubleClick;
        double from, to;
    } sources[] = {
        {"ecgDisplay0", [&] { QTest::mouseDClick(strip(), Qt::LeftButton, {}, QPoint(300, 50)); }, stripStart,
         stripEnd},
        {"ecgDisplay1", [&] { QTest::mouseDClick(monitor(1), Qt::LeftButton, {}, QPoint(100, 50)); },
         end - monitor(1)->getViewTime(), end},
        {"ecgDisplay2", [&] { QTest::mouseDClick(monitor(2), Qt::LeftButton, {}, QPoint(100, 50)); },
         end - monitor(2)->getViewTime(), end},
        {"trendGraphicBPM", [&] { QTest::mouseDClick(bpm->paintBox(), Qt::LeftButton, {}, onTheValueScale); }, 0, 5},
        {"trendGraphicSTLevel", [&] { QTest::mouseDClick(stLevel->paintBox(), Qt::LeftButton, {}, onTheValueScale); },
         selected - 5, selected + 5},
    };
    const int stored = studies.back()->getEventList()->getCount();
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        bool shown = false;
        ModalRunner<TFormEventEditor> runner([&](TFormEventEditor& dialog) {
            shown = true;
            EXPECT_EQ(dialog.description, "");
            EXPECT_NEAR(dialog.startTime * 86400, source.from, 1e-6);
            EXPECT_NEAR(dialog.endTime * 86400, source.to, 1e-6);
            EXPECT_TRUE(dialog.showInReport);
            EXPECT_EQ(dialog.action, 0);
            EXPECT_TRUE(dialog.rgAction->isVisible());
            dialog.reject();
        });
        source.doubleClick();
        EXPECT_TRUE(shown);
        EXPECT_EQ(trace.count(std::string("DobleClick fSession.") + source.name + " para agregar evento"), 1);
    }
    EXPECT_EQ(studies.back()->getEventList()->getCount(), stored);
    EXPECT_TRUE(printer.prints.empty());

    ModalRunner<TFormEventEditor> runner([](TFormEventEditor& dialog) {
        dialog.comboHistorial->setCurrentText("Mareo");
        dialog.edStartTime->setText("00:00:03");
        for (QRadioButton* choice : dialog.rgAction->findChildren<QRadioButton*>())
            if (choice->text() == "Ambas") choice->setChecked(true);
        dialog.accept();
    });
    QTest::mouseDClick(strip(), Qt::LeftButton, {}, QPoint(300, 50));
    ASSERT_TRUE(runner.answered());
    const TErgoEventList& events = *studies.back()->getEventList();
    ASSERT_EQ(events.getCount(), stored + 1);
    EXPECT_DOUBLE_EQ(events.getEvent(stored)->getPosition(), 3);
    EXPECT_NEAR(events.getEvent(stored)->getDuration(), stripEnd - 3, 1e-6);
    ASSERT_EQ(printer.prints.size(), 1u);
    EXPECT_NEAR(printer.prints[0].stripStart, stripStart, 1e-6);
    EXPECT_EQ(printer.prints[0].description, "Mareo");
}

// An event file that cannot be written (a folder stands in its place): each OK tells so in its box and keeps the
// editor open. Cancel then leaves the event in the study, unsaved, and prints nothing; OK once the file's place is
// free saves the event, added once, with the one left unsaved before it, and prints. The test goes on.
TEST_F(LiveTestTest, AnEventWhoseFileCannotBeWrittenKeepsTheEditorOpenUntilSavedOrCancelled)
{
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    playToTestTime(3.05);
    TErgoStudy* study = studies.back();
    const int stored = study->getEventList()->getCount();
    const std::filesystem::path file = database->getDataFolder() + "/" + studyFileName(study->getId(), ".events");
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "ocupado");

    class RecordingBoxes final : public Notifier {
    public:
        RecordingBoxes() { setNotifier(this); }
        ~RecordingBoxes() override { setNotifier(nullptr); }
        MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons, const std::string&) override
        {
            shown.push_back(text);
            return MessageAnswer::Ok;
        }
        std::vector<std::string> shown;
    } boxes;
    const struct {
        const char* description;
        int action;  // 0 keeps the event, 2 keeps and prints it
        bool freeAndRetry;  // else Cancel after the failed OK
        std::size_t prints;
    } marks[] = {{"Dolor precordial", 0, false, 0}, {"Mareo", 2, true, 1}};
    for (const auto& mark : marks) {
        bool openAfterFailure = false;
        bool closedBySave = false;
        ModalRunner<TFormEventEditor> runner([&](TFormEventEditor& dialog) {
            dialog.comboHistorial->setCurrentText(mark.description);
            dialog.rgAction->findChildren<QRadioButton*>().at(mark.action)->setChecked(true);
            dialog.accept();
            openAfterFailure = dialog.isVisible();
            if (!mark.freeAndRetry || !openAfterFailure) return;
            std::filesystem::remove_all(file);
            dialog.accept();
            closedBySave = !dialog.isVisible();
        });
        press(Qt::Key_Space);
        EXPECT_TRUE(runner.answered()) << mark.description;
        EXPECT_TRUE(openAfterFailure) << mark.description;
        EXPECT_EQ(closedBySave, mark.freeAndRetry) << mark.description;
        EXPECT_EQ(printer.prints.size(), mark.prints) << mark.description;
    }
    const std::string told = "\nEl cambio se conserva sin guardar y se guardará al cerrar el estudio.";
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const std::string& box : boxes.shown) {
        EXPECT_NE(box.find(file.string()), std::string::npos) << box;
        EXPECT_TRUE(box.ends_with(told)) << box;
    }
    ASSERT_EQ(study->getEventList()->getCount(), stored + 2);
    EXPECT_STREQ(study->getEventList()->getEvent(stored + 1)->getDescription(), "Mareo");
    EXPECT_TRUE(window->getManager()->isRecording());
    std::ifstream written(file);
    std::stringstream text;
    text << written.rdbuf();
    for (const auto& mark : marks)
        EXPECT_NE(text.str().find(mark.description), std::string::npos) << mark.description;
}

// The editor's own faults as the live test meets them: a description file that cannot be written still lets the
// marked event be stored, and Cancel after a half-typed time closes the editor and stores nothing.
TEST_F(LiveTestTest, AnEventIsStoredWhenTheDescriptionFileCannotBeWrittenAndCancelAfterABadTimeStoresNothing)
{
    TempFolder folder;
    editor.dataFolder = folder.path();
    std::filesystem::create_directory(folder.file("EVENTDESCRIPTIONS.AC"));  // its new file cannot be renamed there
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    playToTestTime(3.05);
    const TErgoEventList& events = *studies.back()->getEventList();
    const int stored = events.getCount();
    {
        ScriptedNotifier box(
            {ExpectedBox("No se pudo guardar la lista de descripciones: No se pudo guardar el "
                         "archivo '" +
                         folder.file("EVENTDESCRIPTIONS.AC") + "': Es una carpeta")});
        ModalRunner<TFormEventEditor> runner([](TFormEventEditor& dialog) {
            dialog.comboHistorial->setCurrentText("Dolor precordial");
            dialog.accept();
        });
        press(Qt::Key_Space);
        EXPECT_TRUE(runner.answered());
    }
    ASSERT_EQ(events.getCount(), stored + 1);
    EXPECT_STREQ(events.getEvent(stored)->getDescription(), "Dolor precordial");

    ScriptedNotifier none;
    ModalRunner<TFormEventEditor> runner([](TFormEventEditor& dialog) {
        dialog.comboHistorial->setCurrentText("Mareo");
        dialog.edStartTime->clear();
        dialog.edStartTime->setFocus();
        QTest::keyClicks(dialog.edStartTime, "2");
        QTest::mouseClick(dialog.findChild<QPushButton*>("btCancel"), Qt::LeftButton);
    });
    press(Qt::Key_Space);
    EXPECT_TRUE(runner.answered());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(events.getCount(), stored + 1);
    EXPECT_TRUE(printer.prints.empty());
    EXPECT_TRUE(window->getManager()->isRecording());
}

TEST_F(LiveTestTest, TheCloseWaitsForAWantedReadingAsksOnceKeepsTheTestOnNoAndATerminationEndsItWithoutAQuestion)
{
    TraceLines trace;
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    TErgoManager* manager = window->getManager();
    // The beat tone sounds only with its switch down, at the hidden track bars' 2100 Hz for 45 ms.
    playToTestTime(4);
    EXPECT_TRUE(beeps.tones().empty());
    click("sbSndEnd");
    playToTestTime(7.05);
    ASSERT_FALSE(beeps.tones().empty());
    for (const RecordingBeeper::Tone& tone : beeps.tones())
        EXPECT_EQ(tone, (RecordingBeeper::Tone{2100, 45}));
    press(Qt::Key_N);
    ASSERT_EQ(labelText("lbStage"), "1º Esfuerzo");

    // The exercise stage wants a reading that is still pending: Esc shows the pane, and the question waits for it
    // while the test goes on beneath.
    playToTestTime(12.05);
    ScriptedNotifier boxes;
    press(Qt::Key_Escape);
    ASSERT_TRUE(pane()->isVisible());
    EXPECT_TRUE(window->isVisible());
    const QString before = labelText("lbProtocolTimer");
    playToTestTime(15.05);
    EXPECT_NE(labelText("lbProtocolTimer"), before);
    window->close();  // the title bar's close joins the waiting one
    EXPECT_TRUE(window->isVisible());
    boxes.expect({"¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::No, "Atención"});
    typeReading("150", "95", "");
    // The question comes once the pane has gone.
    EXPECT_FALSE(pane()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.allShown(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(manager->isRecording());
    EXPECT_EQ(trace.count("Se cancela la finalización del estudio"), 1);

    // A termination ends the protocol without a question and closes.
    window->terminateTest();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(manager->isRecording());
    EXPECT_EQ(trace.count("Finaliza la adquisición del estudio"), 1);
    TErgoResultSet& results = *studies.back()->getResultSet();
    ASSERT_GE(results.sysBpPerStage().getCount(), 2);
    EXPECT_EQ(results.sysBpPerStage().getValue(0), 0);  // the rest stage's empty reading at N
    EXPECT_EQ(results.sysBpPerStage().getValue(1), 150);
}

// "Finalizar" while the pane asks for the stage's reading: the question waits for the pane, so that a Yes never
// ends the test without the stage's entry.
TEST_F(LiveTestTest, FinalizarWhileAReadingIsAskedForAsksOnlyOnceThePaneHasReported)
{
    ASSERT_NO_FATAL_FAILURE(recordUntilTheFirstExerciseReadingIsAskedFor());
    TErgoManager* manager = window->getManager();
    ScriptedNotifier question(
        {ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención")});
    QTest::mouseClick(child<QPushButton>("btEnd"), Qt::LeftButton);
    EXPECT_TRUE(manager->isRecording());
    ASSERT_TRUE(pane()->isVisible());
    typeReading("130", "85", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(manager->isRecording());
    const TValueArray& systolic = studies.back()->getResultSet()->sysBpPerStage();
    ASSERT_EQ(systolic.getCount(), 2);
    EXPECT_EQ(systolic.getValue(0), 0);
    EXPECT_EQ(systolic.getValue(1), 130);
}

// "Finalizar" while the pane is open is kept for after the reading, and the pane says so where the operator types.
TEST_F(LiveTestTest, FinalizarWhileThePaneIsOpenSaysInThePaneThatTheEndWaitsForTheReading)
{
    ASSERT_NO_FATAL_FAILURE(recordUntilTheFirstExerciseReadingIsAskedFor());
    auto* notice = pane()->findChild<QLabel*>("lbEndWaiting");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    QTest::mouseClick(child<QPushButton>("btEnd"), Qt::LeftButton);
    ASSERT_TRUE(pane()->isVisible());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "La prueba terminará después de esta presión: acéptela o cancélela.");
    EXPECT_TRUE(pane()->rect().contains(notice->geometry())) << "the notice is cut by the pane's edge";
    ScriptedNotifier question(
        {ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::No, "Atención")});
    typeReading("130", "85", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return question.allShown(); }));
    // The next reading's pane starts without it.
    pane()->showForStage("2º Esfuerzo");
    EXPECT_FALSE(notice->isVisible());
}

// The pause stops the belt: the stage's speed gives way to a sign that says so, until the belt runs again.
TEST_F(LiveTestTest, ThePauseShowsPlainlyThatTheBeltStandsWhileItDoes)
{
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    auto* name = child<QLabel>("lbSpeedName");
    auto* speed = child<QLabel>("lbSpeed");
    for (const bool paused : {true, false}) {
        click("sbSpeed");
        EXPECT_EQ(name->text(), paused ? "CINTA EN PAUSA" : "Velocidad");
        EXPECT_EQ(speed->isVisible(), !paused);
        const QImage shown = name->grab().toImage();
        const QRgb text = name->palette().color(QPalette::WindowText).rgb();
        const QRgb behind = shown.pixel(1, 1);
        EXPECT_GE(displays::contrastRatio(text, behind), paused ? 4.5 : 3.0) << name->text().toStdString();
    }
}

// "Finalizar" while an ended stage's pane is open and the current stage's reading is still due: the reading being
// typed is finished and kept, then the current stage's reading is asked for, and only then the question.
TEST_F(LiveTestTest, FinalizarWhileAnEndedStagesReadingIsTypedKeepsItAndAsksForTheCurrentStagesReadingNext)
{
    ASSERT_NO_FATAL_FAILURE(recordUntilTheFirstExerciseReadingIsAskedFor());
    TErgoManager* manager = window->getManager();
    playToTestTime(8 + 50 + 3);  // the clock has ended the first exercise stage
    ASSERT_EQ(labelText("lbStage"), "2º Esfuerzo");
    ASSERT_TRUE(pane()->isVisible());
    ASSERT_EQ(pane()->lblStage->text(), "1º Esfuerzo");
    QTest::keyClicks(pane()->edPAS, "150");
    ScriptedNotifier question;
    QTest::mouseClick(child<QPushButton>("btEnd"), Qt::LeftButton);
    ASSERT_TRUE(pane()->isVisible());
    EXPECT_EQ(pane()->lblStage->text(), "1º Esfuerzo");
    EXPECT_EQ(pane()->edPAS->text(), "150");
    QTest::keyClicks(pane()->edPAD, "95");
    QTest::keyClick(pane()->edPAD, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane()->isVisible(); }));
    EXPECT_EQ(pane()->lblStage->text(), "2º Esfuerzo");
    question.expect({"¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención"});
    typeReading("170", "100", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(manager->isRecording());
    const TValueArray& systolic = studies.back()->getResultSet()->sysBpPerStage();
    ASSERT_EQ(systolic.getCount(), 3);
    EXPECT_EQ(systolic.getValue(0), 0);
    EXPECT_EQ(systolic.getValue(1), 150);
    EXPECT_EQ(systolic.getValue(2), 170);
}

// "Finalizar" inside the automatic print of a stage change: the close goes on once the manager has finished the
// change, so the new stage's reading is asked for before the question and the stage keeps its entry.
TEST_F(LiveTestTest, FinalizarDuringAStageChangesPrintWaitsForTheChangeAndTheNewStagesReading)
{
    ASSERT_NO_FATAL_FAILURE(recordUntilTheFirstExerciseReadingIsAskedFor());
    TErgoManager* manager = window->getManager();
    typeReading("130", "85", "");
    ScriptedNotifier question(
        {ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención")});
    printer.duringPrint = [&] { QTest::mouseClick(child<QPushButton>("btEnd"), Qt::LeftButton); };
    playToTestTime(8 + 52);  // the first exercise stage ends by the clock and prints
    ASSERT_EQ(printer.prints.size(), 1u);
    // The close goes on from the event loop once the manager's call has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane()->isVisible(); }));
    EXPECT_TRUE(manager->isRecording());
    EXPECT_EQ(pane()->lblStage->text(), "2º Esfuerzo");
    typeReading("150", "90", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(manager->isRecording());
    const TValueArray& systolic = studies.back()->getResultSet()->sysBpPerStage();
    ASSERT_EQ(systolic.getCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(systolic.getValue(r), (std::vector<double>{0, 130, 150}[static_cast<std::size_t>(r)])) << r;
}

TEST_F(LiveTestTest, BeforeTheFirstBeatTheWindowClosesWithoutAQuestion)
{
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(3000);
    ScriptedNotifier none;  // any box fails the test
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LiveTestTest, ARampTestLabelsItsPhasesAloneShowsTheWorkloadAndAsksForTheExerciseReadingAtOnce)
{
    TErgoProtocol ramp;
    ramp.setName("Rampa");
    ramp.setType(TErgoProtocol::ERGOMETER);
    ramp.setMode(TErgoProtocol::RAMP);
    addStage(ramp, TErgoProtocolStage::REST, 60, false, false, 0).setParameter("workload", 0, "watts");
    addStage(ramp, TErgoProtocolStage::EXERCISE, 120, true, false, 0).setParameter("workload", 75, "watts");
    addStage(ramp, TErgoProtocolStage::RECOVERY, 60, false, false, 0).setParameter("workload", 25, "watts");
    openShown(ramp);
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    EXPECT_EQ(labelText("lbStage"), "Reposo");
    playToTestTime(8.05);
    press(Qt::Key_N);  // ramp mode records no empty reading from a command
    EXPECT_EQ(labelText("lbStage"), "Esfuerzo");
    const std::string units = window->getWorkloadUnits();
    EXPECT_EQ(labelText("lbWorkload"),
              QString::fromStdString(numberformat::formatPrintf(
                  ".", "%.1f %s", ramp.getStage(1).getParameter("workload", units.c_str()), units.c_str())));
    playToTestTime(8.25);  // the exercise phase's reading is asked for at its first block
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_EQ(studies.back()->getResultSet()->sysBpPerStage().getCount(), 0);
}

// A treadmill protocol that starts with ten seconds of rest without a reading: the stages after it are the tests'.
TErgoProtocol afterTenSecondsOfRest()
{
    TErgoProtocol protocol;
    protocol.setName("Prueba");
    protocol.setType(TErgoProtocol::TREADMILL);
    addStage(protocol, TErgoProtocolStage::REST, 10, false, false, 0);
    return protocol;
}

// A reading asked for near the end of an exercise stage may still be typed once the clock has moved on: it fills
// that stage's entry, which the pane keeps naming. The next stage's own entry never overtakes it: when that entry is
// due, it waits for the pane's.
TEST_F(LiveTestTest, APaneLeftOpenAcrossAStageChangeFillsTheEndedStagesEntryBeforeTheNextStagesEntry)
{
    TErgoProtocol protocol = afterTenSecondsOfRest();
    addStage(protocol, TErgoProtocolStage::EXERCISE, 40, true, false, 3);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 60, false, false, 1);
    const struct {
        const char* name;
        double answeredAt;  // test time
    } cases[] = {
        {"answered during recovery", 57},
        {"answered after recovery's entry fell due", 92.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openShown(protocol);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
        // The recording runs some 1.5 s behind the stream the driver is served.
        playToTestTime(32);  // 20 s before the exercise stage's planned end
        ASSERT_TRUE(pane()->isVisible());
        playToTestTime(c.answeredAt);  // the clock has ended the exercise stage
        EXPECT_EQ(labelText("lbStage"), "1º Recuperación");
        ASSERT_TRUE(pane()->isVisible());
        EXPECT_EQ(pane()->lblStage->text(), "1º Esfuerzo");
        const TValueArray& systolic = studies.back()->getResultSet()->sysBpPerStage();
        EXPECT_EQ(systolic.getCount(), 1);
        typeReading("140", "90", "tarde");
        playToTestTime(92.5);  // recovery's own entry, 20 s before its planned end
        EXPECT_FALSE(pane()->isVisible());
        const std::vector<double> expected{0, 140, 0};
        ASSERT_EQ(systolic.getCount(), static_cast<int>(expected.size()));
        for (int r = 0; r < systolic.getCount(); ++r)
            EXPECT_EQ(systolic.getValue(r), expected[static_cast<std::size_t>(r)]) << r;
    }
}

// The operator is still typing the first exercise stage's reading when the clock or a command has moved on and the
// next stage's reading falls due: the pane keeps what was typed for the stage it named, and the stage after it gets
// its own prompt next, or, when it ended unasked, a missing entry.
TEST_F(LiveTestTest, AReadingTypedForAnEndedStageIsNeverReplacedByTheNextStagesPrompt)
{
    TErgoProtocol protocol = afterTenSecondsOfRest();
    addStage(protocol, TErgoProtocolStage::EXERCISE, 30, true, false, 3);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 30, true, false, 4);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 60, false, false, 1);
    const struct {
        const char* name;
        bool next;          // "Próxima etapa" in the second exercise stage before its reading is due
        double finishedAt;  // test time the operator finishes the reading
        const char* stageThen;
        std::vector<double> systolic;  // once the second exercise stage's prompt, if any, was answered with 160
    } cases[] = {
        {"finished once the next stage's reading is due", false, 53, "2º Esfuerzo", {0, 150, 160}},
        {"finished after the next stage ended", false, 75, "1º Recuperación", {0, 150, 0}},
        {"the next stage ended by its command", true, 48, "1º Recuperación", {0, 150, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openShown(protocol);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
        playToTestTime(23);  // 20 s before the first exercise stage's planned end
        ASSERT_TRUE(pane()->isVisible());
        playToTestTime(45);
        ASSERT_EQ(labelText("lbStage"), "2º Esfuerzo");
        QTest::keyClicks(pane()->edPAS, "150");
        if (c.next) QTest::mouseClick(child<QPushButton>("btNextStage"), Qt::LeftButton);
        playToTestTime(c.finishedAt);
        EXPECT_EQ(labelText("lbStage"), c.stageThen);
        ASSERT_TRUE(pane()->isVisible());
        EXPECT_EQ(pane()->lblStage->text(), "1º Esfuerzo");
        EXPECT_EQ(pane()->edPAS->text(), "150");
        const TValueArray& systolic = studies.back()->getResultSet()->sysBpPerStage();
        EXPECT_EQ(systolic.getCount(), 1);
        QTest::keyClicks(pane()->edPAD, "95");
        QTest::keyClick(pane()->edPAD, Qt::Key_Return);
        playToTestTime(c.finishedAt + 0.5);
        if (c.systolic.back() == 160) {
            ASSERT_TRUE(pane()->isVisible());
            EXPECT_EQ(pane()->lblStage->text(), "2º Esfuerzo");
            EXPECT_TRUE(pane()->edPAS->text().isEmpty());
            typeReading("160", "100", "");
        }
        EXPECT_FALSE(pane()->isVisible());
        ASSERT_EQ(systolic.getCount(), static_cast<int>(c.systolic.size()));
        for (int r = 0; r < systolic.getCount(); ++r)
            EXPECT_EQ(systolic.getValue(r), c.systolic[static_cast<std::size_t>(r)]) << r;
    }
}

// "Finalizar" in the first recovery stage while its reading is typed, and the question left open past the stage's
// planned end: the stage the question was asked in is the one that ends. A Yes stores no stage after it (no stage
// without its entry, no end event for it); a No lets the held stage change happen at once.
TEST_F(LiveTestTest, TheEndQuestionLeftOpenAcrossAStageEndStartsNoStage)
{
    TErgoProtocol protocol = afterTenSecondsOfRest();
    addStage(protocol, TErgoProtocolStage::EXERCISE, 30, true, false, 3);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 40, true, false, 1);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 40, true, false, 0.5);
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "Yes" : "No");
        openShown(protocol);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        TErgoManager* manager = window->getManager();
        ASSERT_TRUE(manager->isRecording());
        playToTestTime(23);
        ASSERT_TRUE(pane()->isVisible());
        typeReading("150", "90", "");
        playToTestTime(63);  // 20 s before the first recovery stage's planned end
        ASSERT_EQ(labelText("lbStage"), "1º Recuperación");
        ASSERT_TRUE(pane()->isVisible());
        QTest::mouseClick(child<QPushButton>("btEnd"), Qt::LeftButton);
        SlowAnswers question({{"¿Desea finalizar el protocolo?", MessageButtons::YesNo, answer, "Atención"}});
        question.whileOpen = [&] { playToTestTime(87); };  // past the stage's planned end at 80 s
        typeReading("130", "80", "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return question.allShown(); }));
        if (answer == MessageAnswer::No) {
            EXPECT_TRUE(manager->isRecording());
            playToTestTime(87.5);
            EXPECT_EQ(labelText("lbStage"), "2º Recuperación");
        }

        const TErgoProtocol& stored = *studies.back()->getProtocol();
        TErgoResultSet& results = *studies.back()->getResultSet();
        const TErgoEventList& events = *studies.back()->getEventList();
        ASSERT_EQ(stored.getStageCount(), 3);
        EXPECT_EQ(stored.getStage(2).getPhase(), TErgoProtocolStage::RECOVERY);
        EXPECT_GT(stored.getStage(2).getDuration(), 44);
        ASSERT_EQ(events.getCount(), 3);
        EXPECT_STREQ(events.getEvent(2)->getDescription(), "Fin de etapa 1º Recuperación");
        if (answer == MessageAnswer::Yes) {
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(manager->isRecording());
            const std::vector<double> systolic{0, 150, 130};
            ASSERT_EQ(results.sysBpPerStage().getCount(), 3);
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(results.sysBpPerStage().getValue(r), systolic[static_cast<std::size_t>(r)]) << r;
            for (int r = 1; r < 3; ++r)
                EXPECT_GT(results.dpPerStage().getValue(r), 0) << r;
        } else {
            window->terminateTest();
        }
    }
}

TEST_F(LiveTestTest, TheCursorsPageListsEachLeadsLastSTLevelWhileRecordingAndDashesBelowATenth)
{
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("tsAverage"));
    const double levels[] = {0.05, -0.09, -0.1, 0.1, 0.26};
    const char* shown[] = {"---", "---", "-0.1", "+0.1", "+0.3"};
    TErgoResultSet& results = *studies.back()->getResultSet();
    for (int lead = 0; lead < 5; ++lead)
        results.stLevelTrend(lead).add(1e6, levels[lead]);  // the newest point, whatever the beats added
    window->newData();
    auto* list = child<QTreeWidget>("lvST");
    ASSERT_EQ(list->columnCount(), kLeads + 1);
    EXPECT_EQ(list->headerItem()->text(0), "canal");
    EXPECT_EQ(list->headerItem()->text(1), "I");
    QTreeWidgetItem* row = list->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), "ST");
    for (int lead = 0; lead < 5; ++lead)
        EXPECT_EQ(row->text(lead + 1), shown[lead]) << lead;
}

TEST_F(LiveTestTest, EveryCloseHidesTheLeadPlacementWindowAlsoWhenTheTestGoesOn)
{
    TFormDerivationImage picture(nullptr, [] { return std::string(); });
    derivationImage = &picture;
    enum class Close { BeforeTheFirstBeat, AnsweredNo, AnsweredYes, Terminated };
    for (const Close close : {Close::BeforeTheFirstBeat, Close::AnsweredNo, Close::AnsweredYes, Close::Terminated}) {
        SCOPED_TRACE(static_cast<int>(close));
        openShown();
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(close == Close::BeforeTheFirstBeat ? 3000 : 9000);
        click("sbDerivation");
        ASSERT_TRUE(picture.isVisible());
        ScriptedNotifier question;
        if (close == Close::AnsweredNo || close == Close::AnsweredYes)
            question.expect({"¿Desea finalizar el protocolo?", MessageButtons::YesNo,
                             close == Close::AnsweredNo ? MessageAnswer::No : MessageAnswer::Yes, "Atención"});
        if (close == Close::Terminated)
            window->terminateTest();
        else
            window->close();
        EXPECT_FALSE(picture.isVisible());
        EXPECT_EQ(window->isVisible(), close == Close::AnsweredNo);
    }
}

TEST_F(LiveTestTest, AnErrorArrivingDuringTheQuestionIsShownAndChangesNothing)
{
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    TErgoManager* manager = window->getManager();
    ASSERT_TRUE(manager->isRecording());
    playToTestTime(8.05);  // a rate is measured: Esc may end the test
    // The source fails while the question waits for the operator; the driver goes on beneath the box.
    class QuestionWithError final : public Notifier {
    public:
        explicit QuestionWithError(ScriptedSource& source) : source_(source) { setNotifier(this); }
        ~QuestionWithError() override { setNotifier(nullptr); }
        MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons, const std::string&) override
        {
            shown.push_back(text);
            if (text == "¿Desea finalizar el protocolo?") {
                source_.raiseErrorAt(source_.position() + 200);
                source_.holdAt(source_.position() + 500);
                EXPECT_TRUE(source_.runUntilWaiting());
                return MessageAnswer::No;
            }
            return MessageAnswer::Ok;
        }
        std::vector<std::string> shown;

    private:
        ScriptedSource& source_;
    } boxes(*source);
    press(Qt::Key_Escape);
    EXPECT_EQ(boxes.shown,
              (std::vector<std::string>{"¿Desea finalizar el protocolo?", TErgoManager::kCommunicationErrorText}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(manager->isRecording());
    EXPECT_EQ(window->getManager(), manager);
}

TEST_F(LiveTestTest, ATerminationSavesAConclusionTypedDuringTheTestWithoutAQuestion)
{
    openShown();
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("tabSheetConclusion"));
    QTextEdit* text = window->getConclusionView()->findChild<TFrameRichEdit*>("frmConclusionEdit")->textControl();
    text->setFocus();
    QTest::keyClicks(text, "Prueba negativa");
    ScriptedNotifier none;  // any box fails the test
    window->terminateTest();
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(std::string(studies.back()->getInfo("conclusion")).find("Prueba negativa"), std::string::npos);
}

// Every window key in every state of the test, in the order an operator reaches the states: the key line is traced
// unless a tab stop has the focus, and the command runs only where the state and the guard allow it.
TEST_F(LiveTestTest, EachKeyActsOnlyInTheStatesThatAllowItsCommand)
{
    openShown();
    enum class Acts { Nothing, Command, NotSeen };  // NotSeen: the focused control takes the key
    struct Step {
        const char* moment;
        std::function<void()> reach;
        Qt::Key key;
        Acts acts;
    };
    // The operator's click on a monitor leaves the keys to the window.
    const auto onMonitor = [&] { QTest::mouseClick(monitor(1), Qt::LeftButton); };
    const auto start = [&] {
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        onMonitor();
    };
    // The first block of the recording: the stage timer still reads 00:00.
    const auto firstRecordedBlock = [&] {
        for (int sample = 3100; !window->getManager()->isRecording() && sample < 20000; sample += kStep)
            playTo(sample);
        ASSERT_EQ(labelText("lbStageTimer"), "00:00");
    };
    const auto stageSeconds = [&](double seconds) {
        return [&, seconds] {
            playToTestTime(static_cast<int>(window->getManager()->getTime()) + seconds + 0.05);
            ASSERT_NE(labelText("lbStageTimer"), "00:00");
        };
    };
    const auto focusScale = [&] { child<QComboBox>("cbScale")->setFocus(); };
    const auto none = [] {};
    const Step steps[] = {
        {"monitoring", onMonitor, Qt::Key_Space, Acts::Nothing},
        {"monitoring", none, Qt::Key_N, Acts::Nothing},
        {"monitoring", none, Qt::Key_R, Acts::Nothing},
        {"monitoring", none, Qt::Key_Escape, Acts::Nothing},
        {"waiting for the first beat", start, Qt::Key_Space, Acts::Nothing},
        {"waiting for the first beat", [&] { playTo(3000); }, Qt::Key_N, Acts::Nothing},
        {"waiting for the first beat", none, Qt::Key_R, Acts::Nothing},
        {"waiting for the first beat", none, Qt::Key_Escape, Acts::Nothing},
        {"rest at 00:00", firstRecordedBlock, Qt::Key_N, Acts::Nothing},
        {"rest at 00:00", none, Qt::Key_Escape, Acts::Nothing},
        {"rest at 00:00", none, Qt::Key_Space, Acts::Command},
        {"rest later",
         [&] {
             stageSeconds(8)();
             onMonitor();
         },
         Qt::Key_R, Acts::Nothing},  // no recovery from rest
        {"rest later, a tab stop focused", focusScale, Qt::Key_N, Acts::NotSeen},
        {"rest later, a tab stop focused", focusScale, Qt::Key_Escape, Acts::NotSeen},
        {"rest later, a tab stop focused", focusScale, Qt::Key_Space, Acts::NotSeen},
        {"rest later", onMonitor, Qt::Key_N, Acts::Command},
        {"exercise at 00:00", none, Qt::Key_R, Acts::Nothing},
        {"exercise at 00:00", none, Qt::Key_N, Acts::Nothing},
        {"exercise later, a tab stop focused",
         [&] {
             stageSeconds(2)();
             focusScale();
         },
         Qt::Key_R, Acts::NotSeen},
        {"exercise later", onMonitor, Qt::Key_R, Acts::Command},
        // R asked for the exercise stage's pending reading first: the pane takes Esc as its "Cancelar".
        {"recovery at 00:00, the reading's pane shown", [&] { ASSERT_TRUE(pane()->isVisible()); }, Qt::Key_Escape,
         Acts::NotSeen},
        {"recovery at 00:00",
         [&] {
             EXPECT_FALSE(pane()->isVisible());
             onMonitor();
         },
         Qt::Key_Escape, Acts::Nothing},
        {"recovery at 00:00", none, Qt::Key_R, Acts::Nothing},
        {"recovery later", stageSeconds(2), Qt::Key_R, Acts::Nothing},  // recovery already
        {"recovery later", none, Qt::Key_Escape, Acts::Command},
    };
    const std::map<Qt::Key, std::string> keyLines = {{Qt::Key_Space, "Teclado fSession.VK_SPACE"},
                                                     {Qt::Key_N, "Teclado fSession.n"},
                                                     {Qt::Key_R, "Teclado fSession.r"},
                                                     {Qt::Key_Escape, "Teclado fSession.VK_ESCAPE"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.moment) + ", key " + keyLines.at(step.key));
        step.reach();
        const bool acts = step.acts == Acts::Command;
        TraceLines trace;
        const QString stage = labelText("lbStage");
        ScriptedNotifier question;  // the end's question, answered No, where Esc acts; no box elsewhere
        if (acts && step.key == Qt::Key_Escape)
            question.expect({"¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::No, "Atención"});
        ModalRunner<TFormEventEditor> editorShown([](TFormEventEditor& dialog) { dialog.reject(); });
        window->activateWindow();  // again after a modal dialog
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : window.get(), step.key);
        QTest::qWait(0);
        EXPECT_EQ(trace.count(keyLines.at(step.key)), step.acts == Acts::NotSeen ? 0 : 1);
        EXPECT_EQ(editorShown.answered(), acts && step.key == Qt::Key_Space);
        EXPECT_EQ(labelText("lbStage") != stage, acts && (step.key == Qt::Key_N || step.key == Qt::Key_R));
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(labelText("lbStage"), "1º Recuperación");
    EXPECT_TRUE(window->getManager()->isRecording());
}

TEST_F(LiveTestTest, TheAutomaticAndTheOperatorsPrintsPutTheirPagesOnPaperAndAPrinterThatFailsNeverStopsTheTest)
{
    registerReportViews();
    TempFolder folder;
    bool failing = false;
    std::vector<QString> pages;
    PageStripPrinter paper([&](const PreparedReport& page) {
        if (failing) return QString("No hay ninguna impresora predeterminada.");
        pages.push_back(QString::fromStdString(folder.file("tira-" + std::to_string(pages.size()) + ".pdf")));
        return ReportPdfWriter::write(page, pages.back(), "Tira");
    });
    stripPrinter = &paper;
    ASSERT_NO_FATAL_FAILURE(recordUntilTheFirstExerciseReadingIsAskedFor());
    typeReading("130", "85", "");
    playToTestTime(8 + 35.05);
    press(Qt::Key_R);  // the first exercise stage ends and prints itself
    paper.finish();
    ASSERT_EQ(pages.size(), 1u);
    const TErgoEventList& events = *studies.back()->getEventList();
    const double stageEnd = events.getEvent(events.getCount() - 1)->getPosition();
    const int first = static_cast<int>(std::ceil(stageEnd - 5));
    const QString automatic = pdfcheck::pageText(pages[0], 1);
    for (const QString& shown : {QString::fromUtf8("Impresión automática: 1º Esfuerzo"), QString("2.7 km/h - "),
                                 QString("130/85 mmHg"), QString::asprintf("00:00:%02d", first)})
        EXPECT_TRUE(automatic.contains(shown)) << shown.toStdString() << "\n" << automatic.toStdString();

    // The print button, then "Ambas" on a printer that fails: told once, and the test goes on to its end.
    const auto printWith = [&](const char* action) {
        ModalRunner<TFormEventEditor> runner([&](TFormEventEditor& dialog) {
            dialog.comboHistorial->setCurrentText("Dolor precordial");
            for (QRadioButton* choice : dialog.rgAction->findChildren<QRadioButton*>())
                if (choice->text() == action) choice->setChecked(true);
            dialog.accept();
        });
        click("tbPrint");
        EXPECT_TRUE(runner.answered());
    };
    playToTestTime(8 + 38);
    printWith("Imprimir");
    paper.finish();
    ASSERT_EQ(pages.size(), 2u);
    const QString printed = pdfcheck::pageText(pages[1], 1);
    EXPECT_TRUE(printed.contains("Dolor precordial")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("1.0 km/h - ")) << printed.toStdString();  // the recovery stage's workload
    failing = true;
    {
        ScriptedNotifier boxes({ExpectedBox("No hay ninguna impresora predeterminada.", MessageButtons::Ok,
                                            MessageAnswer::Ok, "Atención")});
        printWith("Ambas");
        paper.finish();
    }
    EXPECT_EQ(pages.size(), 2u);
    ScriptedNotifier question(
        {ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención")});
    press(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->getManager()->isRecording());
}

// While recording, each beat scrolls the strip to end with it and selects it while "checkAutoStep" is down, and
// leaves the strip where it is once the switch is up; the stage gauge counts the stage's whole seconds against its
// plan, from 0 at the stage's first block to full, where it stays while the last stage runs past its plan.
TEST_F(LiveTestTest, TheStripFollowsEachBeatOnlyWithAutoStepAndTheStageGaugeCountsToItsPlan)
{
    TErgoProtocol protocol;
    protocol.setType(TErgoProtocol::TREADMILL);
    addStage(protocol, TErgoProtocolStage::REST, 20, false, false, 0);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 10, false, false, 3);
    openShown(protocol);
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    LastBeat last;
    window->getManager()->addObserver(&last);
    auto* gauge = child<Gauge>("gaugeStageProgress");
    // Whole blocks up to the block after which the stage has run that long.
    const auto playToStageSecond = [&](int seconds) {
        TErgoManager& manager = *window->getManager();
        while (manager.getStageTime() < seconds) {
            const int blocks = static_cast<int>((seconds - manager.getStageTime()) * kRateHz / kStep) - 1;
            playTo(source->position() + std::max(1, blocks) * kStep);
        }
        ASSERT_EQ(labelText("lbStageTimer"), QString::asprintf("00:%2.2i", seconds));
    };
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());

    ASSERT_TRUE(tool("checkAutoStep")->isChecked());
    playToStageSecond(10);
    EXPECT_EQ(gauge->progress(), 50);
    ASSERT_GE(last.id, 0);
    EXPECT_EQ(strip()->selectedBeatId(), last.id);
    EXPECT_DOUBLE_EQ(strip()->startTime(), std::max(0.0, last.end - strip()->span()));

    click("checkAutoStep");
    const int selected = strip()->selectedBeatId();
    const double start = strip()->startTime();
    playToStageSecond(15);
    EXPECT_NE(last.id, selected);
    EXPECT_EQ(strip()->selectedBeatId(), selected);
    EXPECT_EQ(strip()->startTime(), start);

    press(Qt::Key_N);  // the last stage, of 10 s, run for 15 s
    playTo(source->position() + kStep);
    EXPECT_EQ(labelText("lbStageTimer"), "00:00");
    EXPECT_EQ(gauge->progress(), 0);
    playToStageSecond(5);
    EXPECT_EQ(gauge->progress(), 50);
    playToStageSecond(15);
    EXPECT_EQ(gauge->progress(), 100);
    window = nullptr;  // the manager tells the observer nothing more
}

// N in a stage that wants no reading: in stage mode, more than 20 s before its planned end it records the stage's
// empty reading, and later the reading due at 20 s before the end was already recorded, so the stage keeps one
// entry either way; in ramp mode a command never records one.
TEST_F(LiveTestTest, NextInAStageThatWantsNoReadingLeavesItExactlyTheEntryItsModeGivesIt)
{
    struct Case {
        int mode;
        int nextAtSecond;
        int entries;
    } const cases[] = {{TErgoProtocol::STAGE, 5, 1},
                       {TErgoProtocol::STAGE, 15, 1},
                       {TErgoProtocol::RAMP, 5, 0},
                       {TErgoProtocol::RAMP, 15, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mode == TErgoProtocol::RAMP ? "ramp, N at " : "stages, N at ") +
                     std::to_string(c.nextAtSecond) + " s");
        TErgoProtocol protocol;
        protocol.setType(TErgoProtocol::TREADMILL);
        protocol.setMode(c.mode);
        addStage(protocol, TErgoProtocolStage::REST, 30, false, false, 0);
        addStage(protocol, TErgoProtocolStage::EXERCISE, 30, false, false, 3);
        openShown(protocol);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        TErgoManager& manager = *window->getManager();
        ASSERT_TRUE(manager.isRecording());
        while (manager.getStageTime() < c.nextAtSecond) {
            const int blocks = static_cast<int>((c.nextAtSecond - manager.getStageTime()) * kRateHz / kStep) - 1;
            playTo(source->position() + std::max(1, blocks) * kStep);
        }
        press(Qt::Key_N);
        ASSERT_EQ(labelText("lbStage"), c.mode == TErgoProtocol::RAMP ? "Esfuerzo" : "1º Esfuerzo");
        playTo(source->position() + 20 * kStep);
        TErgoResultSet& results = *studies.back()->getResultSet();
        ASSERT_EQ(results.sysBpPerStage().getCount(), c.entries);
        if (c.entries == 1) {
            EXPECT_EQ(results.sysBpPerStage().getValue(0), 0);
            EXPECT_EQ(results.diaBpPerStage().getValue(0), 0);
        }
        EXPECT_EQ(results.sysBpTrend().getCount(), 0);  // no point for an empty reading
        window = nullptr;
    }
}

// Protocols at their edges: a single stage never offers "Siguiente etapa" and ends by Esc; a stage planned under a
// second asks for its reading at once with an empty gauge; "Recuperación" without a recovery stage ahead changes
// nothing; a last stage run for twice its plan keeps a full gauge and still ends by Esc.
TEST_F(LiveTestTest, ProtocolsAtTheirEdgesKeepTheGaugeTheReadingAndTheCommandsRight)
{
    struct Stage {
        int phase;
        double seconds;
        bool takeBP;
    };
    const struct {
        const char* name;
        std::vector<Stage> stages;
        double recoveryAt;  // test time of an R in an exercise stage that is not the last; 0: none
        const char* lastStage;
        double lastStageEnd;  // test time at which the last stage has run twice its plan
    } cases[] = {
        {"a single stage of 0 s", {{TErgoProtocolStage::EXERCISE, 0, true}}, 0, "1º Esfuerzo", 8},
        {"a single stage of 0.5 s", {{TErgoProtocolStage::EXERCISE, 0.5, true}}, 0, "1º Esfuerzo", 8},
        {"no recovery stage",
         {{TErgoProtocolStage::REST, 5, false},
          {TErgoProtocolStage::EXERCISE, 5, false},
          {TErgoProtocolStage::EXERCISE, 5, false}},
         8,
         "2º Esfuerzo",
         20},
        {"the recovery stage behind",
         {{TErgoProtocolStage::REST, 5, false},
          {TErgoProtocolStage::RECOVERY, 5, false},
          {TErgoProtocolStage::EXERCISE, 5, false},
          {TErgoProtocolStage::EXERCISE, 5, false}},
         13,
         "2º Esfuerzo",
         25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TErgoProtocol protocol;
        protocol.setType(TErgoProtocol::TREADMILL);
        for (const Stage& stage : c.stages)
            addStage(protocol, stage.phase, stage.seconds, stage.takeBP, false, 3);
        openShown(protocol);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
        auto* gauge = child<Gauge>("gaugeStageProgress");
        const bool single = c.stages.size() == 1;
        EXPECT_EQ(child<QPushButton>("btNextStage")->isEnabled(), !single);
        if (single) {
            playTo(source->position() + kStep);
            EXPECT_EQ(gauge->progress(), 0);
            ASSERT_TRUE(pane()->isVisible());
            typeReading("120", "80", "");
        }
        if (c.recoveryAt > 0) {
            playToTestTime(c.recoveryAt);
            const QString stage = labelText("lbStage");
            ASSERT_TRUE(child<QPushButton>("btRecovery")->isEnabled());
            QTest::mouseClick(monitor(1), Qt::LeftButton);
            press(Qt::Key_R);
            EXPECT_EQ(labelText("lbStage"), stage);
        }
        playToTestTime(c.lastStageEnd);
        EXPECT_EQ(labelText("lbStage"), c.lastStage);
        EXPECT_FALSE(child<QPushButton>("btNextStage")->isEnabled());
        EXPECT_EQ(gauge->progress(), single ? 0 : 100);
        const int stages = studies.back()->getProtocol()->getStageCount();
        QTest::mouseClick(monitor(1), Qt::LeftButton);
        press(Qt::Key_R);
        EXPECT_EQ(studies.back()->getProtocol()->getStageCount(), stages);
        {
            ScriptedNotifier question(
                {ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención")});
            press(Qt::Key_Escape);
        }
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->getManager()->isRecording());
        const TValueArray& systolic = studies.back()->getResultSet()->sysBpPerStage();
        if (single) {
            ASSERT_GE(systolic.getCount(), 1);
            EXPECT_EQ(systolic.getValue(0), 120);
        }
        window = nullptr;
    }
}

// The stage's targets show in the units the program works in, converted from the protocol's.
TEST_F(LiveTestTest, TheTargetsShowInTheWorkingUnits)
{
    struct Case {
        int type;
        const char* speedUnits;
        const char* workloadUnits;
        const char* label;
        QString shown;
    } const cases[] = {{TErgoProtocol::TREADMILL, "km/h", "watts", "lbSpeed", "8.0 km/h"},
                       {TErgoProtocol::TREADMILL, "mph", "watts", "lbSpeed", "5.0 mph"},
                       {TErgoProtocol::ERGOMETER, "km/h", "watts", "lbWorkload", "100.0 watts"},
                       {TErgoProtocol::ERGOMETER, "km/h", "kgm/min", "lbWorkload", "600.0 kgm/min"}};
    const char* const keys[] = {"workingUnits/treadmillSpeed", "workingUnits/treadmillIncline",
                                "workingUnits/ergometerWorkload"};
    std::vector<std::string> stored;
    for (const char* key : keys)
        stored.push_back(database->readConfig(key));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        database->writeConfig("workingUnits/treadmillSpeed", c.speedUnits);
        database->writeConfig("workingUnits/treadmillIncline", "%");
        database->writeConfig("workingUnits/ergometerWorkload", c.workloadUnits);
        TErgoProtocol protocol;
        protocol.setType(c.type);
        addStage(protocol, TErgoProtocolStage::REST, 60, false, false, 8.04672).setParameter("workload", 100, "watts");
        openShown(protocol);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
        EXPECT_EQ(labelText(c.label), c.shown);
        if (c.type == TErgoProtocol::TREADMILL) {
            EXPECT_EQ(labelText("lbIncline"), "4.0 %");
        }
        window = nullptr;
    }
    for (std::size_t k = 0; k < stored.size(); ++k)
        database->writeConfig(keys[k], stored[k].c_str());
}

}  // namespace live_test_test
