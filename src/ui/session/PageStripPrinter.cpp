#include "ui/session/PageStripPrinter.h"

#include <QFileInfo>
#include <exception>
#include <memory>

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPrinting.h"
#include "trace/Traza.h"

PageStripPrinter::PageStripPrinter() : output_(&ReportPrinting::printOnDefaultPrinter) {}

PageStripPrinter::Output PageStripPrinter::pdfFiles(const QString& path)
{
    auto printed = std::make_shared<int>(0);
    return [path, printed](const PreparedReport& page) {
        QString file = path;
        if (++*printed > 1) {
            const QFileInfo info(path);
            const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
            file = path.left(path.size() - suffix.size()) + "-" + QString::number(*printed) + suffix;
        }
        return ReportPdfWriter::write(page, file, "Trazado de ECG");
    };
}

void PageStripPrinter::print(const StripPrint& strip)
{
    QString failure;
    try {
        failure = output_(strip.page);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) tellPrintFailure(failure);
}

void tellPrintFailure(const QString& reason)
{
    const std::string text = reason.toStdString();
    Traza::instancia()->imprimir(0, "No se pudo imprimir el trazado: %s", text.c_str());
    notifier().showMessage(translated(text), MessageType::Error, MessageButtons::Ok, translated("Atención"));
}
