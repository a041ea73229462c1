// With no printer at all, printing through the dialog says so and how to
// have the report instead, opens no dialog and prints nothing. Its own file:
// the printing system reads where its server is only at its first use in
// the process, which here is this test's.

#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinterInfo>
#include <QWidget>

#include "platform/ScopedEnvironment.h"
#include "reports/layer/PreparedReport.h"
#include "reports/layer/ReportPrinting.h"
#include "support/ModalRunner.h"

namespace printing_without_printers_test {

namespace {

TEST(PrintingWithoutPrintersTest, TheUserIsToldAndNoDialogOpens)
{
    ScopedEnvironment environment;
    environment.set("CUPS_SERVER", "/nonexistent/cups.sock");
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "the printing system was asked before this test, and it has printers";
    PreparedReport report;
    report.pages.push_back(PreparedPage{{210, 297}, PageOrientation::Portrait, {}, {}});
    QWidget parent;
    ModalRunner<QPrintDialog> dialog([](QPrintDialog& shown) { shown.reject(); });
    EXPECT_EQ(ReportPrinting::printWithDialog(report, "Informe de prueba", &parent),
              QString(ReportPrinting::kNoPrinter));
    EXPECT_FALSE(dialog.answered()) << "the print dialog opened";
}

}  // namespace

}  // namespace printing_without_printers_test
