// The report pane over the real database and the fixture study, made a
// stress test (treadmill protocol copy) or left an "ECG" study: its toolbar,
// the preparation with its progress window, zoom and pages, the filters and
// headings, saving the PDF and e-mailing it to a stub xdg-email.

#include "reports/pane/FrameReportView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>

#include "classification/ClassificationSupport.h"
#include "platform/LocalClock.h"
#include "platform/MailClient.h"
#include "platform/qt/XdgEmailClient.h"
#include "reports/dialogs/FormReportDataEditor.h"
#include "reports/dialogs/FormReportOptions.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreview.h"
#include "reports/pane/FormReportProgress.h"
#include "reports/pane/ReportFiles.h"
#include "reports/support/PdfCheck.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/FixtureStudy.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "support/ModalRunner.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "support/XdgEmailStub.h"

namespace frame_report_view_test {

namespace {

namespace fs = std::filesystem;

// The pane is not made by the constructor but by make(), so that a test can first write settings
// or change the study. The pane, the mail client, the clock and the database are also reached
// through globals, and the order in which the destructor undoes them matters.
class FrameReportViewTest : public ::testing::Test {
protected:
    FrameReportViewTest()
    {
        writeWindowTestSettings();
        installBasicTypeLabels();
        registerReportViews();
        database = std::make_unique<TVclErgoDatabase>();
        // A copy of the pointer without ownership: the unique_ptr keeps the database, and the
        // destructor clears this global before the member goes.
        ergoDatabase = database.get();
        study = openFixtureStudy(*database);
        // No pictures a heading of an earlier test chose.
        for (const char* key : {"institution/logo", "institution/sign"})
            database->writeConfig(key, "");
        // Every page but the long ones, so each preparation stays short.
        for (const char* key : {"printFullDisclosure", "printAveragedBeats"})
            study->getReportData()->setOption(key, "false");
        // The mail client and the clock are installed by address and are members of this fixture,
        // so both must be taken out again before the members are destroyed.
        setMailClient(&mail);
        setLocalClock(&clock);
    }
    ~FrameReportViewTest() override
    {
        // As the last member the pane would be the first one destroyed, but only after this whole
        // body had run. Resetting it here makes it go while its study is still open and the clock,
        // the mail client and the database are still installed.
        pane.reset();
        setLocalClock(nullptr);
        setMailClient(nullptr);
        if (database->isStudyOpen(study->getId())) database->closeStudy(study);
        ergoDatabase = nullptr;
    }

    // The pane over a treadmill copy of the protocol (a stress test) or the "ECG" protocol as the study has it.
    TFrameReportView& make(int protocolType = 0)
    {
        // The type is set before the pane is constructed. A second make() in one test replaces the
        // pane: the new one is built first, and only the assignment destroys the old one, so both
        // exist for a moment.
        study->getProtocol()->setType(protocolType);
        pane = std::make_unique<TFrameReportView>(nullptr, study);
        pane->resize(1024, 700);
        // Without a parent the pane is a window of its own, which the tests of keys and focus need
        // in order to activate it.
        pane->show();
        return *pane;
    }
    // updateView and the preparation's steps run to their end.
    void prepared()
    {
        pane->initView();
        pane->updateView();
        waitPrepared();
    }
    // The preparation advances from the event loop, so a plain loop would wait in vain; each qWait
    // lets it take further steps. The limit of 60 seconds turns a preparation that hangs into a
    // failed test.
    void waitPrepared()
    {
        QElapsedTimer timer;
        timer.start();
        while (pane->isPreparing() && timer.elapsed() < 60000)
            QTest::qWait(1);
        // A fatal assertion leaves only this helper, not the test that called it, so the test goes
        // on after a timeout and may fail again further down.
        ASSERT_FALSE(pane->isPreparing());
    }
    // The text comes from a PDF written out of the prepared report and read back page by page, so
    // the pane must be prepared first. The write is checked with EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    QString previewText() const
    {
        TempFolder out;
        const QString path = QString::fromStdString(out.file("preview.pdf"));
        EXPECT_EQ(ReportPdfWriter::write(pane->preparedReport(), path, "x"), "");
        QString text;
        for (std::size_t page = 1; page <= pane->preparedReport().pages.size(); ++page)
            text += pdfcheck::pageText(path, static_cast<int>(page));
        return text;
    }
    // Joins the pages in the same order and with nothing between them, as previewText does, so
    // that the two results can be compared directly. The number of pages is taken from the file
    // itself.
    static QString pdfText(const std::string& path)
    {
        QString text;
        for (std::size_t page = 1; page <= pdfcheck::pageSizes(QString::fromStdString(path)).size(); ++page)
            text += pdfcheck::pageText(QString::fromStdString(path), static_cast<int>(page));
        return text;
    }
    // The environment variable must be set, since a std::string cannot be built from the null
    // pointer that getenv returns for a missing one.
    std::string mailFolder() const
    {
        return std::string(std::getenv("OSTRELINE_COMMON_APPDATA")) + "/Ulvetta/TempMail";
    }

