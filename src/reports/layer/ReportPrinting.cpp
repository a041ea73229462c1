#include "reports/layer/ReportPrinting.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "reports/layer/PreparedReport.h"
#include "reports/layer/ReportRenderer.h"

QString ReportPrinting::print(const PreparedReport& report, QPrinter& printer)
{
    if (report.pages.empty()) return {};
    printer.setFullPage(true);
    printer.setPageLayout(report.pages.front().pageLayout());
    QPainter painter;
    if (!painter.begin(&printer)) return "No se pudo imprimir en '" + printer.printerName() + "'.";
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            printer.setPageLayout(report.pages[i].pageLayout());
            if (!printer.newPage()) return "No se pudo imprimir en '" + printer.printerName() + "'.";
        }
        ReportRenderer::renderPage(report.pages[i], painter, printer.resolution());
    }
    return painter.end() ? QString() : "No se pudo imprimir en '" + printer.printerName() + "'.";
}

QString ReportPrinting::printWithDialog(const PreparedReport& report, const QString& title, QWidget* parent)
{
    // Without a printer the dialog would only offer a file of its own, in English, beside "Guardar".
    if (QPrinterInfo::availablePrinterNames().isEmpty()) return kNoPrinter;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return {};
    return print(report, printer);
}

QString ReportPrinting::printOnDefaultPrinter(const PreparedReport& report, const QString& title)
{
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull()) return "No hay ninguna impresora predeterminada.";
    QPrinter printer(target, QPrinter::HighResolution);
    printer.setDocName(title);
    return print(report, printer);
}
