// The report pane over the real database and the fixture study, made a
// stress test (treadmill protocol copy) or left an "ECG" study: its toolbar,
// the preparation with its progress window, zoom and pages, the filters and
// headings, saving the PDF and e-mailing it to a stub xdg-email.

#include "ui/review/FrameReportView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>

#include "classification/ClassificationSupport.h"
#include "platform/ChildProcess.h"
#include "platform/LocalClock.h"
#include "platform/MailClient.h"
#include "platform/qt/XdgEmailClient.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreview.h"
#include "reports/layer/ReportPrinting.h"
#include "reports/support/PdfCheck.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/FixtureStudy.h"
#include "signal/core/Signal.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "support/ModalRunner.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "support/XdgEmailStub.h"
#include "ui/review/FormReportDataEditor.h"
#include "ui/review/FormReportOptions.h"
#include "ui/review/FormReportProgress.h"
#include "ui/review/ReportFiles.h"

namespace frame_report_view_test {

namespace {

namespace fs = std::filesystem;

// What the review window does when the report data change: the report is prepared again.
class PreparesAgain final : public IStudyEditsObserver {
public:
    // Holds a reference to the fixture's smart pointer, not to a pane. The same observer thus
    // follows each pane that make() puts there and finds null while there is none.
    explicit PreparesAgain(const std::unique_ptr<TFrameReportView>& pane) : pane_(pane) {}
    void changed(StudyAspect aspect) override
    {
        if (aspect == StudyAspect::ReportData && pane_) pane_->updateView();
    }

private:
    const std::unique_ptr<TFrameReportView>& pane_;
};

// Tests call make() for a pane of the wanted protocol type, then prepared() for finished pages,
// then act and compare. The database, mail client and clock are reached through global hooks that
// point at members here, so the destructor has to take them back.
class FrameReportViewTest : public ::testing::Test {
protected:
    FrameReportViewTest()
    {
        writeWindowTestSettings();
        installBasicTypeLabels();
        registerReportViews();
        database = std::make_unique<TVclErgoDatabase>();
        // The global pointer does not own the database; it must be cleared before the member goes.
        ergoDatabase = database.get();
        study = openFixtureStudy(*database);
        // No pictures a heading of an earlier test chose.
        for (const char* key : {"institution/logo", "institution/sign"})
            database->writeConfig(key, "");
        // The window tests' catalogues lie beside them: the report is read in its source language.
        database->writeConfig("language/report", "es");
        // Every page but the long ones, so each preparation stays short.
        for (const char* key : {"printFullDisclosure", "printAveragedBeats"})
            study->getReportData()->setOption(key, "false");
        setMailClient(&mail);
        setLocalClock(&clock);
    }
    ~FrameReportViewTest() override
    {
        // The pane goes first, while its study, mail client and clock still exist. The study is
        // closed next, while the database is still there to close it.
        pane.reset();
        setLocalClock(nullptr);
        setMailClient(nullptr);
        if (database->isStudyOpen(study->getId())) database->closeStudy(study);
        ergoDatabase = nullptr;
    }

    // The pane over a treadmill copy of the protocol (a stress test) or the "ECG" protocol as the study has it.
    TFrameReportView& make(int protocolType = 0)
    {
        // The type is set before the pane is built, since the toolbar is laid out for the type the
        // study has then.
        study->getProtocol()->setType(protocolType);
        // The old pane goes before the StudyEdits it was given is replaced, so it cannot be left
        // with a destroyed one.
        pane.reset();
        edits = std::make_unique<StudyEdits>(*study, *database);
        // Each new StudyEdits starts without observers, so the observer is attached again on each
        // call.
        edits->attachObserver(&preparesAgain);
        pane = std::make_unique<TFrameReportView>(nullptr, study);
        pane->setEdits(*edits);
        pane->resize(1024, 700);
        pane->show();
        return *pane;
    }
    // updateView and the preparation's steps run to their end.
    void prepared()
    {
        // Starting the preparation and finishing it are separate: updateView returns while pages
        // are still to be made, so a test that reads pages right after it would see the earlier
        // ones.
        pane->initView();
        pane->updateView();
        waitPrepared();
    }
    void waitPrepared()
    {
        // The preparation advances from the event loop, so waiting has to run events; a plain
        // sleep would hold it still. The minute's limit turns a preparation that hangs into a
        // failure. A failed ASSERT leaves this helper only, and the calling test goes on.
        QElapsedTimer timer;
        timer.start();
        while (pane->isPreparing() && timer.elapsed() < 60000)
            QTest::qWait(1);
        ASSERT_FALSE(pane->isPreparing());
    }
    QString previewText() const
    {
        // The pages are written to a PDF and read back, so the preview and a saved file go through
        // the same text extraction and can be compared directly.
        TempFolder out;
        const QString path = QString::fromStdString(out.file("preview.pdf"));
        // An empty answer means the write succeeded. EXPECT is used because ASSERT cannot stand in
        // a function that returns a value.
        EXPECT_EQ(ReportPdfWriter::write(pane->preparedReport(), path, "x"), "");
        QString text;
        for (std::size_t page = 1; page <= pane->preparedReport().pages.size(); ++page)
            text += pdfcheck::pageText(path, static_cast<int>(page));
        return text;
    }
    static QString pdfText(const std::string& path)
    {
        // The number of pages comes from the file itself and not from the pane, so a missing or
        // extra page makes the texts differ.
        QString text;
        for (std::size_t page = 1; page <= pdfcheck::pageSizes(QString::fromStdString(path)).size(); ++page)
            text += pdfcheck::pageText(QString::fromStdString(path), static_cast<int>(page));
        return text;
    }
    std::string mailFolder() const
    {
        // The environment variable has to be set before this is called, since a string cannot be
        // built from a null pointer.
        return std::string(std::getenv("OSTRELINE_COMMON_APPDATA")) + "/Ulvetta/TempMail";
    }