    std::unique_ptr<TVclErgoDatabase> database;
    TErgoStudy* study = nullptr;
    XdgEmailClient mail;
    // A fixed morning, so that what counts as today does not depend on when the test runs; the
    // e-mail test takes its midnight from this clock.
    SettableLocalClock clock{LocalTime{2026, 3, 5, 9, 30, 0, 0}};
    std::unique_ptr<TFrameReportView> pane;
};

TEST_F(FrameReportViewTest, TheToolbarFollowsTheProtocolTypeAndTheFilterSettings)
{
    database->writeConfig("filter/lineNotchType", "50");
    database->writeConfig("filter/lowPassTypeTreadmill", "40");
    database->writeConfig("filter/lowPassTypeErgometer", "100");
    // Type 0 takes the treadmill's low pass, 40. Types 1 and 2 both take the ergometer's, 100, and
    // only type 2 shows the card and update buttons.
    for (const auto& [type, cardShown, lowPass] : {std::tuple{0, false, "40"}, {1, false, "100"}, {2, true, "100"}}) {
        make(type);
        // isVisibleTo asks whether the button would show if the pane did, so the answer does not
        // depend on the window being on the screen.
        EXPECT_EQ(pane->tbCard->isVisibleTo(pane.get()), cardShown) << type;
        EXPECT_EQ(pane->tbUpdate->isVisibleTo(pane.get()), cardShown) << type;
        EXPECT_FALSE(pane->sbSimpleReport->isVisibleTo(pane.get()));
        EXPECT_TRUE(pane->sbSimpleReport->isChecked());
        EXPECT_EQ(pane->ToolButton17->toolTip(), "Filtro Notch de linea 50");
        EXPECT_EQ(pane->ToolButton20->toolTip(), QString("Filtro de ruido muscular ") + lowPass);
    }
    EXPECT_EQ(pane->ToolButton23->toolTip(), "Enviar por Mail");
    EXPECT_EQ(pane->ActionPrint->toolTip(), "Imprimir");
    EXPECT_EQ(pane->ActionPrint->statusTip(), "Imprimir informe");
    QStringList menu;
    // Separators become a dash, so that one comparison checks the entries, their order and their
    // grouping.
    for (const QAction* item : pane->PopupMenu1->actions())
        menu << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(menu, (QStringList{"Página completa", "Ancho de página", "Tamaño original", "Dos páginas", "-",
                                 "Modificar datos", "Opciones avanzadas", "-", "Imprimir", "Guardar"}));
}

TEST_F(FrameReportViewTest, TheStressReportIsPreparedInStepsWithItsProgressWindowAndTheKeysPageIt)
{
    make();
    pane->updateView();
    // updateView only starts the work: when it returns the preparation is still pending, and
    // nothing moves until events are processed.
    EXPECT_TRUE(pane->isPreparing()) << "the preparation runs from the event loop";
    // A set keeps each page number once, so a size of two or more proves that the label changed
    // while the window was visible; a label stuck at one number would leave a size of 1.
    std::set<int> shownPages;
    QElapsedTimer timer;
    timer.start();
    while (pane->isPreparing() && timer.elapsed() < 60000) {
        if (pane->progressWindow().isVisible()) shownPages.insert(pane->progressWindow().lbPage->text().toInt());
        // A wait of zero hands over to the event loop as briefly as possible, so that the label is
        // sampled often between the steps of the preparation.
        QTest::qWait(0);
    }
    const int pages = static_cast<int>(pane->preparedReport().pages.size());
    EXPECT_GE(pages, 3);
    EXPECT_GE(shownPages.size(), 2u) << "the progress window counted the pages while they were made";
    // The label is read after the window has closed and still holds the last number it showed,
    // which must be the number of pages.
    EXPECT_EQ(pane->progressWindow().lbPage->text().toInt(), pages);
    EXPECT_FALSE(pane->progressWindow().isVisible());
    EXPECT_EQ(pane->progressWindow().windowTitle(), " Preparando Informe");
    EXPECT_TRUE(previewText().contains("Peña")) << previewText().toStdString();

    ReportPreview& preview = *pane->frxPreview1;
    QApplication::setActiveWindow(pane.get());
    pane->setFocus();
    // With three pages the four keys would lead to pages 3, 2, 1 and 2. The minimum of three
    // checked above keeps these positions distinct enough to tell the keys apart.
    QTest::keyClick(pane.get(), Qt::Key_End);
    EXPECT_EQ(preview.currentPage(), pages);
    QTest::keyClick(pane.get(), Qt::Key_PageUp);
    EXPECT_EQ(preview.currentPage(), pages - 1);
    QTest::keyClick(pane.get(), Qt::Key_Home);
    EXPECT_EQ(preview.currentPage(), 1);
    QTest::keyClick(pane.get(), Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 2);

    // Zoom steps, by the actions and by the keypad keys while the pane has the focus.
    preview.setZoomFactor(0.6);
    // 0.6 lies between two steps: zooming in goes to the next one above, 0.75, and zooming out to
    // the next one below, 0.5. The distances differ, so this is no fixed increment.
    pane->ActionZoomIn->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.75);
    preview.setZoomFactor(0.6);
    pane->ActionZoomOut->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.5);
    // 2 and 0.1 are the ends of the range: zooming in at the first and out at the second must
    // leave the factor as it is.
    preview.setZoomFactor(2);
    pane->ActionZoomIn->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 2);
    preview.setZoomFactor(0.1);
    pane->ActionZoomOut->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.1);
}

