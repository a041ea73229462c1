/*
 * Carries out the windowed steps of start-up: sets up the updater, names the application, builds
 * and links the windows, then runs the message loop. The order of the calls matters, since
 * createWindows hands on the updater that startUpdater made, and the loop ends when the main form
 * is destroyed. The main form is given the address of windows_ and a lambda that captures this
 * object, so neither may be used once this object is gone.
 */
#include "app/QtStartupHooks.h"

#include "app/OstrelineApplication.h"
#include "app/TerminationSignals.h"
#include "platform/Notifier.h"
#include "platform/ProductAddresses.h"
#include "platform/RegistryFile.h"
#include "platform/VersionInfo.h"
#include "platform/qt/QtUpdater.h"
#include "reports/views/ReportViews.h"
#include "trace/Traza.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormImport.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/FormStudyOrganizer.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/main/FormScreenRes.h"
#include "ui/main/MainForm.h"
#include "ui/review/ConclusionPanes.h"
#include "ui/review/FormStudy.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPanes.h"
#include "ui/session/FormPreStudyDialog.h"
#include "ui/settings/AboutBox.h"
#include "ui/settings/FormControllerConfig.h"
#include "ui/settings/FormControllerTest.h"
#include "ui/settings/FormFilterConfig.h"
#include "ui/settings/FormInstitutionDataConfig.h"
#include "ui/settings/FormLanguageConfig.h"
#include "ui/settings/FormProtocolEdit.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FormSTCalcConfig.h"
#include "ui/settings/FormSourceConfig.h"
#include "ui/settings/FormWorkingUnitsConfig.h"
#include "ui/settings/FrameProtocolEdit.h"

QtStartupHooks::QtStartupHooks(OstrelineApplication& application, Traza& traza, TerminationSignals& terminationSignals)
    : application_(application),
      traza_(traza),
      terminationSignals_(terminationSignals),
      stripPrinter_(std::make_unique<PageStripPrinter>())
{
}

// Defined here, where QtUpdater is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
QtStartupHooks::~QtStartupHooks() = default;

void QtStartupHooks::startUpdater()
{
    // The log callback captures the Traza itself through this local reference, not this object.
    Traza& traza = traza_;
    updater_ = std::make_unique<QtUpdater>(RegistryFile::currentUser(), notifier(),
                                           getVersionInfoString("ProductVersion"),
                                           [&traza](const std::string& line) { traza.imprimir(0, line); });
    // Language, feed, registry path and automatic checking are all set before init starts the
    // updater.
    updater_->setLang("es");
    updater_->setAppcastUrl(product::kFeedUrl);
    updater_->setRegistryPath(startup::kUpdaterRegistryPath);
    updater_->setAutomaticCheckForUpdates(true);
    updater_->init();
}

void QtStartupHooks::initializeApplication(const std::string& title)
{
    // The name only: a display name would be added again to every window's title.
    QApplication::setApplicationName(QString::fromStdString(title));
}

void QtStartupHooks::createWindows()
{
    // The run ends when the main window has gone, whatever other window is still on screen.
    QApplication::setQuitOnLastWindowClosed(false);
    // The reports create their graphic objects by class name.
    registerReportViews();
    // The form receives the address of windows_ while its members are still to be filled in below,
    // so they can be used only after createWindows has gone on to make them.
    MainFormServices services;
    services.windows = &windows_;
    // Null when startUpdater threw before updater_ was assigned, because start-up goes on after an
    // Exception there.
    services.updater = updater_.get();
    services.makeReviewWindow = [](TErgoStudy* study) { return new TFormStudy(nullptr, study, reviewPanes()); };
    // sessionWindows is called when a runner is made, not now, so it picks up the event editor,
    // lead placement window and summary editor created further down.
    services.newTest.makeRunner = [this] { return makeLiveWindowRunner(sessionWindows()); };
    auto* mainForm = new TMainForm(std::move(services));
    // Closing must also delete the form: its destroyed signal, connected below, is what quits the
    // loop now that closing the last window does not.
    mainForm->setAttribute(Qt::WA_DeleteOnClose);
    terminationSignals_.setMainWindow(mainForm);
    application_.setMainWindow(mainForm);
    QObject::connect(mainForm, &QObject::destroyed, &application_, &QApplication::quit);

    windows_.aboutBox = new TAboutBox(mainForm);
    // The protocol library dialog and the study data dialog's protocol page share the run's one stage editor.
    windows_.protocolStageEdit = new TFormProtocolStageEdit(mainForm);
    windows_.protocolEdit = new TFormProtocolEdit(windows_.protocolStageEdit, mainForm);
    // The lambda copies the stage editor's pointer at this point, so the editor has to be made
    // first.
    windows_.protocolFrameMaker = [stageEdit = windows_.protocolStageEdit](QWidget* parent) -> ProtocolFrame* {
        return new TFrameProtocolEdit(stageEdit, parent);
    };
    // The lead placement shows the picture of the protocol chosen in the study data dialog.
    TFormStudyData* studyData = new TFormStudyData(mainForm, windows_.protocolFrameMaker(nullptr));
    windows_.studyData = studyData;
    // The protocol name is read each time the function is called, so a later choice in the study
    // data dialog is seen.
    windows_.derivationImage =
        new TFormDerivationImage(mainForm, [studyData] { return studyData->protocolName().toStdString(); });
    // In the order the run has always made them, but for the controller test, which its settings dialog shows.
    windows_.controllerTest = new TFormControllerTest(mainForm);
    // Takes the controller test window in its constructor, hence that one is made just before.
    windows_.controllerConfig = new TFormControllerConfig(windows_.controllerTest, mainForm);
    windows_.filterConfig = new TFormFilterConfig(mainForm);
    windows_.languageConfig = new TFormLanguageConfig(mainForm);
    windows_.sourceConfig = new TFormSourceConfig(mainForm);
    windows_.stCalcConfig = new TFormSTCalcConfig(mainForm);
    windows_.workingUnitsConfig = new TFormWorkingUnitsConfig(mainForm);
    windows_.institutionDataConfig = new TFormInstitutionDataConfig(mainForm);
    windows_.screenRes = new TFormScreenRes(mainForm, primaryScreenSize());
    windows_.eventEditor = new TFormEventEditor(mainForm);
    windows_.summaryEdit = new TFormSummaryEdit(mainForm);
    // The panes are handed these two editors, so both must exist by now; the review window lambda
    // above asks for reviewPanes only when a study is opened.
    registerReviewPanes(windows_.eventEditor, windows_.summaryEdit);
    registerReportPanes(reviewPanes());
    windows_.preStudyDialog = new TFormPreStudyDialog(mainForm);
    windows_.import = new TFormImport(mainForm);
    windows_.openStudy = new TFormOpenStudy(mainForm);
    windows_.organizer = new TFormStudyOrganizer(mainForm);
    // These links are set afterwards because the windows refer to each other: the lead placement
    // window needs studyData when it is constructed, and studyData in turn needs that window and
    // the open-study dialog.
    windows_.openStudy->setOrganizer(windows_.organizer);
    studyData->setOpenStudy(windows_.openStudy);
    studyData->setDerivationImage(windows_.derivationImage);
    // Shown last, when the windows its actions may need have been made and linked.
    mainForm->show();
}

void QtStartupHooks::runMessageLoop()
{
    // The loop's return code is not used; a failed run is reported by the rethrow below, outside
    // Qt's event dispatch, where StartupSequence::run catches it and returns 1.
    application_.exec();
    application_.rethrowPendingException();
}
