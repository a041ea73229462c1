// "Nuevo estudio" on screen from end to end, as a user runs it: the real main
// window, study data dialog with the protocol editor, live window and review
// window over the real database, the demonstration transport replaying a
// generated recording faster than the unit, and every step given by Qt Test
// input: Ctrl+N, the patient typed, a short protocol of the data folder
// chosen, "Comenzar", "Iniciar", a reading, "Finalizar" and "Sí".

#include <algorithm>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/TerminationSignals.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "devices/ErgoDevice.h"
#include "devices/ErgoSimulatorConnection.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "platform/qt/DisplayFormat.h"
#include "platform/qt/QtMainThread.h"
#include "session/ErgoManager.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/SettingsStore.h"
#include "storage/StudyFileNames.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "support/ModalRunner.h"
#include "support/ReplayUnitTiming.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/BirthDateEdit.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/StudyFolder.h"
#include "ui/dialogs/StudyList.h"
#include "ui/main/MainForm.h"
#include "ui/main/NewTestFixture.h"
#include "ui/review/FormStudy.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPanes.h"
#include "ui/session/FormPreStudyDialog.h"
#include "ui/session/FormSession.h"
#include "ui/session/FrameSetBloodPressure.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameProtocolEdit.h"

namespace new_test_on_screen_test {

namespace {

// The replay runs this many times faster than the unit.
constexpr int kPace = 8;
constexpr int kWaitMs = 60000;
constexpr int kStageSeconds = 20;

// Rest, exercise and recovery of 20 s each on the treadmill; the exercise stage wants a reading.
TErgoProtocol shortTreadmillProtocol()
{
    TErgoProtocol protocol;
    protocol.setName("Corta");
    protocol.setType(TErgoProtocol::TREADMILL);
    const int phases[] = {TErgoProtocolStage::REST, TErgoProtocolStage::EXERCISE, TErgoProtocolStage::RECOVERY};
    for (int phase : phases) {
        TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
        stage.setPhase(phase);
        stage.setDuration(kStageSeconds);
        stage.setParameter("speed", phase == TErgoProtocolStage::EXERCISE ? 4 : 1, "km/h");
        stage.setParameter("incline", 2, "%");
        stage.setTakeBP(phase == TErgoProtocolStage::EXERCISE);
    }
    return protocol;
}

// Two minutes at 85 bpm, longer than the test, so the replay never starts again.
std::string recordingBytes()
{
    ecgsynth::SynthOptions options;
    options.seed = 11;
    options.course = ecgsynth::RateCourse::constant(85, 120);
    return ecgsynth::EcgSynthesizer::synthesize(options).unitStream(ErgoDevice::DEVICE_ID);
}

// The live window once its monitor shows the ECG, before the test starts.
void waitForTheMonitor(TFormSession& window)
{
    auto* wait = window.findChild<QLabel*>("panelWaitMessage");
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wait->isVisible(); }, kWaitMs)) << "the monitor never started";
}

