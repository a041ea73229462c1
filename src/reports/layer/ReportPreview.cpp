#include "reports/layer/ReportPreview.h"

#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

#include "reports/layer/ReportRenderer.h"

namespace {

constexpr int kDpi = 300;

}  // namespace

ReportPreview::ReportPreview(QWidget* parent)
    : QWidget(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setResolution(kDpi);
    printer_->setFullPage(true);
    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    preview_->setObjectName("preview");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) { paint(printer); });
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(PreparedReport report)
{
    report_ = std::move(report);
    if (!report_.pages.empty()) printer_->setPageLayout(report_.pages.front().pageLayout());
    preview_->updatePreview();
}

void ReportPreview::paint(QPrinter* printer)
{
    QPainter painter;
    if (report_.pages.empty() || !painter.begin(printer)) return;
    const double dpi = printer->resolution();
    const double pixelsPerMm = dpi / 25.4;
    const QSizeF shown = report_.pages.front().paperSizeMm;
    for (std::size_t i = 0; i < report_.pages.size(); ++i) {
        if (i > 0) printer->newPage();
        const PreparedPage& page = report_.pages[i];
        painter.save();
        if (page.paperSizeMm != shown) {
            const QRectF place = placeOnPaper(page.paperSizeMm, shown);
            painter.translate(place.topLeft() * pixelsPerMm);
            painter.scale(place.width() / page.paperSizeMm.width(), place.height() / page.paperSizeMm.height());
        }
        ReportRenderer::renderPage(page, painter, dpi);
        painter.restore();
    }
}

QRectF ReportPreview::placeOnPaper(QSizeF ownMm, QSizeF shownMm)
{
    const QSizeF size = ownMm.scaled(shownMm, Qt::KeepAspectRatio);
    return {(shownMm.width() - size.width()) / 2, (shownMm.height() - size.height()) / 2, size.width(), size.height()};
}

void ReportPreview::setZoom(Zoom zoom)
{
    preview_->setViewMode(zoom == Zoom::TwoPages ? QPrintPreviewWidget::FacingPagesView
                                                 : QPrintPreviewWidget::SinglePageView);
    switch (zoom) {
        case Zoom::WholePage:
        case Zoom::TwoPages:
            preview_->fitInView();
            break;
        case Zoom::PageWidth:
            preview_->fitToWidth();
            break;
        case Zoom::OriginalSize:
            preview_->setZoomFactor(1.0);
            break;
    }
}

double ReportPreview::zoomFactor() const
{
    return preview_->zoomFactor();
}

void ReportPreview::setZoomFactor(double factor)
{
    preview_->setZoomFactor(factor);
}

void ReportPreview::firstPage()
{
    preview_->setCurrentPage(1);
}

void ReportPreview::lastPage()
{
    preview_->setCurrentPage(preview_->pageCount());
}

void ReportPreview::previousPage()
{
    preview_->setCurrentPage(std::max(1, preview_->currentPage() - 1));
}

void ReportPreview::nextPage()
{
    preview_->setCurrentPage(std::min(preview_->pageCount(), preview_->currentPage() + 1));
}

int ReportPreview::currentPage() const
{
    return preview_->currentPage();
}

int ReportPreview::pageCount() const
{
    return preview_->pageCount();
}
