/*
 * Shows the pages in a scroll area whose geometry is worked out anew from the report, zoom_ and
 * columns_ whenever layout() is called. Changes of report, zoom or size go through relayout(),
 * which settles a fitting zoom and then the scroll ranges; showPage() relies on those ranges. A
 * scroll by the user picks the current page from what is seen, while the preview's own scrolls set
 * ownScroll_ so that they leave it alone. Painting asks picture() for each page it needs, and that
 * draws the ones not yet held.
 */
#include "reports/layer/ReportPreview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "reports/layer/ReportRenderer.h"

namespace {

// A page is never drawn coarser than this, then reduced: a view's grid dots and lines stay a few to the
// pixel however small the zoom.
constexpr double kLeastDpi = 96;
constexpr int kScrollStep = 20;
const QColor kBackground(0x80, 0x80, 0x80);
constexpr QSizeF kA4Mm(210, 297);

void drawOnShownPaper(const PreparedPage& page, QSizeF shownMm, QPainter& painter, double dpi)
{
    if (page.paperSizeMm != shownMm) {
        const QRectF place = ReportPreview::placeOnPaper(page.paperSizeMm, shownMm);
        // Moved before scaling, or the offset would shrink with the page. The page is still
        // rendered at the full dpi, since the painter's scale does the reducing.
        painter.translate(place.topLeft() * (dpi / 25.4));
        painter.scale(place.width() / page.paperSizeMm.width(), place.height() / page.paperSizeMm.height());
    }
    ReportRenderer::renderPage(page, painter, dpi);
}

int scrollRange(double content, int view)
{
    // Content of 1200.4 in a view of 800 gives 400; content smaller than the view gives 0, so it
    // can't scroll.
    return static_cast<int>(std::max(0L, std::lround(content - view)));
}

}  // namespace

ReportPreview::ReportPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Always there, so fitting the pages to the width never makes it appear and the fit change.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setSingleStep(kScrollStep);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(PreparedReport report)
{
    report_ = std::move(report);
    // The held pictures belong to the old report's pages.
    pictures_.releaseAll();
    const int shown = current_;
    // Page 7 of a report that now has 5 becomes 5, and 0 becomes 1 when the first pages arrive.
    current_ = pageCount() == 0 ? 0 : std::clamp(current_, 1, pageCount());
    relayout();
    // current_ is already set, so showPage() only scrolls and sends no signal; the one below is
    // the only one. When the page number stays, so does the scroll position.
    if (current_ != shown) showPage(current_);
    emit pageChanged();
    viewport()->update();
}

double ReportPreview::pixelsPerMm() const
{
    return logicalDpiY() / 25.4;
}

QSizeF ReportPreview::shownPaperMm() const
{
    // Without pages A4 stands in, so the layout and the fits still have a paper to measure.
    return report_.pages.empty() ? kA4Mm : report_.pages.front().paperSizeMm;
}

PreviewLayout ReportPreview::layout() const
{
    // Whole pixels, so a page scrolled to is all that shows, not a sliver of the page before.
    const QSizeF size = shownPaperMm() * (pixelsPerMm() * zoom_);
    // At least one pixel each way, because the picture's resolution is worked out by dividing by
    // this size. A4 at 96 dpi and zoom 1 is 793 by 1122.
    return {QSizeF(std::max(1.0, std::floor(size.width())), std::max(1.0, std::floor(size.height()))), pageCount(),
            columns_};
}

QPointF ReportPreview::origin() const
{
    const QSizeF content = layout().contentSize();
    const QSize view = viewport()->size();
    return {content.width() < view.width() ? (view.width() - content.width()) / 2 : -horizontalScrollBar()->value(),
            content.height() < view.height() ? (view.height() - content.height()) / 2 : -verticalScrollBar()->value()};
}

QRectF ReportPreview::shownArea() const
{
    // The viewport in the pages' coordinates. Pages 600 wide centred in a view of 1000 start at
    // 200, so the area runs from -200 to 800.
    return {-origin(), QSizeF(viewport()->size())};
}