TEST_F(FrameReportViewTest, TheKeypadZoomKeysBelongToThePaneOnlyWhileItHasTheFocus)
{
    make();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(pane.get());
    // The focus goes to a child of the pane on purpose: the shortcuts must be there whenever the
    // focus is anywhere inside the pane, not only on the pane itself.
    pane->cbHeadings->setFocus();
    QApplication::processEvents();
    // The keypad modifier is part of the shortcut, so the plus and minus of the main keyboard are
    // different keys and do not match it.
    EXPECT_EQ(pane->ActionZoomIn->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    EXPECT_EQ(pane->ActionZoomOut->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QApplication::processEvents();
    // The shortcuts are taken away rather than ignored, which leaves the keys free for whatever
    // has the focus now.
    EXPECT_TRUE(pane->ActionZoomIn->shortcut().isEmpty());
    EXPECT_TRUE(pane->ActionZoomOut->shortcut().isEmpty());
}

TEST_F(FrameReportViewTest, EachFilterWritesItsStateSavesTheReportFileAndPreparesAgain)
{
    make();
    prepared();
    char name[32];
    // The report file is named after the study's number, padded with zeros to eight digits: study
    // 7 would give "/00000007.report".
    std::snprintf(name, sizeof name, "/%08d.report", study->getId());
    const std::string reportFile = database->getDataFolder() + name;
    for (const auto& [action, key] : {std::pair{pane->ActionFilterLineNotch, "filterLineNotch"},
                                      {pane->ActionFilterLowPass, "filterLowPass"},
                                      {pane->ActionFilterBaseline, "filterBaseline"}}) {
        EXPECT_TRUE(action->isChecked()) << key << ": on by default";
        action->trigger();
        // The option and the file are both checked before waitPrepared, so the new state must be
        // stored and saved by the time trigger returns and not at the end of the preparation.
        EXPECT_STREQ(study->getReportData()->getOption(key), "false");
        EXPECT_NE(readFileBytes(reportFile).find(std::string("<option key=\"") + key + "\">false</option>"),
                  std::string::npos)
            << key << ": saved";
        EXPECT_TRUE(pane->isPreparing()) << key;
        waitPrepared();
        EXPECT_FALSE(action->isChecked());
        // The second trigger turns the filter on again, so each filter is tested with the other
        // two on.
        action->trigger();
        waitPrepared();
        EXPECT_STREQ(study->getReportData()->getOption(key), "true");
        EXPECT_TRUE(action->isChecked());
    }
}

TEST_F(FrameReportViewTest, AHeadingChosenIsWrittenToTheSevenSettingsAndAnEmptyTableWritesNothing)
{
    // A reference to the database's own table, not a copy: filling it here and clearing it further
    // down changes what the pane finds at its next initView.
    auto& headings = database->getHeadingTable();
    // By the settings checked below, the columns are name, department, logo, sign, whether the
    // sign is printed, and two data lines. The eighth value is not among the seven settings.
    headings = {{"Clínica Norte", "Cardiología", "/a/logo.png", "/a/sign.png", "true", "Calle 1", "Tel 2", "false"},
                {"Hospital Sur", "Ergometría", "C:\\logos\\sur.jpg", "", "false", "Av. 3", "", "true"}};
    database->writeConfig("institution/name", "Hospital Sur");
    make();
    pane->initView();
    EXPECT_EQ(pane->cbHeadings->count(), 2);
    // The current name in the settings selects the entry: "Hospital Sur" is the second row, hence
    // index 1.
    EXPECT_EQ(pane->cbHeadings->currentIndex(), 1);
    database->writeConfig("institution/name", "Otra");
    pane->initView();
    EXPECT_EQ(pane->cbHeadings->currentIndex(), -1) << "none when no entry matches";

    const std::string noLogo = "Advertencia: no se pudo abrir el archivo con el logo de la institución: ";
    // Neither logo file can be opened, so each of the two headings chosen below brings one box, in
    // this order.
    ScriptedNotifier notifier({ExpectedBox(noLogo + "/a/logo.png", MessageButtons::Ok, MessageAnswer::Ok),
                               ExpectedBox(noLogo + "C:\\logos\\sur.jpg")});
    pane->cbHeadings->setCurrentIndex(0);
    pane->ActionHeading->trigger();
    const std::pair<const char*, const char*> written[] = {
        {"institution/name", "Clínica Norte"}, {"institution/department", "Cardiología"},
        {"institution/data[0]", "Calle 1"},    {"institution/data[1]", "Tel 2"},
        {"institution/logo", "/a/logo.png"},   {"institution/sign", "/a/sign.png"},
        {"institution/printSign", "true"}};
    for (const auto& [key, value] : written)
        EXPECT_EQ(database->readConfig(key), value) << key;
    EXPECT_TRUE(pane->isPreparing()) << "the report is prepared again";
    waitPrepared();
    EXPECT_TRUE(previewText().contains("Clínica Norte"));

    // A logo from another operating system: the preparation's warning, once, after it.
    pane->cbHeadings->setCurrentIndex(1);
    pane->ActionHeading->trigger();
    waitPrepared();
    // Both boxes have come, one for each heading.
    EXPECT_TRUE(notifier.allShown());

    headings.clear();
    pane->initView();
    EXPECT_EQ(pane->cbHeadings->count(), 0);
    pane->ActionHeading->trigger();
    // The name is still the one written by the second choice above. With no entry to choose, the
    // action neither touches the settings nor starts a preparation.
    EXPECT_EQ(database->readConfig("institution/name"), "Hospital Sur") << "nothing written";
    EXPECT_FALSE(pane->isPreparing());
}

TEST_F(FrameReportViewTest, SavingProposesThePatientsNameAndWritesWhatThePreviewShows)
{
    make();
    prepared();
    TempFolder out;
    // The answers are used up in order, one for each save: a good path, a cancelled dialog, and a
    // path in a folder that does not exist.
    ScriptedFileDialogs dialogs({out.file("informe.pdf"), std::nullopt, out.file("missing/x.pdf")});
    pane->ActionSave->trigger();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const SaveFileRequest& request = dialogs.saveRequests[0];
    EXPECT_EQ(request.proposedName, "Peña Ana - Informe Zozodazavu");
    EXPECT_EQ(request.filter, "Archivos Adobe PDF (*.pdf)");
    EXPECT_EQ(request.defaultSuffix, "pdf");
    EXPECT_TRUE(request.confirmOverwrite);
    // The saved file is compared by its text and not by its bytes, against a second PDF written
    // from the same prepared report.
    EXPECT_EQ(pdfText(out.file("informe.pdf")), previewText());

    // Cancelled: nothing. A folder that is not there: the write's own text, no file.
    pane->savePdf();
    ScriptedNotifier notifier(
        {ExpectedBox("No se pudo guardar el archivo '" + out.file("missing/x.pdf") + "': No such file or directory")});
    // The third save takes the path in the missing folder, and the box must give the system's
    // reason after the file name.
    pane->savePdf();
    EXPECT_FALSE(fs::exists(out.file("missing/x.pdf")));
}

TEST_F(FrameReportViewTest, APatientsNameNeverLeadsTheSavedReportElsewhere)
{
    study->setInfo("patient/surname", "../../tmp/x");
    // With the surname's 11 characters and the blank this makes 312, well past the 200 that the
    // proposed name may have.
    study->setInfo("patient/name", std::string(300, 'n').c_str());
    make();
    prepared();
    ScriptedFileDialogs dialogs({std::nullopt});
    pane->savePdf();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const std::string proposed = dialogs.saveRequests[0].proposedName;
    EXPECT_EQ(proposed.find('/'), std::string::npos);
    EXPECT_EQ(proposed.size(), 200u);
    // Each slash has become an underscore while the dots stay, so "../../tmp/x" reads
    // ".._.._tmp_x". Calling rfind with position 0 only tests whether the name starts this way.
    EXPECT_EQ(proposed.rfind(".._.._tmp_x nnn", 0), 0u) << proposed;
}

TEST_F(FrameReportViewTest, TheEmailAttachesTheShownReportUnderTheStudysNameWithNoRecipient)
{
    make();
    prepared();
    const std::string folder = mailFolder();
    // The folder is made beforehand, so that it already holds reports when the mail is sent.
    fs::create_directories(folder);
    // Yesterday's report goes, today's of another study stays.
    std::ofstream(folder + "/old.pdf") << "old";
    std::ofstream(folder + "/7 Otro Paciente.pdf") << "today";
    const std::time_t midnight = reportfiles::todaysMidnight(clock);
    // The age subtracted is the time since midnight plus 60 seconds, which dates the file one
    // minute before today began. It is worked out as an age because the file clock need not count
    // from the same start as std::time.
    fs::last_write_time(folder + "/old.pdf",
                        fs::file_time_type::clock::now() - std::chrono::seconds(std::time(nullptr) - midnight + 60));
    fs::last_write_time(folder + "/7 Otro Paciente.pdf", fs::file_time_type::clock::now());
    clock.set(LocalTime{2026, 3, 5, 9, 30, 0, 0});

    XdgEmailStub stub;
    QTest::mouseClick(pane->ToolButton23, Qt::LeftButton);
    // The attachment is named after the study's number and the patient, so the reports of two
    // studies do not overwrite each other.
    const std::string attached = folder + "/" + std::to_string(study->getId()) + " Peña Ana.pdf";
    QElapsedTimer timer;
    timer.start();
    // The click may return before the stub has run, so its call is awaited for up to ten seconds.
    while (!stub.called() && timer.elapsed() < 10000)
        QTest::qWait(5);
    // The whole list is compared, so an address added anywhere among the arguments would fail
    // here.
    EXPECT_EQ(stub.arguments(), (std::vector<std::string>{"--utf8", "--subject", "Estudio Ostreline", "--body",
                                                          "Ostreline", "--attach", attached}));
    EXPECT_EQ(pdfText(attached), previewText());
    EXPECT_FALSE(fs::exists(folder + "/old.pdf"));
    EXPECT_TRUE(fs::exists(folder + "/7 Otro Paciente.pdf"));
}

TEST_F(FrameReportViewTest, AMailThatFailsOrAFolderThatCannotBeMadeIsToldOnce)
{
    make();
    prepared();
    {
        // Each case has its own scope, so the first stub and notifier are gone before the second
        // pair is set up.
        XdgEmailStub stub(3);
        ScriptedNotifier notifier({ExpectedBox("Error al generar e-mail.")});
        TraceLines trace;
        pane->ToolButton23->click();
        QElapsedTimer timer;
        timer.start();
        while (!notifier.allShown() && timer.elapsed() < 10000)
            QTest::qWait(5);
        // The trace line is the same message as the box but without the full stop.
        EXPECT_NE(std::find(trace.texts().begin(), trace.texts().end(), "Error al generar e-mail"),
                  trace.texts().end());
    }
    {
        // A file where the mail folder should be: no PDF, no mail.
        fs::remove_all(mailFolder());
        std::ofstream(mailFolder()) << "x";
        XdgEmailStub stub;
        ScriptedNotifier notifier({ExpectedBox("No se pudo crear el directorio. No se enviará el mail.")});
        pane->ToolButton23->click();
        // A mail started by mistake would reach the stub a little later, so it gets 50 ms to show
        // up before its absence is checked.
        QTest::qWait(50);
        EXPECT_FALSE(stub.called());
        // The plain file is removed, otherwise later tests could not make their mail folder.
        fs::remove(mailFolder());
    }
}

TEST_F(FrameReportViewTest, CommandsWaitForTheRunningPreparationAndAPaneDeletedMidwayLeavesNothingRunning)
{
    make();
    prepared();
    const std::size_t pages = pane->preparedReport().pages.size();
    TempFolder out;
    ScriptedFileDialogs dialogs({out.file("waited.pdf")});
    pane->updateView();
    ASSERT_TRUE(pane->isPreparing());
    // Asked for in the middle of a preparation, the save is put off and not dropped: no dialog
    // yet, and exactly one once the pages are ready.
    pane->savePdf();
    EXPECT_TRUE(dialogs.saveRequests.empty()) << "the save waits for the pages";
    waitPrepared();
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(fs::exists(out.file("waited.pdf")));
    // Preparing again replaces the pages; were they added to the earlier ones, the count would
    // have doubled.
    EXPECT_EQ(pane->preparedReport().pages.size(), pages);

    pane->updateView();
    ASSERT_TRUE(pane->isPreparing());
    pane.reset();
    // Events still queued for the deleted pane get their chance to run here, where a step left
    // behind would do harm.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor went with the pane";
}

TEST_F(FrameReportViewTest, AnEcgStudyGetsTheEcgReportWithItsCardOnlyWhileTheCardButtonIsDown)
{
    make(2);
    prepared();
    EXPECT_TRUE(pane->tbCard->isVisible());
    ASSERT_EQ(pane->preparedReport().pages.size(), 1u);
    EXPECT_TRUE(previewText().contains("Pend.ST")) << previewText().toStdString();

    // The button stays down after a click, so the first click adds the card as a second page and
    // the next one takes it away.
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
    // The runner must exist before the action is triggered: the dialog is modal, so trigger does
    // not return until the runner's function has filled it in and closed it.
    ModalRunner<TFormReportDataEditor> editor([](TFormReportDataEditor& dialog) {
        // The blanks around the number are deliberate; the value stored below must be "199"
        // without them.
        dialog.grid->item(2, 1)->setText(" 199 ");
        dialog.findChild<QPushButton*>("btOK")->click();
    });
    pane->ActionEdit->trigger();
    EXPECT_TRUE(editor.answered());
    EXPECT_STREQ(study->getReportData()->getUserData("MAX_BPM"), "199");
    EXPECT_TRUE(pane->isPreparing());
    waitPrepared();
    EXPECT_TRUE(previewText().contains("199"));

    ModalRunner<TFormReportOptions> options([](TFormReportOptions& dialog) {
        // The pane was made with type 0, a stress test, for which the dialog's stress-test options
        // are enabled.
        EXPECT_TRUE(dialog.ergoOptionsEnabled);
        dialog.findChild<QPushButton*>("btCancel")->click();
    });
    pane->ActionOptions->trigger();
    EXPECT_TRUE(options.answered());
    EXPECT_FALSE(pane->isPreparing()) << "Cancel prepares nothing";
}

// Keeps the text of every box.
class RecordingNotifier : public Notifier {
public:
    // Installs itself as the notifier for as long as it lives and leaves none behind, so only one
    // should exist at a time.
    RecordingNotifier() { setNotifier(this); }
    ~RecordingNotifier() override { setNotifier(nullptr); }
    // Answers each box with Ok at once, so nothing waits for a user.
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
    fs::create_directory(reportFile);
    // A recorder and not a scripted notifier, because the message ends with a reason that this
    // test does not spell out; only its beginning is compared.
    RecordingNotifier boxes;
    pane->ActionFilterBaseline->trigger();
    waitPrepared();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(
        boxes.texts[0].rfind(
            "No se pudieron guardar los cambios del estudio: No se pudo guardar el archivo '" + reportFile + "'", 0),
        0u)
        << boxes.texts[0];
    // The failed save does not undo the choice: the option stays off in memory and the button
    // stays up, so the report on screen is the one asked for.
    EXPECT_STREQ(study->getReportData()->getOption("filterBaseline"), "false");
    EXPECT_FALSE(pane->ActionFilterBaseline->isChecked());
    // The folder is empty, so a plain remove is enough, and the path is free again for the study's
    // report file.
    fs::remove(reportFile);
}

}  // namespace

}  // namespace frame_report_view_test
