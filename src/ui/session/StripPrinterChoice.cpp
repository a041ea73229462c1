/*
 * Decides where a strip goes on paper and puts it there. choose() runs first and may store an
 * output in chosen_; print() copies that output and calls it, or falls back on the default printer
 * when none is stored. The mutex guards chosen_ alone, since one thread writes it and another
 * reads it.
 */
#include "ui/session/StripPrinterChoice.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "reports/layer/ReportPrinting.h"
#include "ui/session/PageStripPrinter.h"

namespace {

// Captures only the printer's name and the title, by value; a new QPrinter is made at each print,
// on the thread that prints.
StripPrinterChoice::Output onPrinter(const QString& name, const QString& title)
{
    return [name, title](const PreparedReport& page) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(name);
        printer.setDocName(title);
        return ReportPrinting::print(page, printer);
    };
}

}  // namespace

bool StripPrinterChoice::choose(QWidget* parent, const QString& title)
{
    {
        // The lock ends with this block, so a print on the other thread does not wait while the
        // dialog is open.
        const std::lock_guard lock(mutex_);
        if (chosen_) return true;
    }
    // chosen_ stays empty here, which print() takes as the default printer.
    if (!QPrinterInfo::defaultPrinter().isNull()) return true;
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        notifier().showMessage(
            translated("No hay ninguna impresora instalada. El trazado puede imprimirse en un archivo PDF: "
                       "elíjalo en el diálogo de impresión."),
            MessageType::Information, MessageButtons::Ok, translated("Atención"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // A PDF output needs both the PDF format and a file name; otherwise the output goes by the
    // printer's name.
    Output chosen = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
                        ? PageStripPrinter::pdfFiles(printer.outputFileName())
                        : onPrinter(printer.printerName(), title);
    const std::lock_guard lock(mutex_);
    chosen_ = std::move(chosen);
    return true;
}

QString StripPrinterChoice::print(const PreparedReport& page, const QString& title)
{
    Output chosen;
    {
        // The output is copied under the lock and called after it, so a slow print never holds up
        // choose(). The title given here serves the default printer only.
        const std::lock_guard lock(mutex_);
        chosen = chosen_;
    }
    return chosen ? chosen(page) : ReportPrinting::printOnDefaultPrinter(page, title);
}
