#include "reports/layer/ReportPrinting.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/Translator.h"
#include "reports/layer/PreparedReport.h"
#include "reports/layer/ReportRenderer.h"

namespace {

// The room kept under a page drawn at another size for the line that says its printed scale.
constexpr double kScaleNoteMm = 5;

QPageLayout::Orientation paperOrientation(const PreparedPage& page)
{
    return page.orientation == PageOrientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
}

// The printer's paper as it lies and the part of it the printer can print on, in millimetres.
struct Paper {
    QRectF whole;
    QRectF printable;
};

Paper paperOf(const QPrinter& printer)
{
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QRectF whole = layout.fullRect(QPageLayout::Millimeter);
    return {whole, whole.marginsRemoved(layout.minimumMargins())};
}

// Where the page goes on the paper and at what scale: as it is on paper of its own size, so that its
// millimetre scales stay true; otherwise as large as fits the printable part above the scale note,
// its aspect kept, centred across.
struct Placement {
    QPointF topLeftMm;
    double scale = 1;
};

Placement placement(const QSizeF& pageMm, const Paper& paper)
{
    constexpr double kSameSizeMm = 1;
    if (std::abs(pageMm.width() - paper.whole.width()) < kSameSizeMm &&
        std::abs(pageMm.height() - paper.whole.height()) < kSameSizeMm)
        return {paper.whole.topLeft(), 1};
    const QRectF room = paper.printable.adjusted(0, 0, 0, -kScaleNoteMm);
    const double scale = std::min(room.width() / pageMm.width(), room.height() / pageMm.height());
    return {{room.left() + (room.width() - pageMm.width() * scale) / 2, room.top()}, scale};
}

void printPage(const PreparedPage& page, const QString& scaleNote, const QPrinter& printer, QPainter& painter)
{
    const double pixelsPerMm = printer.resolution() / 25.4;
    const Paper paper = paperOf(printer);
    const Placement place = placement(page.paperSizeMm, paper);
    painter.save();
    painter.translate(place.topLeftMm * pixelsPerMm);
    painter.scale(place.scale, place.scale);
    ReportRenderer::renderPage(page, painter, printer.resolution());
    painter.restore();
    if (place.scale == 1) return;
    const int percent = qRound(place.scale * 100);
    QFont font = painter.font();
    font.setPointSizeF(7);
    painter.setFont(font);
    const QRectF note(paper.printable.left(), paper.printable.bottom() - kScaleNoteMm, paper.printable.width(),
                      kScaleNoteMm);
    painter.drawText(
        QRectF(note.topLeft() * pixelsPerMm, note.size() * pixelsPerMm), Qt::AlignCenter,
        QString::fromStdString(filledIn(scaleNote.toStdString(), {std::to_string(percent), std::to_string(percent)})));
}

}  // namespace

QString ReportPrinting::print(const PreparedReport& report, QPrinter& printer)
{
    if (report.pages.empty()) return {};
    printer.setFullPage(true);
    printer.setPageOrientation(paperOrientation(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&printer)) return "No se pudo imprimir en '" + printer.printerName() + "'.";
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            printer.setPageOrientation(paperOrientation(report.pages[i]));
            if (!printer.newPage()) return "No se pudo imprimir en '" + printer.printerName() + "'.";
        }
        printPage(report.pages[i], report.scaleNote, printer, painter);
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