    std::unique_ptr<TVclErgoDatabase> database;
    TErgoStudy* study = nullptr;
    XdgEmailClient mail;
    SettableLocalClock clock{LocalTime{2026, 3, 5, 9, 30, 0, 0}};
    std::unique_ptr<StudyEdits> edits;
    std::unique_ptr<TFrameReportView> pane;
    // Declared after the pane pointer it refers to, so that the reference binds to a constructed
    // member.
    PreparesAgain preparesAgain{pane};
};

TEST_F(FrameReportViewTest, TheToolbarFollowsTheProtocolTypeAndTheFilterSettings)
{
    // The two low-pass settings differ on purpose, so the tooltip tells which was read: type 0
    // shows the treadmill's 40, types 1 and 2 the ergometer's 100.
    database->writeConfig("filter/lineNotchType", "50");
    database->writeConfig("filter/lowPassTypeTreadmill", "40");
    database->writeConfig("filter/lowPassTypeErgometer", "100");
    for (const auto& [type, cardShown, lowPass] : {std::tuple{0, false, "40"}, {1, false, "100"}, {2, true, "100"}}) {
        make(type);
        // isVisibleTo asks whether the button would show if the pane did, so the answer does not
        // depend on the window system having put the pane on screen.
        EXPECT_EQ(pane->tbCard->isVisibleTo(pane.get()), cardShown) << type;
        EXPECT_EQ(pane->tbUpdate->isVisibleTo(pane.get()), cardShown) << type;
        // The button is hidden for each type and yet stays checked.
        EXPECT_FALSE(pane->sbSimpleReport->isVisibleTo(pane.get()));
        EXPECT_TRUE(pane->sbSimpleReport->isChecked());
        EXPECT_EQ(pane->ToolButton17->toolTip(), "Filtro Notch de línea 50");
        EXPECT_EQ(pane->ToolButton20->toolTip(), QString("Filtro de ruido muscular ") + lowPass);
    }
    EXPECT_EQ(pane->ToolButton23->toolTip(), "Enviar por Mail");
    EXPECT_EQ(pane->ActionPrint->toolTip(), "Imprimir");
    EXPECT_EQ(pane->ActionPrint->statusTip(), "Imprimir informe");
    // Separators become dashes, so the comparison covers the order and grouping of the entries as
    // well as their texts.
    QStringList menu;
    for (const QAction* item : pane->PopupMenu1->actions())
        menu << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(menu, (QStringList{"Página completa", "Ancho de página", "Tamaño original", "Dos páginas", "-",
                                 "Modificar datos", "Opciones avanzadas", "-", "Imprimir", "Guardar"}));
}

TEST_F(FrameReportViewTest, TheStressReportIsPreparedInStepsWithItsProgressWindowAndTheKeysPageIt)
{
    make();
    pane->updateView();
    EXPECT_TRUE(pane->isPreparing()) << "the preparation runs from the event loop";
    std::set<int> shownPages;
    QElapsedTimer timer;
    timer.start();
    // The page count is sampled between steps of the preparation. A wait of zero handles the
    // events that are due and comes back, so fewer counts slip by unseen. The set keeps distinct
    // numbers, and two of them prove the window moved.
    while (pane->isPreparing() && timer.elapsed() < 60000) {
        if (pane->progressWindow().isVisible()) shownPages.insert(pane->progressWindow().lbPage->text().toInt());
        QTest::qWait(0);
    }
    const int pages = static_cast<int>(pane->preparedReport().pages.size());
    // With at least three pages, the page before the last is not the first, so End, Page Up and
    // Home each lead to a different page. For three pages the keys give 3, 2, 1 and then 2.
    EXPECT_GE(pages, 3);
    EXPECT_GE(shownPages.size(), 2u) << "the progress window counted the pages while they were made";
    EXPECT_EQ(pane->progressWindow().lbPage->text().toInt(), pages);
    EXPECT_FALSE(pane->progressWindow().isVisible());
    EXPECT_EQ(pane->progressWindow().windowTitle(), " Preparando Informe");
    EXPECT_TRUE(previewText().contains("Peña")) << previewText().toStdString();

    // The toolbar says which page is shown of how many, whatever turned it.
    ReportPreview& preview = *pane->frxPreview1;
    const auto* pageLabel = pane->findChild<QLabel*>("lbPages");
    ASSERT_NE(pageLabel, nullptr);
    // Comparing standard strings rather than QString lets a failure print readable text.
    const auto pageText = [pages](int page) {
        return "Página " + std::to_string(page) + " de " + std::to_string(pages);
    };
    EXPECT_EQ(pageLabel->text().toStdString(), pageText(1));
    // Key handling depends on focus, and focus needs an active window, so the pane is made active
    // before the keys are sent.
    QApplication::setActiveWindow(pane.get());
    pane->setFocus();
    QTest::keyClick(pane.get(), Qt::Key_End);
    EXPECT_EQ(preview.currentPage(), pages);
    EXPECT_EQ(pageLabel->text().toStdString(), pageText(pages));
    QTest::keyClick(pane.get(), Qt::Key_PageUp);
    EXPECT_EQ(preview.currentPage(), pages - 1);
    EXPECT_EQ(pageLabel->text().toStdString(), pageText(pages - 1));
    QTest::keyClick(pane.get(), Qt::Key_Home);
    EXPECT_EQ(preview.currentPage(), 1);
    QTest::keyClick(pane.get(), Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_EQ(pageLabel->text().toStdString(), pageText(2));

    // Zoom steps, by the actions and by the keypad keys while the pane has the focus.
    preview.setZoomFactor(0.6);
    // The start of 0.6 lies between two zoom steps. Zooming in goes up to the nearest step, 0.75,
    // and zooming out goes down to 0.5, so a factor set freely lands on a step again.
    pane->ActionZoomIn->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.75);
    preview.setZoomFactor(0.6);
    pane->ActionZoomOut->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.5);
    // 2 and 0.1 are the ends of the range: a further step leaves the factor as it is.
    preview.setZoomFactor(2);
    pane->ActionZoomIn->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 2);
    preview.setZoomFactor(0.1);
    pane->ActionZoomOut->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.1);
}