// "Iniciar", and the first beat that starts the protocol.
void startTheTest(TFormSession& window)
{
    QTest::mouseClick(window.findChild<QPushButton*>("btStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.getManager()->isRecording(); }, kWaitMs)) << "no first beat";
}

// The person at the live window: starts the test, types the exercise stage's reading, and ends the test with
// "Finalizar" and "Sí" once every stage has run its time.
void runTheTest(TFormSession& window)
{
    waitForTheMonitor(window);
    startTheTest(window);
    TErgoManager& manager = *window.getManager();

    auto* pane = window.findChild<TFrameSetBloodPressure*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isVisible(); }, kWaitMs)) << "no reading asked for";
    QTest::keyClicks(pane->edPAS, "135");
    QTest::keyClicks(pane->edPAD, "85");
    QTest::keyClick(pane->edComment, Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.getTime() >= 3 * kStageSeconds + 1; }, kWaitMs));
    ScriptedNotifier question(
        {ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención")});
    QTest::mouseClick(window.findChild<QPushButton*>("btEnd"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(manager.isRecording());
}

class NewTestOnScreenTest : public ::testing::Test {
protected:
    NewTestOnScreenTest()
    {
        setMainThread(&mainThread);
        MainFormServices services = newtest::demonstrationServices(home, windows, recording, recordingBytes());
        services.makeReviewWindow = [](TErgoStudy* study) -> ReviewWindow* {
            return new TFormStudy(nullptr, study, reviewPanes());
        };
        services.newTest.makeTransport = [this](const std::string&) {
            auto replay = std::make_unique<ErgoSimulatorConnection>(recording, 1, ErgoDevice::kFrameBytes);
            replay->setPace(kPace);
            UnitTransport transport;
            transport.connection = std::move(replay);
            transport.deviceTiming = kReplayUnitTiming;
            return transport;
        };
        window = std::make_unique<TMainForm>(std::move(services));
        windows.eventEditor = new TFormEventEditor(window.get());
        registerReviewPanes(windows.eventEditor);
        windows.protocolStageEdit = new TFormProtocolStageEdit(window.get());
        frame = new TFrameProtocolEdit(windows.protocolStageEdit);
        windows.studyData = new TFormStudyData(window.get(), frame);
        windows.preStudyDialog = new TFormPreStudyDialog(window.get());
        windows.openStudy = new TFormOpenStudy(window.get());
        ergoDatabase->saveProtocol("Corta", shortTreadmillProtocol());
    }
    ~NewTestOnScreenTest() override
    {
        std::vector<TErgoStudy*> studies;
        for (QMdiSubWindow* frame : window->workspace->subWindowList())
            studies.push_back(static_cast<ReviewWindow*>(frame->widget())->getStudy());
        window->workspace->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (TErgoStudy* study : studies)
            ergoDatabase->closeStudy(study);
        window.reset();
        setMainThread(nullptr);
    }

    // Ctrl+N, the patient typed on the data page, the protocol chosen on its page, "Comenzar".
    void newTestThroughTheKeyboard()
    {
        ModalRunner<TFormStudyData> studyData([this](TFormStudyData& dialog) {
            // The offscreen platform leaves activation to the program: a desktop activates a modal dialog itself.
            QApplication::setActiveWindow(&dialog);
            QTest::keyClicks(dialog.edSurname, "Rosales");
            QTest::keyClicks(dialog.edName, "Ines");
            dialog.dtBirthDate->setFocus();
            dialog.dtBirthDate->setDate(QDate(1961, 4, 12));
            // Leaving the date field works out the age.
            for (const auto& [field, text] :
                 {std::pair{dialog.edPatientWeight, "72"}, {dialog.edPatientHeight, "1.68"}}) {
                field->setFocus();
                QTest::keyClicks(field, text);
            }
            dialog.PageControl1->setCurrentWidget(dialog.tsProtocol);
            const int index = frame->cbProtocolList->findText("Corta");
            ASSERT_GE(index, 0);
            frame->cbProtocolList->setCurrentIndex(index);
            ScriptedNotifier noBox;
            QTest::mouseClick(dialog.btOK, Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible());
        });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(studyData.answered());
    }

    // To the road's end: the review window, or the message of a failure.
    void waitForTheEnd()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, kWaitMs));
    }

    // The study listed last, as "Abrir estudio" shows it: its number and state.
    std::pair<int, QString> lastListedStudy()
    {
        std::pair<int, QString> listed;
        ModalRunner<TFormOpenStudy> openStudy([&](TFormOpenStudy& dialog) {
            StudyList& list = *dialog.listStudies;
            ASSERT_GT(list.topLevelItemCount(), 0);
            const QTreeWidgetItem& item = *list.topLevelItem(list.topLevelItemCount() - 1);
            listed = {item.text(static_cast<int>(StudyColumn::number)).toInt(),
                      item.text(static_cast<int>(StudyColumn::state))};
        });
        window->action("FileOpen")->trigger();
        EXPECT_TRUE(openStudy.answered());
        return listed;
    }

    DataHome home;
    QtMainThread mainThread;
    std::string recording = home.file("recording.bin");
    RunLongWindows windows;
    TFrameProtocolEdit* frame = nullptr;
    std::unique_ptr<TMainForm> window;
};