void ReportPreview::relayout()
{
    const QSizeF view(viewport()->size());
    // The zoom is settled before layout() is read, which depends on it. With Fit::None it stays as
    // it was.
    if (fit_ == Fit::Width) zoom_ = PreviewLayout::widthZoom(shownPaperMm(), columns_, view, pixelsPerMm());
    if (fit_ == Fit::Whole) zoom_ = PreviewLayout::wholeZoom(shownPaperMm(), columns_, view, pixelsPerMm());
    const QSizeF content = layout().contentSize();
    // Narrowing a range can move the scroll bar by itself, which must not change the current page.
    const QScopedValueRollback<bool> own(ownScroll_, true);
    horizontalScrollBar()->setRange(0, scrollRange(content.width(), viewport()->width()));
    verticalScrollBar()->setRange(0, scrollRange(content.height(), viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
}

void ReportPreview::setZoom(Zoom zoom)
{
    // Two pages is the whole-page fit with two columns; setZoomFactor() leaves the columns as they
    // are.
    columns_ = zoom == Zoom::TwoPages ? 2 : 1;
    switch (zoom) {
        case Zoom::WholePage:
        case Zoom::TwoPages:
            fit_ = Fit::Whole;
            break;
        case Zoom::PageWidth:
            fit_ = Fit::Width;
            break;
        case Zoom::OriginalSize:
            fit_ = Fit::None;
            zoom_ = 1;
            break;
    }
    relayout();
    showPage(current_);
}

void ReportPreview::setZoomFactor(double factor)
{
    fit_ = Fit::None;
    setZoomKeepingCentre(factor);
}

// The point of the pages at the middle of the view stays there, as a magnifier over the page would.
void ReportPreview::setZoomKeepingCentre(double zoom)
{
    // Taken before zoom_ changes, as both are worked out from it.
    const QSizeF before = layout().contentSize();
    const QPointF centre = shownArea().center();
    zoom_ = zoom;
    relayout();
    const QSizeF after = layout().contentSize();
    const QScopedValueRollback<bool> own(ownScroll_, true);
    horizontalScrollBar()->setValue(
        static_cast<int>(std::lround(centre.x() / before.width() * after.width() - viewport()->width() / 2.0)));
    // The centre keeps its share of the content: 500 of 1000 becomes 1000 of 2000, and with a view
    // 600 high the scroll goes to 700. The scroll bar holds the value within its range.
    verticalScrollBar()->setValue(
        static_cast<int>(std::lround(centre.y() / before.height() * after.height() - viewport()->height() / 2.0)));
}

void ReportPreview::showPage(int page)
{
    if (pageCount() == 0) return;
    // Set outright and not read from the scroll position, since the last pages may be unable to
    // reach the top of the view.
    setCurrent(page);
    const QRectF rect = layout().pageRect(page - 1);
    const QScopedValueRollback<bool> own(ownScroll_, true);
    // Leaves the gap above the page in view.
    verticalScrollBar()->setValue(static_cast<int>(std::lround(rect.top() - PreviewLayout::kGap)));
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(rect.center().x() - viewport()->width() / 2.0)));
}

void ReportPreview::setCurrent(int page)
{
    if (page == current_) return;
    current_ = page;
    emit pageChanged();
}

void ReportPreview::firstPage()
{
    showPage(1);
}

void ReportPreview::lastPage()
{
    // Without pages this passes 0, which showPage() turns away.
    showPage(pageCount());
}

void ReportPreview::previousPage()
{
    showPage(std::max(1, current_ - 1));
}

void ReportPreview::nextPage()
{
    showPage(std::min(pageCount(), current_ + 1));
}

void ReportPreview::scrollContentsBy(int, int)
{
    viewport()->update();
    if (ownScroll_) return;
    // The layout counts pages from 0 and current_ from 1; a negative answer leaves the current
    // page as it is.
    if (const int most = layout().mostShown(shownArea()); most >= 0) setCurrent(most + 1);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    // A fitted zoom changes with the view, so the old scroll position would show another place. At
    // a fixed zoom the position is kept.
    if (fit_ != Fit::None) showPage(current_);
}

void ReportPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kBackground);
    const PreviewLayout pages = layout();
    const QPointF at = origin();
    const auto [first, last] = pages.pagesMeeting(shownArea());
    // Before drawing, so that a page turned away from lends its memory to the page turned to.
    pictures_.keepOnly(first, last);
    for (int index = first; index <= last; ++index) {
        const QRect rect = pages.pageRect(index).translated(at).toRect();
        // Pages outside the part to repaint are passed over, so no picture is drawn for them here.
        if (!rect.intersects(event->rect())) continue;
        painter.drawImage(rect.topLeft(), picture(index));
        painter.setPen(Qt::black);
        // Puts the line just outside the picture: one 100 pixels wide at x = 10 covers 10 to 109,
        // and the frame runs at 9 and 110.
        painter.drawRect(rect.adjusted(-1, -1, 0, 0));
    }
}

std::vector<int> ReportPreview::picturedPages() const
{
    return pictures_.pages();
}

void ReportPreview::reservePictures(double zoom)
{
    // A view shows at most two pages of one column at a time where a page is higher than the view.
    const QSizeF size = shownPaperMm() * (pixelsPerMm() * zoom * viewport()->devicePixelRatioF());
    pictures_.reserve(QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))), 2);
}

const QImage& ReportPreview::picture(int index)
{
    // Pictures are good for one zoom only. The check is made here, at drawing, so several zoom
    // changes before a repaint cost one redrawing.
    if (picturesZoom_ != zoom_) {
        pictures_.releaseAll();
        picturesZoom_ = zoom_;
    }
    if (const QImage* held = pictures_.find(index)) return *held;
    const double ratio = viewport()->devicePixelRatioF();
    // In device pixels, so the picture stays sharp on a screen with a ratio above 1.
    const QSizeF size = layout().pageRect(index).size() * ratio;
    drawPicture(index, QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))));
    return *pictures_.find(index);
}

void ReportPreview::drawPicture(int index, QSize size)
{
    const QSizeF paper = shownPaperMm();
    const double dpi = size.width() / (paper.width() / 25.4);
    const double drawnDpi = std::max(dpi, kLeastDpi);
    // A page shown at 48 dpi is drawn at 96, twice as large each way, and reduced below.
    PagePictures::Picture drawn = pictures_.take((QSizeF(size) * (drawnDpi / dpi)).toSize());
    drawn.image.fill(Qt::white);
    // The views size their texts in points by the device's resolution, as on the printer and the PDF.
    drawn.image.setDotsPerMeterX(qRound(drawnDpi / 0.0254));
    drawn.image.setDotsPerMeterY(qRound(drawnDpi / 0.0254));
    {
        // The painter must be finished before the image is scaled or moved.
        QPainter painter(&drawn.image);
        drawOnShownPaper(report_.pages[static_cast<std::size_t>(index)], paper, painter, drawnDpi);
    }
    if (drawn.image.size() != size) {
        // The aspect is ignored because both sizes were rounded on their own; the result must have
        // exactly the asked size.
        QImage reduced = drawn.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pictures_.release(std::move(drawn));
        drawn = PagePictures::over(std::move(reduced), size);
    }
    // Set last, so the drawing and scaling above count in plain pixels, while paintEvent() shows
    // the picture at its logical size.
    drawn.image.setDevicePixelRatio(viewport()->devicePixelRatioF());
    pictures_.hold(index, std::move(drawn));
}

QRectF ReportPreview::placeOnPaper(QSizeF ownMm, QSizeF shownMm)
{
    // Landscape A4 on portrait A4 becomes 210 by about 148.5 mm, with about 74 mm free above and
    // below.
    const QSizeF size = ownMm.scaled(shownMm, Qt::KeepAspectRatio);
    return {(shownMm.width() - size.width()) / 2, (shownMm.height() - size.height()) / 2, size.width(), size.height()};
}