// In a pane as narrow as a 1024-pixel screen gives, every command is on screen, none behind an overflow
// button: the groups wrap onto further rows.
TEST_F(FrameReportViewTest, EveryCommandShowsInAPaneOfA1024PixelScreen)
{
    make();
    pane->resize(1000, 700);
    // The toolbars are laid out again when the resize events are handled, so positions are
    // measured after that.
    QApplication::processEvents();
    std::vector<QWidget*> commands;
    // Collects the widget behind each visible action, be it a tool button or another control such
    // as the headings box. Hidden toolbars and separators have nothing to check.
    for (QToolBar* bar : pane->findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        for (QAction* shown : bar->actions())
            if (shown->isVisible() && !shown->isSeparator()) commands.push_back(bar->widgetForAction(shown));
    }
    // Without a lower limit, an empty list would let the loop below pass with nothing checked.
    ASSERT_GE(commands.size(), 18u);
    for (QWidget* command : commands) {
        ASSERT_NE(command, nullptr);
        const auto* button = qobject_cast<QToolButton*>(command);
        const QString name = button ? button->text() : command->objectName();
        EXPECT_TRUE(command->isVisible()) << name.toStdString();
        // The command's rectangle is moved into the pane's coordinates and must fit whole, so one
        // cut at the edge fails even though it counts as visible.
        EXPECT_TRUE(pane->rect().contains(QRect(command->mapTo(pane.get(), QPoint(0, 0)), command->size())))
            << name.toStdString();
    }
    EXPECT_TRUE(pane->ToolButton23->isVisible());
    EXPECT_TRUE(pane->cbHeadings->isVisible());
}