TEST_F(NewTestOnScreenTest, AWholeTestRunOnScreenEndsClassifiedInItsReviewWindowAndListedAsProcessed)
{
    TraceLines trace;
    QSignalSpy bar(window->progressClassification, &QProgressBar::valueChanged);
    bool liveWindowRan = false;
    ModalRunner<TFormSession> live([&](TFormSession& session) {
        liveWindowRan = true;
        EXPECT_TRUE(window->isHidden());
        runTheTest(session);
    });
    newTestThroughTheKeyboard();
    ASSERT_TRUE(liveWindowRan) << ::testing::PrintToString(trace.texts());
    // The panel's texts as the window shows them while the classification runs.
    QStringList shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString text = window->lbClassificationStage->text();
            if (window->panelClassificationProgress->isVisible() && (shown.isEmpty() || shown.last() != text))
                shown.push_back(text);
            return !window->isBusy();
        },
        kWaitMs));
    EXPECT_TRUE(window->isVisible()) << "shown again after the live test";

    // The progress panel showed the classification's start, then was hidden again: unclustered, the beats form
    // no classes to report on.
    EXPECT_EQ(shown, QStringList{"Clasificando..."});
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(bar[0].at(0).toInt(), 0);
    EXPECT_TRUE(window->panelClassificationProgress->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The review window shows the new study with its ECG and beat data.
    auto* review = dynamic_cast<TFormStudy*>(window->activeReviewWindow());
    ASSERT_NE(review, nullptr);
    TErgoStudy& study = *review->getStudy();
    EXPECT_EQ(review->windowTitle(),
              "Estudio: Ines Rosales - " +
                  displayformat::shortDateText(displayformat::dateTimeValue(QDate::currentDate(), QTime(12, 0))));
    EXPECT_TRUE(review->isViewVisible("ecg"));
    EXPECT_TRUE(review->isViewVisible("data"));
    EXPECT_EQ(study.getStatus(), TErgoStudy::PROCESSED_STUDY);
    ASSERT_EQ(study.getProtocol()->getStageCount(), 3);
    EXPECT_GE(study.getSignal()->getDuration(), 3 * kStageSeconds);

    // Every valid beat in class 0 and the rest discarded: the demonstration source does not cluster.
    TBeatClassification& classes = *study.getBeatClassification();
    EXPECT_EQ(classes.getClassCount(), 0);
    const int beats = study.getBeatList()->getCount();
    EXPECT_GT(beats, 3 * kStageSeconds * 85 / 60 * 9 / 10);
    EXPECT_GT(classes.getUnclassifiedClass()->getBeatCount(), beats * 9 / 10);

    // The patient record is the patient typed.
    Ergo::PatientData patient;
    ASSERT_TRUE(ergoDatabase->findPatient(study.getPatientId(), patient));
    EXPECT_EQ(patient.surname, "Rosales");
    EXPECT_EQ(patient.name, "Ines");
    for (const char* extension : kStudyFileExtensions)
        EXPECT_TRUE(std::filesystem::is_regular_file(studyFilePath(*ergoDatabase, study.getId(), extension)))
            << extension;

    EXPECT_EQ(lastListedStudy(), std::make_pair(study.getId(), QString("Procesado")));

    const std::vector<std::string> road = {
        "Click en fmain.Nuevo estudio",
        "Click fSession.btStart",
        "Click fSession.btEnd",
        "fSession.OnClose",
        "fSession eliminado correctamente",
        "Cerrando conexión con el equipo",
        "Eliminando la conexión con el equipo",
        "Eliminando objeto device",
        "Eliminando objeto source",
        "Eliminando controller",
        "Controller eliminado correctamente. Cambiando el estado del estudio",
        "Estado del estudio cambiado correctamente. Realizando clasificación de latidos",
        "Cerrando el estudio",
        "Abriendo el estudio",
        "Actualizando los resultados del analisis",
        "Abriendo el estudio para edicion",
        "Estudio abierto correctamente"};
    const std::vector<std::string> traced = trace.texts();
    auto next = traced.begin();
    for (const std::string& line : road) {
        next = std::find(next, traced.end(), line);
        ASSERT_NE(next, traced.end()) << "not traced in order: " << line;
    }
}

