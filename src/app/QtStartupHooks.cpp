#include "app/QtStartupHooks.h"

#include <QMessageBox>

#include "app/OstrelineApplication.h"
#include "app/PlaceholderMainWindow.h"
#include "app/TerminationSignals.h"
#include "platform/Notifier.h"
#include "platform/RegistryFile.h"
#include "platform/VersionInfo.h"
#include "platform/qt/QtUpdater.h"
#include "trace/Traza.h"

namespace {

// Our own feed; ".invalid" resolves nowhere until a real feed is published.
// The registry value "AppcastURL" under the updater's key replaces it.
constexpr const char* kFeedUrl = "https://updates.ostreline.invalid/zozodazavu/appcast.xml";

// The main window; later windows reach it through this reference.
QMainWindow* MainForm = nullptr;

}  // namespace

QtStartupHooks::QtStartupHooks(OstrelineApplication& application, Traza& traza,
                               TerminationSignals& terminationSignals)
    : application_(application), traza_(traza), terminationSignals_(terminationSignals)
{
}

QtStartupHooks::~QtStartupHooks() = default;

void QtStartupHooks::startUpdater()
{
    Traza& traza = traza_;
    updater_ = std::make_unique<QtUpdater>(RegistryFile::currentUser(), notifier(),
                                           getVersionInfoString("ProductVersion"),
                                           [&traza](const std::string& line) { traza.imprimir(0, line); });
    updater_->setLang("es");
    updater_->setAppcastUrl(kFeedUrl);
    updater_->setRegistryPath(startup::kUpdaterRegistryPath);
    updater_->setAutomaticCheckForUpdates(true);
    updater_->init();
}

void QtStartupHooks::initializeApplication(const std::string& title)
{
    QApplication::setApplicationDisplayName(QString::fromStdString(title));
    QApplication::setApplicationName(QString::fromStdString(title));
}

void QtStartupHooks::createWindows()
{
    MainForm = new PlaceholderMainWindow;
    MainForm->setAttribute(Qt::WA_DeleteOnClose);
    terminationSignals_.setMainWindow(MainForm);
    QObject::connect(MainForm, &QObject::destroyed, [] { MainForm = nullptr; });
    MainForm->show();
}

void QtStartupHooks::runMessageLoop()
{
    application_.exec();
    application_.rethrowPendingException();
}

void QtStartupHooks::showException(const std::string& message)
{
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), QString::fromStdString(message));
}
