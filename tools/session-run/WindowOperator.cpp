#include "session-run/WindowOperator.h"

#include <QTimer>

#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtNotifier.h"
#include "reports/views/ReportViews.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/common/StudyCaption.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/session/FormSession.h"
#include "ui/session/PageStripPrinter.h"

namespace sessionrun {

void runWindowOperator(Source& source, TErgoStudy& study, const TErgoProtocol& protocol, TErgoDatabase& database,
                       std::unique_ptr<MachineWorker> machine, const std::atomic<bool>& interruption)
{
    QtMainThread qtMainThread;
    setMainThread(&qtMainThread);
    // The operator at the window answers the window's questions (the end of the protocol among them).
    Notifier& previousNotifier = notifier();
    QtNotifier qtNotifier;
    setNotifier(&qtNotifier);
    ergoDatabase = &database;
    registerReportViews();
    {
        TFormDerivationImage derivation(nullptr, [] { return std::string(); });
        TFormEventEditor eventEditor(nullptr);
        TFormSummaryEdit summaryEdit;
        // The strips print on the default printer, as the program's do.
        PageStripPrinter printer;
        auto* window =
            new TFormSession(nullptr, &source, &study, protocol, std::move(machine),
                             SessionWindows{&derivation, primaryScreenSize, &eventEditor, &printer, &summaryEdit});
        window->setWindowTitle("Ostreline Zozodazavu - " + studyCaption(study));
        window->setWindowState(Qt::WindowMaximized);
        // A termination request ends a test being recorded without a question, so that its study is saved whole.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, window, [&] {
            if (interruption) window->terminateTest();
        });
        watch.start(100);
        window->exec();
        delete window;
    }
    ergoDatabase = nullptr;
    setNotifier(&previousNotifier);
    setMainThread(nullptr);
}

}  // namespace sessionrun