// A live window closed before the test started records nothing; the user keeps the study, the road goes on, and
// the empty study is saved, reopened and shown for review, which says it holds no signal.
TEST_F(NewTestOnScreenTest, ALiveWindowClosedBeforeTheTestStartedLeavesAKeptEmptyStudyReviewedAndListed)
{
    TraceLines trace;
    std::optional<ScriptedNotifier> keep;
    ModalRunner<TFormSession> live([&](TFormSession& session) {
        waitForTheMonitor(session);
        keep.emplace(
            std::deque<ExpectedBox>{{"La prueba se cerró antes de comenzar: el estudio no tiene señal "
                                     "grabada.\n¿Desea conservar el estudio?",
                                     MessageButtons::YesNo, MessageAnswer::Yes, "Atención"}});
        session.close();  // the title bar's close box
        EXPECT_FALSE(session.isVisible());
    });
    newTestThroughTheKeyboard();
    EXPECT_TRUE(live.answered());
    waitForTheEnd();
    auto* review = dynamic_cast<TFormStudy*>(window->activeReviewWindow());
    ASSERT_NE(review, nullptr);
    TErgoStudy& study = *review->getStudy();
    EXPECT_EQ(study.getBeatList()->getCount(), 0);
    EXPECT_EQ(study.getStatus(), TErgoStudy::PROCESSED_STUDY);
    EXPECT_TRUE(trace.has("Estudio abierto correctamente"));
    EXPECT_EQ(lastListedStudy(), std::make_pair(study.getId(), QString("Procesado")));
    EXPECT_TRUE(window->isVisible());
    auto* notice = review->findChild<QLabel*>("lbNoSignal");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
}

// SIGTERM in the middle of the test, through the program's own handler: the test ends saved without a question,
// a reading still due recorded empty; the road goes on to the review, and the run's window closes at its end.
TEST_F(NewTestOnScreenTest, ASigtermDuringTheTestEndsItSavedAndClosesTheRunOnceTheStudyIsReviewed)
{
    TerminationSignals termination;
    termination.setMainWindow(window.get());
    double endedAt = 0;
    ModalRunner<TFormSession> live([&](TFormSession& session) {
        waitForTheMonitor(session);
        startTheTest(session);
        TErgoManager& manager = *session.getManager();
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.getTime() >= kStageSeconds + 5; }, kWaitMs));
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !session.isVisible(); }, kWaitMs)) << "the test went on";
        endedAt = manager.getTime();
    });
    ScriptedNotifier noQuestion;
    newTestThroughTheKeyboard();
    EXPECT_TRUE(live.answered());
    waitForTheEnd();
    EXPECT_FALSE(window->isVisible()) << "the held close, carried out once the study was reviewed";
    Ergo::StudyData listed;
    ASSERT_TRUE(ergoDatabase->getFirstStudy(listed));
    EXPECT_EQ(listed.status, TErgoStudy::PROCESSED_STUDY);
    EXPECT_FALSE(ergoDatabase->isStudyOpen(listed.id)) << "closed with its review window";
    TErgoStudy* study = ergoDatabase->openStudy(listed.id);
    ASSERT_NE(study, nullptr);
    // The stages begun up to the moment it was ended: the rest and the exercise it was ended in, and the recovery
    // too where a busy computer took the signal's time past the exercise before the close ran.
    EXPECT_EQ(study->getProtocol()->getStageCount(), std::min(3, 1 + static_cast<int>(endedAt) / kStageSeconds));
    EXPECT_NEAR(study->getSignal()->getDuration(), endedAt, 1);
    EXPECT_GT(study->getBeatList()->getCount(), kStageSeconds * 85 / 60);
    EXPECT_TRUE(ergoDatabase->closeStudy(study));
}

}  // namespace

}  // namespace new_test_on_screen_test
