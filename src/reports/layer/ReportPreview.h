#pragma once
// The preview of a prepared report, over a PDF-format printer at 300 dpi (a
// preview needs no installed printer). Every page shows on the first page's
// paper; a page whose paper differs is drawn whole, centred and as large as
// that paper allows, while printing and the PDF keep its own paper.

#include <QWidget>
#include <memory>

#include "reports/layer/PreparedReport.h"

class QPrinter;
class QPrintPreviewWidget;

class ReportPreview : public QWidget {
public:
    enum class Zoom { WholePage, PageWidth, OriginalSize, TwoPages };

    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setReport(PreparedReport report);
    const PreparedReport& report() const { return report_; }

    void setZoom(Zoom zoom);
    double zoomFactor() const;
    void setZoomFactor(double factor);

    void firstPage();
    void lastPage();
    void previousPage();
    void nextPage();
    int currentPage() const;  // 1-based
    int pageCount() const;

    QPrintPreviewWidget* previewWidget() const { return preview_; }

    // Where a page of its own paper is drawn on the paper shown: whole, centred, as large as fits (mm).
    static QRectF placeOnPaper(QSizeF ownMm, QSizeF shownMm);

private:
    void paint(QPrinter* printer);

    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_;
    PreparedReport report_;
};
