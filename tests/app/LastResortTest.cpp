// An exception that nothing handled ends the run, but never before the open
// studies are written: the last resort closes the main window for good, and
// its review windows write and close their studies.

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <stdexcept>

#include "app/OstrelineApplication.h"
#include "storage/StorageSupport.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoStudy.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/main/MainForm.h"
#include "ui/review/FormStudy.h"
#include "ui/review/PaneFactory.h"

namespace last_resort_test {

// Throws from a timer while a study window holds an unsaved event, then checks the exit code, the
// closed window, the trace line and the event file.
TEST(LastResortTest, AnExceptionNothingHandledWritesAndClosesTheOpenStudiesBeforeTheRunEnds)
{
    int argc = 1;
    char name[] = "ostreline";
    char* argv[] = {name, nullptr};
    // Qt's application object keeps argc by reference, so argc and argv are declared first and
    // outlive it.
    OstrelineApplication application(argc, argv);
    writeWindowTestSettings();

    const PaneFactory plainPanes;
    MainFormServices services;
    services.screenSize = [] { return QSize(1280, 800); };
    // The factory holds plainPanes by reference, so plainPanes must outlive the main window.
    services.makeReviewWindow = [&plainPanes](TErgoStudy* study) { return new TFormStudy(nullptr, study, plainPanes); };
    QPointer<TMainForm> mainForm = new TMainForm(std::move(services));
    // Closing alone would only hide the window; with this attribute the close deletes it and the
    // QPointer turns null.
    mainForm->setAttribute(Qt::WA_DeleteOnClose);
    application.setMainWindow(mainForm);
    mainForm->show();

    Ergo::PatientData patient;
    patient.name = "Ana";
    ergoDatabase->addPatient(patient);
    Ergo::StudyData data = thirteenLeadStudyRecord(TErgoStudy::PROCESSED_STUDY);
    TErgoStudy* study = ergoDatabase->createStudy(data);
    // The file name is the id padded to eight digits: study 7 has its events in 00000007.events.
    const std::string eventFile = static_cast<TVclErgoDatabase*>(ergoDatabase)->getDataFolder() + "/" +
                                  QString::asprintf("%08d", study->getId()).toStdString() + ".events";
    mainForm->openStudyWindow(study);
    // An edit no save has written yet.
    study->getEventList()->addEvent()->setDescription("Dolor toracico");

    TraceLines trace;
    // Fires only once exec runs the loop, so the exception starts inside event handling.
    QTimer::singleShot(0, [] { throw std::runtime_error("fallo sin manejar"); });
    EXPECT_EQ(application.exec(), 1);
    // Closing posts a deferred delete; this delivers any still waiting before the QPointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(mainForm.isNull()) << "the main window was never closed";
    EXPECT_TRUE(trace.has("Estudio cerrado Id: " + std::to_string(data.id)));
    EXPECT_NE(readFileBytes(eventFile).find("Dolor toracico"), std::string::npos);
    // The exception outlives the loop, kept for start-up to rethrow.
    EXPECT_THROW(application.rethrowPendingException(), std::runtime_error);
}

}  // namespace last_resort_test
