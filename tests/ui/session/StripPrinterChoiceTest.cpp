// The strip printed from the live window where no default printer is set:
// the print dialog lets the operator choose a printer or a PDF file, as the
// report's print does, and says first when no printer is installed at all.
// Its own file: the printing system reads where its server is only at its
// first use in the process.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include "LiveTestFixture.h"
#include "platform/ScopedEnvironment.h"
#include "session/ErgoManager.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "ui/session/PageStripPrinter.h"

namespace strip_printer_choice_test {

namespace {

using namespace live;

class StripPrinterChoiceTest : public LiveTestFixture {
protected:
    void SetUp() override
    {
        environment.set("CUPS_SERVER", "/nonexistent/cups.sock");
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            GTEST_SKIP() << "the printing system was asked before this test, and it has printers";
    }
    void TearDown() override { window = nullptr; }

    // Starts a test and presses the print button, answering the event editor with "Imprimir".
    void printFromTheWindow(const std::function<void(QPrintDialog&)>& choose)
    {
        stripPrinter = &pages;
        TErgoProtocol protocol;
        protocol.setName("Prueba");
        protocol.setType(TErgoProtocol::TREADMILL);
        addStage(protocol, TErgoProtocolStage::REST, 60, false, false, 0);
        openShown(protocol);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
        playToTestTime(3);
        ModalRunner<TFormEventEditor> editorRunner([](TFormEventEditor& dialog) { dialog.accept(); });
        ModalRunner<QPrintDialog> dialogRunner(choose);
        click("tbPrint");
        EXPECT_TRUE(editorRunner.answered());
        EXPECT_TRUE(dialogRunner.answered()) << "no print dialog";
        pages.finish();
    }

    ScopedEnvironment environment;
    TempFolder folder;
    PageStripPrinter pages;
    const std::string noPrinter =
        "No hay ninguna impresora instalada. El trazado puede imprimirse en un archivo PDF: elíjalo en el diálogo "
        "de impresión.";
};

TEST_F(StripPrinterChoiceTest, WithoutAnyPrinterTheDialogOffersAFileAndACancelPrintsNothingAndTellsNoFailure)
{
    ScriptedNotifier boxes({ExpectedBox(noPrinter, MessageButtons::Ok, MessageAnswer::Ok, "Atención")});
    printFromTheWindow([](QPrintDialog& dialog) { dialog.reject(); });
}

TEST_F(StripPrinterChoiceTest, AFileChosenInTheDialogTakesThisPrintAndTheNextOnesBesideIt)
{
    const QString path = QString::fromStdString(folder.file("trazado.pdf"));
    ScriptedNotifier boxes({ExpectedBox(noPrinter, MessageButtons::Ok, MessageAnswer::Ok, "Atención")});
    printFromTheWindow([&](QPrintDialog& dialog) {
        // The dialog takes its file from its own field when accepted.
        auto* file = dialog.findChild<QLineEdit*>("filename");
        ASSERT_NE(file, nullptr);
        file->setText(path);
        dialog.accept();
    });
    EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
    // The choice holds for the rest of the test: the next print asks nothing.
    ModalRunner<TFormEventEditor> editorRunner([](TFormEventEditor& dialog) { dialog.accept(); });
    click("tbPrint");
    pages.finish();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder.file("trazado-2.pdf"))).size() > 0);
}

}  // namespace

}  // namespace strip_printer_choice_test
