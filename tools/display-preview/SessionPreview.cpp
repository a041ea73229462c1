#include "display-preview/SessionPreview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "classification/classes/BeatClassification.h"
#include "classification/classes/TypeLabels.h"
#include "devices/ErgoDevice.h"
#include "devices/ErgoSource.h"
#include "display-preview/NewPatientStudy.h"
#include "platform/Exception.h"
#include "platform/Translator.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtNotifier.h"
#include "platform/qt/QtTranslation.h"
#include "reports/views/ReportViews.h"
#include "session-run/CommandLine.h"
#include "session-run/UnitTransport.h"
#include "session/ErgoManager.h"
#include "signal/core/Signal.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/session/FormSession.h"
#include "ui/session/FrameSetBloodPressure.h"
#include "ui/session/PageStripPrinter.h"
#include "ui/session/SessionAveragesPanel.h"

namespace sessionpreview {

namespace {

// Until the window's own start does it, the preview restarts the window's manager with beat detection and
// draws the averaged beats every second, on the page asked for.
void showAverages(TFormSession& window, const std::string& page, QTimer& averaging)
{
    TErgoManager* manager = window.getManager();
    manager->reset();
    manager->start(true);
    auto* pages = window.findChild<QTabWidget*>("PageControl1");
    QWidget* sheet = window.findChild<QWidget*>(page == "averages" ? "tabSheetAverages" : "tsAverage");
    pages->setTabVisible(pages->indexOf(sheet), true);
    pages->setCurrentWidget(sheet);
    // No protocol runs, so no recording time passes: each second counts as more than the grid's 5 s.
    auto* averages = window.findChild<SessionAveragesPanel*>();
    QObject::connect(&averaging, &QTimer::timeout, &window, [averages, seconds = 0.0]() mutable {
        averages->drawAverageBeat();
        averages->drawAverageGrid(seconds += 6);
    });
    averaging.start(1000);
}

// Presses the print button as the operator does and accepts its editor; the test then ends.
void printStrip(TFormSession& window, TFormEventEditor& editor)
{
    auto* button = window.findChild<QToolButton*>("tbPrint");
    if (!button || !button->isEnabled()) {
        std::fprintf(stderr, "display-preview: the test is not recording yet: nothing to print\n");
        window.terminateTest();
        return;
    }
    QTimer::singleShot(500, &editor, [&editor] { editor.accept(); });
    button->click();
    window.terminateTest();
}

}  // namespace

int run(const Options& options, const std::string& folder)
{
    ::setenv("OSTRELINE_COMMON_APPDATA", (folder + "/appdata").c_str(), 1);
    ::setenv("OSTRELINE_REGISTRY", (folder + "/registry.ini").c_str(), 1);
    SettingsStore settings;
    settings.writeConfig("language/application", options.language.c_str());
    applicationTranslator().setLanguage(options.language);
    useQtTranslation(applicationTranslator().language());
    settings.writeConfig("show/resWarning", "1");
    settings.writeConfig("adquisition/source", "demo1000");
    QApplication::setApplicationName("Ostreline Zozodazavu");
    QtMainThread qtMainThread;
    setMainThread(&qtMainThread);
    registerReportViews();
    // The window's questions in the desktop's boxes, as the program asks them.
    QtNotifier qtNotifier;
    setNotifier(&qtNotifier);
    // As the program's start-up does, before any study is opened: a study's classes are labelled with these.
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        TBeatClassification::setBasicTypeLabel(type, translateTypeLabel(type).c_str());

    TVclErgoDatabase database;
    ergoDatabase = &database;
    TErgoProtocol protocol;
    if (!database.getProtocol("Bruce", protocol)) throw Exception("no Bruce protocol in a new data folder");
    sessionrun::CommandLine line;
    line.recordingPath = QCoreApplication::applicationDirPath().toStdString() + "/ecg1000.bin";
    line.speed = options.speed;
    const std::unique_ptr<sessionrun::UnitTransport> transport = sessionrun::makeUnitTransport(line, {}, std::cerr);
    int status = 0;
    {
        ErgoDevice unit(&transport->connection());
        unit.open();
        if (unit.identify() < 0) throw Exception("the demonstration unit was not identified");
        ErgoSource source(&unit);
        TErgoStudy* study = createNewPatientStudy(database, "Ana", "Paz", "20261213090000");
        // The unit's range, as a new test's study gets it: the averaged beats are scaled by it.
        for (TSignal* signal : {study->getSignal(), study->getAverages()})
            signal->setRange(source.getMinValue(), source.getMaxValue());
        TFormDerivationImage derivation(nullptr, [] { return std::string(); });
        {
            TFormEventEditor eventEditor(nullptr);
            TFormSummaryEdit summaryEdit;
            PageStripPrinter pdfPrinter(PageStripPrinter::pdfFiles(QString::fromStdString(options.printStrip)));
            StripReportPrinter* printer = options.printStrip.empty() ? nullptr : &pdfPrinter;
            TFormSession window(nullptr, &source, study, protocol, nullptr,
                                SessionWindows{&derivation, primaryScreenSize, &eventEditor, printer, &summaryEdit});
            window.setWindowTitle("Ostreline Zozodazavu - Estudio: Ana Paz");
            window.showMaximized();
            if (options.start)
                QTimer::singleShot(1000, &window, [&] {
                    if (auto* button = window.findChild<QPushButton*>("btStart")) button->click();
                });
            QTimer averaging;
            if (options.show == "averages" || options.show == "cursors") showAverages(window, options.show, averaging);
            QTimer::singleShot(static_cast<int>(options.afterSec * 1000), &window, [&] {
                if (options.show == "bp") window.showBloodPressureFrame();
                if (options.show == "derivation")
                    if (auto* button = window.findChild<QToolButton*>("sbDerivation")) button->click();
                if (!options.screenshot.empty())
                    QTimer::singleShot(500, &window, [&] {
                        // The configuration dialog runs its own loop: the picture is taken from inside it.
                        QWidget* dialog = QApplication::activeModalWidget();
                        QWidget& shown = options.show == "derivation"  ? static_cast<QWidget&>(derivation)
                                         : dialog && dialog != &window ? *dialog
                                                                       : window;
                        const QPixmap picture =
                            options.wholeScreen ? QGuiApplication::primaryScreen()->grabWindow(0) : shown.grab();
                        if (!picture.save(QString::fromStdString(options.screenshot))) {
                            std::fprintf(stderr, "display-preview: could not save %s\n", options.screenshot.c_str());
                            status = 1;
                        }
                        if (dialog && dialog != &window) dialog->close();
                        // The question's box is gone: a close would ask again, so the test ends without one.
                        if (options.show == "question")
                            window.terminateTest();
                        else
                            window.close();
                    });
                if (options.show == "config")
                    if (auto* button = window.findChild<QToolButton*>("tb3C")) button->click();
                if (!options.printStrip.empty()) printStrip(window, eventEditor);
                if (options.show == "editor")
                    if (auto* button = window.findChild<QToolButton*>("tbPrint")) button->click();
                if (options.show == "question") {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(&window, &escape);
                    // A stage that wants a reading asks for it first; cancelled, the close goes on to the question.
                    auto* pane = window.findChild<TFrameSetBloodPressure*>();
                    if (pane && pane->isVisible()) pane->btCancelar->click();
                }
            });
            window.exec();
        }
        database.closeStudy(study);
    }
    transport->connection().close();
    ergoDatabase = nullptr;
    setNotifier(nullptr);
    setMainThread(nullptr);
    return status;
}

}  // namespace sessionpreview