TEST_F(FrameReportViewTest, TheKeypadZoomKeysBelongToThePaneOnlyWhileItHasTheFocus)
{
    make();
    QWidget other;
    other.show();
    // Alone in its process the pane's window is not yet active when shown; a focus set then is only remembered.
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    // The focus goes to a child and not to the pane itself: focus anywhere inside the pane has to
    // give the zoom actions their keys.
    pane->cbHeadings->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(pane->ActionZoomIn->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    EXPECT_EQ(pane->ActionZoomOut->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    // A second window takes the focus away, as opposed to another control of the same pane, which
    // would keep it inside.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    QApplication::processEvents();
    // An empty key sequence means the action has no shortcut at all, so the keypad keys are free
    // for whoever has the focus.
    EXPECT_TRUE(pane->ActionZoomIn->shortcut().isEmpty());
    EXPECT_TRUE(pane->ActionZoomOut->shortcut().isEmpty());
}

TEST_F(FrameReportViewTest, APaneDeletedWhileItHoldsTheFocusRunsNoneOfItsFocusHandlingOnTheWayOut)
{
    // Closing a study deletes the pane with the focus in it: the focus leaves while the pane is half gone, and
    // the pane's own handling of it must no longer run (its zoom keys would be cleared by a pane that is not one).
    make();
    QApplication::setActiveWindow(pane.get());
    pane->cbHeadings->setFocus();
    QApplication::processEvents();
    // If the shortcut were empty already, clearing it again would change nothing and emit no
    // signal, and the final check would pass without proving anything.
    ASSERT_FALSE(pane->ActionZoomIn->shortcut().isEmpty());
    bool touchedOnTheWayOut = false;
    // The watcher is the connection's context and is declared after the flag. It therefore goes
    // first, and the lambda cannot run with a flag that no longer exists.
    QObject watcher;
    QObject::connect(pane->ActionZoomIn, &QAction::changed, &watcher, [&] { touchedOnTheWayOut = true; });
    pane.reset();
    EXPECT_FALSE(touchedOnTheWayOut);
}

TEST_F(FrameReportViewTest, EachFilterWritesItsStateSavesTheReportFileAndPreparesAgain)
{
    make();
    prepared();
    char name[32];
    // The file name is the study's number padded to eight digits: number 7 would give
    // /00000007.report.
    std::snprintf(name, sizeof name, "/%08d.report", study->getId());
    const std::string reportFile = database->getDataFolder() + name;
    for (const auto& [action, key] : {std::pair{pane->ActionFilterLineNotch, "filterLineNotch"},
                                      {pane->ActionFilterLowPass, "filterLowPass"},
                                      {pane->ActionFilterBaseline, "filterBaseline"}}) {
        // The next action switches the filter off, so the test depends on it being on at the
        // start.
        EXPECT_TRUE(action->isChecked()) << key << ": on by default";
        action->trigger();
        EXPECT_STREQ(study->getReportData()->getOption(key), "false");
        // The file is read right after the click, before any waiting, so the option must be on
        // disk at once and not when the study is closed.
        EXPECT_NE(readFileBytes(reportFile).find(std::string("<option key=\"") + key + "\">false</option>"),
                  std::string::npos)
            << key << ": saved";
        EXPECT_TRUE(pane->isPreparing()) << key;
        waitPrepared();
        // Checked again after the preparation, which must not put the button back to its earlier
        // state.
        EXPECT_FALSE(action->isChecked());
        // Switching the filter on again tests the way back and leaves the next round with all
        // filters on.
        action->trigger();
        waitPrepared();
        EXPECT_STREQ(study->getReportData()->getOption(key), "true");
        EXPECT_TRUE(action->isChecked());
    }
}

TEST_F(FrameReportViewTest, AHeadingChosenIsWrittenToTheSevenSettingsAndAnEmptyTableWritesNothing)
{
    // This is a reference to the database's own table, so assigning to it and clearing it later
    // change what initView reads.
    auto& headings = database->getHeadingTable();
    headings = {{"Clínica Norte", "Cardiología", "/a/logo.png", "/a/sign.png", "true", "Calle 1", "Tel 2", "false"},
                {"Hospital Sur", "Ergometría", "C:\\logos\\sur.jpg", "", "false", "Av. 3", "", "true"}};
    // The entry to select is found by its name: Hospital Sur is second in the table, hence index
    // 1.
    database->writeConfig("institution/name", "Hospital Sur");
    make();
    pane->initView();
    EXPECT_EQ(pane->cbHeadings->count(), 2);
    EXPECT_EQ(pane->cbHeadings->currentIndex(), 1);
    database->writeConfig("institution/name", "Otra");
    pane->initView();
    EXPECT_EQ(pane->cbHeadings->currentIndex(), -1) << "none when no entry matches";

    const std::string noLogo = "Advertencia: no se pudo abrir el archivo con el logo de la institución: ";
    // Neither logo can be opened, so each of the two headings costs one warning, in the order they
    // are chosen.
    ScriptedNotifier notifier({ExpectedBox(noLogo + "/a/logo.png", MessageButtons::Ok, MessageAnswer::Ok),
                               ExpectedBox(noLogo + "C:\\logos\\sur.jpg")});
    pane->cbHeadings->setCurrentIndex(0);
    pane->ActionHeading->trigger();
    // The settings do not follow the order of the table's fields. The two data lines come from the
    // sixth and seventh fields, the logo, signature and print flag from the third to the fifth.
    // The eighth field is not among the values checked.
    const std::pair<const char*, const char*> written[] = {
        {"institution/name", "Clínica Norte"}, {"institution/department", "Cardiología"},
        {"institution/data[0]", "Calle 1"},    {"institution/data[1]", "Tel 2"},
        {"institution/logo", "/a/logo.png"},   {"institution/sign", "/a/sign.png"},
        {"institution/printSign", "true"}};
    for (const auto& [key, value] : written)
        EXPECT_EQ(database->readConfig(key), value) << key;
    EXPECT_TRUE(pane->isPreparing()) << "the report is prepared again";
    waitPrepared();
    // A missing logo gives a warning but does not stop the report: the new heading is in its text.
    EXPECT_TRUE(previewText().contains("Clínica Norte"));

    // A logo from another operating system: the preparation's warning, once, after it.
    pane->cbHeadings->setCurrentIndex(1);
    pane->ActionHeading->trigger();
    waitPrepared();
    EXPECT_TRUE(notifier.allShown());

    // With no entries there is no current one, so the action must return without writing. The name
    // stays that of the heading applied before, and no preparation starts.
    headings.clear();
    pane->initView();
    EXPECT_EQ(pane->cbHeadings->count(), 0);
    pane->ActionHeading->trigger();
    EXPECT_EQ(database->readConfig("institution/name"), "Hospital Sur") << "nothing written";
    EXPECT_FALSE(pane->isPreparing());
}

TEST_F(FrameReportViewTest, SavingProposesThePatientsNameAndWritesWhatThePreviewShows)
{
    make();
    prepared();
    TempFolder out;
    // One answer for each of the three saves, in order: a good path, a cancelled dialog, and a
    // path whose folder does not exist.
    ScriptedFileDialogs dialogs({out.file("informe.pdf"), std::nullopt, out.file("missing/x.pdf")});
    pane->ActionSave->trigger();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const SaveFileRequest& request = dialogs.saveRequests[0];
    // The name is proposed without its ending, which the dialog adds from the default suffix.
    EXPECT_EQ(request.proposedName, "Peña Ana - Informe Zozodazavu");
    // The user's documents (or home) folder, where the user looks for it again; not the working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(request.startFolder, (QDir(documents).exists() ? documents : QDir::homePath()).toStdString());
    EXPECT_EQ(request.filter, "Archivos Adobe PDF (*.pdf)");
    EXPECT_EQ(request.defaultSuffix, "pdf");
    EXPECT_TRUE(request.confirmOverwrite);
    // The saved file is compared with the preview by its text, since two PDF files with the same
    // pages need not have the same bytes.
    EXPECT_EQ(pdfText(out.file("informe.pdf")), previewText());

    // Cancelled: nothing. A folder that is not there: the write's own text, no file.
    pane->savePdf();
    // The notifier is set up for the third save, whose parent folder is missing. The box must
    // carry the path and the system's reason.
    ScriptedNotifier notifier({ExpectedBox("No se pudo guardar el archivo '" + out.file("missing/x.pdf") +
                                           "': No existe el archivo o la carpeta")});
    pane->savePdf();
    EXPECT_FALSE(fs::exists(out.file("missing/x.pdf")));
}

TEST_F(FrameReportViewTest, APatientsNameNeverLeadsTheSavedReportElsewhere)
{
    // Each slash becomes an underscore, so the surname turns into .._.._tmp_x, 11 characters that
    // name no other folder. With a blank and 188 of the 300 letters the name reaches its limit of
    // 200, and the report's title at the end is cut off.
    study->setInfo("patient/surname", "../../tmp/x");
    study->setInfo("patient/name", std::string(300, 'n').c_str());
    make();
    prepared();
    // The dialog is cancelled: the request holds all this test looks at, and no file has to be
    // written.
    ScriptedFileDialogs dialogs({std::nullopt});
    pane->savePdf();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const std::string proposed = dialogs.saveRequests[0].proposedName;
    EXPECT_EQ(proposed.find('/'), std::string::npos);
    EXPECT_EQ(proposed.size(), 200u);
    EXPECT_EQ(proposed.rfind(".._.._tmp_x nnn", 0), 0u) << proposed;

    // A patient without a surname (a study made by the session tool) gives a name without a leading blank.
    study->setInfo("patient/surname", "");
    study->setInfo("patient/name", "Ana");
    // The newer set of dialogs takes the next request, so its list holds that one alone.
    ScriptedFileDialogs again({std::nullopt});
    pane->savePdf();
    ASSERT_EQ(again.saveRequests.size(), 1u);
    EXPECT_EQ(again.saveRequests[0].proposedName, "Ana - Informe Zozodazavu");
}

TEST_F(FrameReportViewTest, TheEmailAttachesTheShownReportUnderTheStudysNameWithNoRecipient)
{
    make();
    prepared();
    const std::string folder = mailFolder();
    fs::create_directories(folder);
    // Yesterday's report goes, today's of another study stays.
    std::ofstream(folder + "/old.pdf") << "old";
    std::ofstream(folder + "/7 Otro Paciente.pdf") << "today";
    const std::time_t midnight = reportfiles::todaysMidnight(clock);
    // Subtracting the time since midnight and 60 seconds more puts the file one minute before
    // midnight. If midnight was 34200 seconds ago, it is set back by 34260. Working with a
    // difference avoids converting between the file clock and the system clock, whose zero points
    // may differ.
    fs::last_write_time(folder + "/old.pdf",
                        fs::file_time_type::clock::now() - std::chrono::seconds(std::time(nullptr) - midnight + 60));
    fs::last_write_time(folder + "/7 Otro Paciente.pdf", fs::file_time_type::clock::now());
    clock.set(LocalTime{2026, 3, 5, 9, 30, 0, 0});

    // The stub has to be in place before the click, so that no real mail program is started.
    XdgEmailStub stub;
    QTest::mouseClick(pane->ToolButton23, Qt::LeftButton);
    const std::string attached = folder + "/" + std::to_string(study->getId()) + " Peña Ana.pdf";
    // The mail command runs as a separate process, so the click returns before it has been called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stub.called(); }, 60000));
    // The whole argument list is compared, which also proves that no recipient is passed.
    EXPECT_EQ(stub.arguments(), (std::vector<std::string>{"--utf8", "--subject", "Estudio Ostreline", "--body",
                                                          "Ostreline", "--attach", attached}));
    EXPECT_EQ(pdfText(attached), previewText());
    // The clean-up goes by day and not by owner: the other study's file has today's time and must
    // survive, the older one must not.
    EXPECT_FALSE(fs::exists(folder + "/old.pdf"));
    EXPECT_TRUE(fs::exists(folder + "/7 Otro Paciente.pdf"));
}

TEST_F(FrameReportViewTest, AMailThatFailsOrAFolderThatCannotBeMadeIsToldOnce)
{
    make();
    prepared();
    {
        // The 3 makes the stub fail, so the command is started but reports an error.
        XdgEmailStub stub(3);
        ScriptedNotifier notifier(
            {ExpectedBox("Error al generar e-mail.\nEl informe quedó guardado en '" + mailFolder() + "/" +
                         std::to_string(study->getId()) + " Peña Ana.pdf'.")});
        TraceLines trace;
        pane->ToolButton23->click();
        QElapsedTimer timer;
        timer.start();
        // The failure is known when the mail process ends, some time after the click, so events
        // are handled until the box has come or ten seconds have passed.
        while (!notifier.allShown() && timer.elapsed() < 10000)
            QTest::qWait(5);
        // The failure has to reach the trace as well as the user.
        EXPECT_NE(std::find(trace.texts().begin(), trace.texts().end(), "Error al generar e-mail"),
                  trace.texts().end());
    }
    {
        // A file where the mail folder should be: no PDF, no mail.
        fs::remove_all(mailFolder());
        // An ordinary file at the folder's path makes creating the folder fail, which also stops
        // the report from being written there.
        std::ofstream(mailFolder()) << "x";
        XdgEmailStub stub;
        ScriptedNotifier notifier({ExpectedBox("No se pudo crear el directorio. No se enviará el mail.")});
        pane->ToolButton23->click();
        // Gives a mail command started by mistake time to show itself before the stub is asked.
        QTest::qWait(50);
        EXPECT_FALSE(stub.called());
        // Frees the path again, so that the folder can be made by whichever test runs next.
        fs::remove(mailFolder());
    }
}

TEST_F(FrameReportViewTest, WithoutAMailProgramTheUserIsToldAtOnceWhereTheReportIsAndMaySaveItElsewhere)
{
    make();
    prepared();
    const std::string attached = mailFolder() + "/" + std::to_string(study->getId()) + " Peña Ana.pdf";
    const std::string question =
        "\nEl informe quedó guardado en '" + attached + "'.\n¿Desea guardarlo en otra carpeta?";
    TempFolder elsewhere;
    // One row for each way in which mail cannot be sent, with the user's answer to the offer of
    // another folder. Between them the rows cover both answers.
    struct Case {
        const char* what;
        bool programThere;
        const char* reason;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {"no xdg-email", false, "no se encontró el programa xdg-email (paquete xdg-utils).", MessageAnswer::Yes},
        {"no mail program for mailto links", true, "no hay ningún programa de correo elegido para los enlaces mailto.",
         MessageAnswer::No},
    };
    for (const Case& c : cases) {
        // Starting without the folder proves that the attached file found later was written in
        // this round.
        fs::remove_all(mailFolder());
        std::optional<XdgEmailStub> stub(std::in_place);
        // The empty answer means no program is chosen for mailto links. It matters in the second
        // case; in the first, xdg-email itself is not found.
        stub->answerMailtoHandler("");
        std::optional<ScopedEnvironment> path(std::in_place);
        // The search path is reduced to a folder without programs, so even the stub cannot be
        // found.
        if (!c.programThere) path->set("PATH", elsewhere.path());
        ScriptedNotifier notifier(
            {ExpectedBox(std::string("No se puede enviar el informe por e-mail: ") + c.reason + question,
                         MessageButtons::YesNo, c.answer)});
        const std::string copy = elsewhere.file("copia.pdf");
        std::deque<std::optional<std::string>> answers;
        // An answer is supplied just for Yes. After No there must be no save dialog, and the
        // number of requests is checked for both.
        if (c.answer == MessageAnswer::Yes) answers.push_back(copy);
        ScriptedFileDialogs dialogs(answers);
        pane->ToolButton23->click();
        // No events are handled between the click and this line, so the box must have come during
        // the click itself.
        EXPECT_TRUE(notifier.allShown()) << c.what << ": told at once, not after xdg-email gave up";
        QTest::qWait(50);
        EXPECT_FALSE(stub->called()) << c.what;
        EXPECT_TRUE(fs::exists(attached)) << c.what;
        EXPECT_EQ(dialogs.saveRequests.size(), c.answer == MessageAnswer::Yes ? 1u : 0u) << c.what;
        // The environment goes back in the reverse order of the set-up, and before the PDF texts
        // are read, since that reading may need programs from the real search path.
        path.reset();
        stub.reset();
        if (c.answer == MessageAnswer::Yes) {
            EXPECT_EQ(pdfText(copy), pdfText(attached)) << c.what;
        }
    }
}

TEST_F(FrameReportViewTest, CommandsWaitForTheRunningPreparationAndAPaneDeletedMidwayLeavesNothingRunning)
{
    make();
    prepared();
    const std::size_t pages = pane->preparedReport().pages.size();
    TempFolder out;
    ScriptedFileDialogs dialogs({out.file("waited.pdf")});
    // A second preparation is started on a pane that already has pages, so the save could use the
    // old ones if it did not wait.
    pane->updateView();
    ASSERT_TRUE(pane->isPreparing());
    pane->savePdf();
    EXPECT_TRUE(dialogs.saveRequests.empty()) << "the save waits for the pages";
    waitPrepared();
    // The waiting save ran by itself once the pages were done: the test does not ask for it again.
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(fs::exists(out.file("waited.pdf")));
    // Preparing again replaces the pages and does not add to them.
    EXPECT_EQ(pane->preparedReport().pages.size(), pages);

    pane->updateView();
    ASSERT_TRUE(pane->isPreparing());
    pane.reset();
    // Any step still queued for the deleted pane would run during this wait and show itself here.
    QTest::qWait(20);
    // The override cursor belongs to the whole application, so a pane that leaves without
    // restoring it would leave every window looking busy.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor went with the pane";
}

TEST_F(FrameReportViewTest, AnEcgStudyGetsTheEcgReportWithItsCardOnlyWhileTheCardButtonIsDown)
{
    make(2);
    prepared();
    EXPECT_TRUE(pane->tbCard->isVisible());
    // The card button starts up, so the report has its single page. Pressing it adds the card as a
    // second page, and releasing it takes the page away.
    ASSERT_EQ(pane->preparedReport().pages.size(), 1u);
    EXPECT_TRUE(previewText().contains("Pend.ST")) << previewText().toStdString();

    pane->tbCard->click();
    waitPrepared();
    EXPECT_EQ(pane->preparedReport().pages.size(), 2u);
    pane->tbCard->click();
    waitPrepared();
    EXPECT_EQ(pane->preparedReport().pages.size(), 1u);
}

TEST_F(FrameReportViewTest, TheDataEditorAndTheOptionsPrepareTheReportAgainOnOk)
{
    make();
    prepared();
    // The dialog blocks the action until it closes, so the code that fills it in has to be set up
    // before the trigger.
    ModalRunner<TFormReportDataEditor> editor([](TFormReportDataEditor& dialog) {
        // Row 2 holds the value stored as MAX_BPM. It is typed with blanks around it, and the
        // stored text must be without them.
        dialog.grid->item(2, 1)->setText(" 199 ");
        dialog.findChild<QPushButton*>("btOK")->click();
    });
    pane->ActionEdit->trigger();
    EXPECT_TRUE(editor.answered());
    EXPECT_STREQ(study->getReportData()->getUserData("MAX_BPM"), "199");
    // The test does not call updateView here: pressing OK has to start the preparation.
    EXPECT_TRUE(pane->isPreparing());
    waitPrepared();
    EXPECT_TRUE(previewText().contains("199"));

    ModalRunner<TFormReportOptions> options([](TFormReportOptions& dialog) {
        // The pane made here has protocol type 0, a stress test, for which these options are
        // available.
        EXPECT_TRUE(dialog.ergoOptionsEnabled);
        dialog.findChild<QPushButton*>("btCancel")->click();
    });
    pane->ActionOptions->trigger();
    EXPECT_TRUE(options.answered());
    EXPECT_FALSE(pane->isPreparing()) << "Cancel prepares nothing";
}

TEST_F(FrameReportViewTest, TheStressReportPrintedOnLetterPaperKeepsEveryPagesFooterOnThePage)
{
    make();
    prepared();
    TempFolder out;
    const QString printed = QString::fromStdString(out.file("letter.pdf"));
    // A printer set to write PDF needs no device on the machine, and its output can be measured.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(printed);
    ASSERT_EQ(ReportPrinting::print(pane->preparedReport(), printer), "");
    const std::vector<QSizeF> sizes = pdfcheck::pageSizes(printed);
    ASSERT_EQ(sizes.size(), pane->preparedReport().pages.size());
    for (std::size_t page = 1; page <= sizes.size(); ++page) {
        // Page size and word boxes share the same units and origin, so a word that runs over an
        // edge, even in part, fails.
        const QRectF paper(QPointF(0, 0), sizes[page - 1]);
        int pageNumbers = 0;
        for (const pdfcheck::Word& word : pdfcheck::words(printed, static_cast<int>(page))) {
            EXPECT_TRUE(paper.contains(word.box)) << word.text.toStdString() << " on page " << page;
            pageNumbers += word.text == "Hoja" ? 1 : 0;
        }
        // Exactly one page number word: none would mean the footer was lost, two that a footer
        // slipped onto the next sheet or was printed twice.
        EXPECT_EQ(pageNumbers, 1) << "page " << page;
        EXPECT_TRUE(pdfcheck::pageText(printed, static_cast<int>(page)).contains("Impreso al ")) << page;
    }
}

// Keeps the text of every box.
class RecordingNotifier : public Notifier {
public:
    // Puts itself in place as the application's notifier and takes itself out in the destructor,
    // so just one may exist at a time. Each box is answered with Ok. It suits messages whose full
    // text is not known beforehand, as the tests can look at part of it.
    RecordingNotifier() { setNotifier(this); }
    ~RecordingNotifier() override { setNotifier(nullptr); }
    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons, const std::string&) override
    {
        texts.push_back(text);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> texts;
};

TEST_F(FrameReportViewTest, AFilterWhoseSaveFailsIsToldWithItsReasonAndStaysForThisReport)
{
    make();
    prepared();
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.report", study->getId());
    const std::string reportFile = database->getDataFolder() + name;
    // A folder where the report file is: the whole write cannot be put in its place.
    fs::remove(reportFile);
    // A finished file cannot be moved onto a folder of the same name. This fails for root as well,
    // which a missing write permission would not.
    fs::create_directory(reportFile);
    RecordingNotifier boxes;
    pane->ActionFilterBaseline->trigger();
    waitPrepared();
    ASSERT_EQ(boxes.texts.size(), 1u);
    // Searching from position 0 for a match at 0 means "starts with". What follows the path is the
    // system's reason, which is left open.
    EXPECT_EQ(
        boxes.texts[0].rfind(
            "No se pudieron guardar los cambios del estudio: No se pudo guardar el archivo '" + reportFile + "'", 0),
        0u)
        << boxes.texts[0];
    // The failed save does not undo the switch: the option keeps its new value in memory, and the
    // report has been prepared with it.
    EXPECT_STREQ(study->getReportData()->getOption("filterBaseline"), "false");
    EXPECT_FALSE(pane->ActionFilterBaseline->isChecked());
    // The folder goes before the fixture closes the study, so the report file can be written in
    // its place.
    fs::remove(reportFile);
}

// The report file's place taken by a folder: the data editor and the options stay open after OK, a filter stays
// switched, each edit kept unsaved and told so; once the place is free, closing the study writes all three.
TEST_F(FrameReportViewTest, ReportDataEditsWhoseSaveFailsKeepTheirDialogOpenStayUnsavedAndAreWrittenAtClose)
{
    // Set to true first, so that clearing the box in the options dialog is a real change.
    study->getReportData()->setOption("printSTSlopeTable", "true");
    make();
    prepared();
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.report", study->getId());
    const std::string reportFile = database->getDataFolder() + name;
    fs::remove(reportFile);
    fs::create_directory(reportFile);
    // Checked right after the click on OK, while the folder still blocks the save. A dialog that
    // closed here would take away the chance to try again.
    const auto okStaysOpen = [](QDialog& dialog) {
        dialog.findChild<QPushButton*>("btOK")->click();
        EXPECT_TRUE(dialog.isVisible()) << "open, so OK can try again";
    };
    // Each row pairs an edit with a way to read the result. The reader takes the report data as an
    // argument because the study is closed and opened again later, and the same check must then
    // run on the new object.
    const struct {
        const char* what;
        std::function<void()> edit;
        std::function<std::string(TErgoReportData&)> stored;
        std::string expected;
    } cases[] = {
        {"the report's data",
         [&] {
             ModalRunner<TFormReportDataEditor> editor([&](TFormReportDataEditor& dialog) {
                 dialog.grid->item(2, 1)->setText("199");
                 okStaysOpen(dialog);
             });
             pane->ActionEdit->trigger();
             EXPECT_TRUE(editor.answered());
         },
         [](TErgoReportData& data) { return std::string(data.getUserData("MAX_BPM")); }, "199"},
        {"the options",
         [&] {
             ModalRunner<TFormReportOptions> options([&](TFormReportOptions& dialog) {
                 dialog.checkSTSlopeTable->setChecked(false);
                 okStaysOpen(dialog);
             });
             pane->ActionOptions->trigger();
             EXPECT_TRUE(options.answered());
         },
         [](TErgoReportData& data) { return std::string(data.getOption("printSTSlopeTable")); }, "false"},
        {"a filter", [&] { pane->ActionFilterBaseline->trigger(); },
         [](TErgoReportData& data) { return std::string(data.getOption("filterBaseline")); }, "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingNotifier boxes;
        c.edit();
        waitPrepared();
        // One failed save must give one box, not one from the dialog and another from the pane.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0].rfind("No se pudieron guardar los cambios del estudio: No se pudo guardar el "
                                       "archivo '" +
                                           reportFile + "'",
                                       0),
                  0u)
            << boxes.texts[0];
        EXPECT_TRUE(
            boxes.texts[0].ends_with("\nEl cambio se conserva sin guardar y se guardará al cerrar el "
                                     "estudio."))
            << boxes.texts[0];
        EXPECT_EQ(c.stored(*study->getReportData()), c.expected) << "kept for this report";
        // Each edit leaves the report data marked as unsaved, and that mark is what lets closing
        // write it later.
        EXPECT_TRUE(edits->isUnsaved(StudyAspect::ReportData));
    }

    fs::remove(reportFile);
    // The pane goes before the study it shows is closed.
    pane.reset();
    // The number is taken while the study is still open, as the object must not be used after
    // closing.
    const int id = study->getId();
    ASSERT_EQ(edits->close(), "");
    // Opening the study again reads the values from disk, so the checks below cannot pass on what
    // was left in memory.
    study = database->openStudy(id);
    ASSERT_NE(study, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(c.stored(*study->getReportData()), c.expected) << c.what << ": written at close";
}

TEST_F(FrameReportViewTest, PrintingPutsThePreviewsPagesOnTheChosenPrinterEachOnItsOwnPaperAsAJobNamedLikeTheFile)
{
    make(2);
    // The card is switched on before the preparation, which gives the two pages of different paper
    // that this test needs.
    pane->tbCard->setChecked(true);
    prepared();
    ASSERT_EQ(pane->preparedReport().pages.size(), 2u);
    // What can be tested depends on the machine: without printers the message is checked and the
    // test ends here.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        // A machine without any printer tells the user so, with no dialog (the layer's own test).
        ScriptedNotifier notifier({ExpectedBox(ReportPrinting::kNoPrinter)});
        pane->ActionPrint->trigger();
        EXPECT_TRUE(notifier.allShown());
        return;
    }
    TempFolder out;
    const QString printed = QString::fromStdString(out.file("printed.pdf"));
    // A PDF-format printer in place of the one the dialog would set up; done() keeps it as it is.
    QString jobTitle;
    ModalRunner<QPrintDialog> dialog([&](QPrintDialog& shown) {
        // The name is read while the dialog is open, so it must have been given to the printer
        // before the dialog was shown.
        jobTitle = shown.printer()->docName();
        shown.printer()->setOutputFormat(QPrinter::PdfFormat);
        shown.printer()->setOutputFileName(printed);
        shown.done(QDialog::Accepted);
    });
    pane->ActionPrint->trigger();
    ASSERT_TRUE(dialog.answered());
    // The print queue shows it, and a PDF printer names its file after it.
    EXPECT_EQ(jobTitle, "Peña Ana - Informe Zozodazavu");
    // The printer's resolution moves a line by a fraction, which pdftotext's layout shows as a blank line.
    const auto lines = [](const QString& text) {
        return text.split('\n', Qt::SkipEmptyParts).join('\n').toStdString();
    };
    EXPECT_EQ(lines(pdfText(printed.toStdString())), lines(previewText()));
    const auto sizes = pdfcheck::pageSizes(printed);
    ASSERT_EQ(sizes.size(), 2u);
    // Sizes are in points, 72 to the inch. The first page is A4 on its side, 297 by 210 mm, and
    // the second is upright Letter, 8.5 by 11 inches, so each page keeps its own paper within one
    // job.
    EXPECT_NEAR(sizes[0].width(), 841.89, 0.5);
    EXPECT_NEAR(sizes[0].height(), 595.28, 0.5);
    EXPECT_NEAR(sizes[1].width(), 612, 0.5);
    EXPECT_NEAR(sizes[1].height(), 792, 0.5);
}

// The study's record rewritten to say its signal was sampled at rateHz, then the study opened again.
void reopenAtRate(TVclErgoDatabase& database, TErgoStudy*& study, int rateHz)
{
    // The rate is changed in the file while the study is closed, so that the open study cannot
    // write over it. The pointer is passed by reference, and the fixture's member follows to the
    // newly opened study.
    const int id = study->getId();
    ASSERT_TRUE(database.closeStudy(study));
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.study", id);
    const std::string path = database.getDataFolder() + name;
    std::string document = readFileBytes(path);
    // The text to replace is the rate the fixture study is stored with. If it is not found, the
    // helper stops before it writes anything.
    const std::string stored = "<ECGSamplingRate>1000</ECGSamplingRate>";
    const std::size_t at = document.find(stored);
    ASSERT_NE(at, std::string::npos) << path;
    document.replace(at, stored.size(), "<ECGSamplingRate>" + std::to_string(rateHz) + "</ECGSamplingRate>");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << document;
    database.rebuildStudyList();
    study = database.openStudy(id);
    ASSERT_NE(study, nullptr);
    // The reopened study is analysed again, now at the new rate.
    study->analyze(nullptr);
}

TEST_F(FrameReportViewTest, ARateTheFilterRefusesIsTracedAndShownAndThePreviewKeepsTheLastPages)
{
    // Both kinds of report are tried. They show the user the same box but trace the error with
    // different beginnings, and that of type 2 starts with the method's name.
    const struct {
        int protocolType;
        const char* traced;
    } cases[] = {{2, "updateView.Error durante generacion del informe: "},
                 {0, "Error durante generacion del informe: "}};
    reopenAtRate(*database, study, 300);
    ASSERT_EQ(study->getSignal()->getSampleRate(), 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocolType);
        database->writeConfig("filter/lineNotchType", "50hz");
        // With each filter off, the first preparation does not reach the refused rate and gives
        // pages to compare with. The options are set in each round because the one before leaves
        // the notch filter on.
        for (const char* key :
             {"filterLineNotch", "filterLowPass", "filterBaseline", "printFullDisclosure", "printAveragedBeats"})
            study->getReportData()->setOption(key, "false");
        make(c.protocolType);
        prepared();
        const QString before = previewText();
        ASSERT_FALSE(before.isEmpty());

        const std::string reason = "Error: Frecuencia de muestreo no soportada";
        ScriptedNotifier notifier({ExpectedBox("Error durante generación del informe: " + reason)});
        TraceLines trace;
        // Switching on the notch filter for a signal at 300 Hz makes the preparation fail.
        pane->ActionFilterLineNotch->trigger();
        waitPrepared();
        EXPECT_TRUE(notifier.allShown());
        EXPECT_TRUE(trace.has(c.traced + reason)) << ::testing::PrintToString(trace.texts());
        // The failed preparation must leave the earlier pages whole, neither emptied nor partly
        // replaced.
        EXPECT_EQ(previewText().toStdString(), before.toStdString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        pane.reset();
    }
}

TEST_F(FrameReportViewTest, ASaveOntoAFullDiskIsToldAndLeavesTheOldFileWhole)
{
    make();
    prepared();
    TempFolder out;
    const std::string path = out.file("informe.pdf");
    std::ofstream(path) << "the old report";
    // The write fails as on a full disk: no file may grow past a few bytes in the child.
    const int code = runInChild([&] {
        // The limit holds for a whole process, so it is set in a child and the test's own files
        // are not affected. 64 bytes are too few for the PDF.
        limitFileSize(64);
        ScriptedFileDialogs dialogs({path});
        ScriptedNotifier notifier(
            {ExpectedBox("No se pudo guardar el archivo '" + path + "': Archivo demasiado grande")});
        pane->savePdf();
        // A failed check inside the child would not reach this process, so the result travels as
        // the exit code.
        return notifier.allShown() ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    // The old text is short enough to pass the limit, so finding it whole shows that the new
    // report was not written over it in place.
    EXPECT_EQ(readFileBytes(path), "the old report");
    // The folder holds the old report alone, so whatever was written before the failure has been
    // removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1) << "no file left over";
}

TEST_F(FrameReportViewTest, TheStudysOwnMailFileAlreadyThereIsReplacedOrItsFailureStopsTheMail)
{
    make();
    prepared();
    const std::string folder = mailFolder();
    const std::string attached = folder + "/" + std::to_string(study->getId()) + " Peña Ana.pdf";
    TempFolder outside;
    const std::string target = outside.file("target.pdf");
    // Each row puts something different at the path the report is to take. The file must be
    // replaced as a folder entry, not opened and written through; a folder alone cannot be
    // replaced and has to stop the mail.
    const struct {
        const char* what;
        std::function<void()> place;
        bool mailed;
    } cases[] = {
        {"a read-only file",
         [&] {
             std::ofstream(attached) << "old";
             ::chmod(attached.c_str(), 0444);
         },
         true},
        {"another user's file",
         [&] {
             std::ofstream(attached) << "old";
             (void)::lchown(attached.c_str(), 65534, 65534);  // where the tests run as root
         },
         true},
        {"a link to a file elsewhere",
         [&] {
             std::ofstream(target) << "elsewhere";
             // Writing through the link would change the file it points to, which lies outside the
             // mail folder. The last check of the test looks for that.
             fs::create_symlink(target, attached);
         },
         true},
        {"a folder", [&] { fs::create_directory(attached); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case, so what an earlier case left cannot stand in for
        // the thing placed here.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.place();
        XdgEmailStub stub;
        ScriptedNotifier notifier;
        // A box is expected in the failing case alone; in the others the notifier has nothing to
        // wait for.
        if (!c.mailed) notifier.expect(ExpectedBox("No se pudo guardar el archivo '" + attached + "': Es una carpeta"));
        pane->ToolButton23->click();
        QElapsedTimer timer;
        timer.start();
        // Waiting makes sense just where a mail is due. In the failing case the loop ends at once,
        // and the box must already have been shown by the click.
        while (c.mailed && !stub.called() && timer.elapsed() < 10000)
            QTest::qWait(5);
        EXPECT_TRUE(notifier.allShown());
        EXPECT_EQ(stub.called(), c.mailed);
        if (c.mailed) {
            // An ordinary file with the report's text must now stand at the path, whatever was
            // there before.
            EXPECT_FALSE(fs::is_symlink(attached));
            EXPECT_EQ(pdfText(attached), previewText());
        }
    }
    EXPECT_EQ(readFileBytes(target), "elsewhere") << "the link's target is never written";
}

}  // namespace

}  // namespace frame_report_view_test
