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
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>

#include "classification/ClassificationSupport.h"
#include "platform/LocalClock.h"
#include "platform/MailClient.h"
#include "platform/qt/XdgEmailClient.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreview.h"
#include "reports/pane/FormReportProgress.h"
#include "reports/support/PdfCheck.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/FixtureStudy.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "support/XdgEmailStub.h"

namespace {

namespace fs = std::filesystem;

class FrameReportViewTest : public ::testing::Test {
protected:
    FrameReportViewTest()
    {
        writeWindowTestSettings();
        installBasicTypeLabels();
        registerReportViews();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
        study = openFixtureStudy(*database);
        // Every page but the long ones, so each preparation stays short.
        for (const char* key : {"printFullDisclosure", "printAveragedBeats"})
            study->getReportData()->setOption(key, "false");
        setMailClient(&mail);
        setLocalClock(&clock);
    }
    ~FrameReportViewTest() override
    {
        pane.reset();
        setLocalClock(nullptr);
        setMailClient(nullptr);
        if (database->isStudyOpen(study->getId())) database->closeStudy(study);
        ergoDatabase = nullptr;
    }

    // The pane over a treadmill copy of the protocol (a stress test) or the "ECG" protocol as the study has it.
    TFrameReportView& make(int protocolType = 0)
    {
        study->getProtocol()->setType(protocolType);
        pane = std::make_unique<TFrameReportView>(nullptr, study);
        pane->resize(1024, 700);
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
    void waitPrepared()
    {
        QElapsedTimer timer;
        timer.start();
        while (pane->isPreparing() && timer.elapsed() < 60000)
            QTest::qWait(1);
        ASSERT_FALSE(pane->isPreparing());
    }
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
    static QString pdfText(const std::string& path)
    {
        QString text;
        for (std::size_t page = 1; page <= pdfcheck::pageSizes(QString::fromStdString(path)).size(); ++page)
            text += pdfcheck::pageText(QString::fromStdString(path), static_cast<int>(page));
        return text;
    }
    std::string mailFolder() const
    {
        return std::string(std::getenv("OSTRELINE_COMMON_APPDATA")) + "/Ulvetta/TempMail";
    }

    std::unique_ptr<TVclErgoDatabase> database;
    TErgoStudy* study = nullptr;
    XdgEmailClient mail;
    SettableLocalClock clock{LocalTime{2026, 3, 5, 9, 30, 0, 0}};
    std::unique_ptr<TFrameReportView> pane;
};

TEST_F(FrameReportViewTest, TheToolbarFollowsTheProtocolTypeAndTheFilterSettings)
{
    database->writeConfig("filter/lineNotchType", "50");
    database->writeConfig("filter/lowPassTypeTreadmill", "40");
    database->writeConfig("filter/lowPassTypeErgometer", "100");
    for (const auto& [type, cardShown, lowPass] : {std::tuple{0, false, "40"}, {1, false, "100"}, {2, true, "100"}}) {
        make(type);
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
    while (pane->isPreparing() && timer.elapsed() < 60000) {
        if (pane->progressWindow().isVisible()) shownPages.insert(pane->progressWindow().lbPage->text().toInt());
        QTest::qWait(0);
    }
    const int pages = static_cast<int>(pane->preparedReport().pages.size());
    EXPECT_GE(pages, 3);
    EXPECT_GE(shownPages.size(), 2u) << "the progress window counted the pages while they were made";
    EXPECT_EQ(pane->progressWindow().lbPage->text().toInt(), pages);
    EXPECT_FALSE(pane->progressWindow().isVisible());
    EXPECT_EQ(pane->progressWindow().windowTitle(), " Preparando Informe");
    EXPECT_TRUE(previewText().contains("Peña")) << previewText().toStdString();

    ReportPreview& preview = *pane->frxPreview1;
    QApplication::setActiveWindow(pane.get());
    pane->setFocus();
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
    pane->ActionZoomIn->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.75);
    preview.setZoomFactor(0.6);
    pane->ActionZoomOut->trigger();
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.5);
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
    pane->cbHeadings->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(pane->ActionZoomIn->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    EXPECT_EQ(pane->ActionZoomOut->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(pane->ActionZoomIn->shortcut().isEmpty());
    EXPECT_TRUE(pane->ActionZoomOut->shortcut().isEmpty());
}

TEST_F(FrameReportViewTest, EachFilterWritesItsStateSavesTheReportFileAndPreparesAgain)
{
    make();
    prepared();
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.report", study->getId());
    const std::string reportFile = database->getDataFolder() + name;
    for (const auto& [action, key] : {std::pair{pane->ActionFilterLineNotch, "filterLineNotch"},
                                      {pane->ActionFilterLowPass, "filterLowPass"},
                                      {pane->ActionFilterBaseline, "filterBaseline"}}) {
        EXPECT_TRUE(action->isChecked()) << key << ": on by default";
        action->trigger();
        EXPECT_STREQ(study->getReportData()->getOption(key), "false");
        EXPECT_NE(readFileBytes(reportFile).find(std::string("<option key=\"") + key + "\">false</option>"),
                  std::string::npos)
            << key << ": saved";
        EXPECT_TRUE(pane->isPreparing()) << key;
        waitPrepared();
        EXPECT_FALSE(action->isChecked());
        action->trigger();
        waitPrepared();
        EXPECT_STREQ(study->getReportData()->getOption(key), "true");
        EXPECT_TRUE(action->isChecked());
    }
}

}  // namespace
