#pragma once
// The preview of a prepared report: its pages one under the other (or two
// side by side), scrolled and zoomed. A page is drawn only when it is shown,
// into a picture at the zoom shown, kept while it stays near the pages in
// view and dropped when the view moves away or the zoom changes; so a report
// of many pages is ready as soon as its pages are, and a page turn or a zoom
// step draws only what is then seen. Every page shows on the first page's
// paper; a page whose paper differs is drawn whole, centred and as large as
// that paper allows, while printing and the PDF keep its own paper.

#include <QAbstractScrollArea>

#include "reports/layer/PagePictures.h"
#include "reports/layer/PreparedReport.h"
#include "reports/layer/PreviewLayout.h"

class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Zoom { WholePage, PageWidth, OriginalSize, TwoPages };

    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    // The pages shown from now on; the page shown stays, or the last one when there are fewer.
    void setReport(PreparedReport report);
    const PreparedReport& report() const { return report_; }

    // A fitting zoom is kept as the view is resized; setZoomFactor leaves fitting.
    void setZoom(Zoom zoom);
    // 1 shows the paper at its size on the screen.
    double zoomFactor() const { return zoom_; }
    void setZoomFactor(double factor);

    void firstPage();
    void lastPage();
    void previousPage();
    void nextPage();
    int currentPage() const { return current_; }  // 1-based; 0 without pages
    int pageCount() const { return static_cast<int>(report_.pages.size()); }

    // The pages that hold a picture at the zoom shown, first page 0.
    std::vector<int> picturedPages() const;
    // Memory for the pictures of a view at that zoom mapped ahead, on a thread of its own: the first zoom to
    // it draws without waiting for the system to map its memory.
    void reservePictures(double zoom);

    // Where a page of its own paper is drawn on the paper shown: whole, centred, as large as fits (mm).
    static QRectF placeOnPaper(QSizeF ownMm, QSizeF shownMm);

signals:
    // The page shown or the number of pages changed.
    void pageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { None, Width, Whole };

    double pixelsPerMm() const;
    QSizeF shownPaperMm() const;
    PreviewLayout layout() const;
    // Where the pages' origin lies in the viewport: scrolled, and centred where the pages are narrower.
    QPointF origin() const;
    QRectF shownArea() const;
    // The zoom a fit asks for at the viewport's size, the scroll ranges, and the pictures when the zoom changed.
    void relayout();
    void setZoomKeepingCentre(double zoom);
    void showPage(int page);
    void setCurrent(int page);
    const QImage& picture(int index);
    void drawPicture(int index, QSize size);

    PreparedReport report_;
    double zoom_ = 1;
    Fit fit_ = Fit::Whole;
    int columns_ = 1;
    int current_ = 0;
    bool ownScroll_ = false;  // a scroll of the preview's own keeps the page it showed
    PagePictures pictures_;
    double picturesZoom_ = 0;
};
