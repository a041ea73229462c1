// The preview draws a page only when it is shown, keeps the pictures of the
// pages in view at the zoom shown, and lays its pages out by one arithmetic:
// where each page lies, which pages an area meets and which it shows most.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <cmath>
#include <map>
#include <memory>

#include "reports/layer/Canvas.h"
#include "reports/layer/PagePictures.h"
#include "reports/layer/PreviewLayout.h"
#include "reports/layer/ReportPreview.h"

namespace report_preview_test {

namespace {

// Fills its frame black and counts its drawings by page.
class CountingView : public ReportView {
public:
    CountingView(int page, std::shared_ptr<std::map<int, int>> draws)
        : ReportView(nullptr), page_(page), draws_(std::move(draws))
    {
    }
    QString className() const override { return "TCountingView"; }
    std::unique_ptr<ReportView> clone() const override { return std::make_unique<CountingView>(page_, draws_); }
    void draw(Canvas& canvas, const ViewFrame& frame) override
    {
        ++(*draws_)[page_];
        canvas.setBrush({Qt::black, false});
        canvas.fillRect(frame.rect);
    }

private:
    int page_;
    std::shared_ptr<std::map<int, int>> draws_;
};

// A4 portrait pages without margins, each a black square of 100 mm from (50, 50) mm, drawn by its own view.
PreparedReport countedPages(int count, const std::shared_ptr<std::map<int, int>>& draws)
{
    PreparedReport report;
    for (int page = 0; page < count; ++page) {
        PreparedPage out{{210, 297}, PageOrientation::Portrait, {}, {}};
        PreparedItem item;
        item.name = "Square";
        item.rect = QRectF(50 * kUnitsPerMm, 50 * kUnitsPerMm, 100 * kUnitsPerMm, 100 * kUnitsPerMm);
        item.content = PreparedView{std::make_shared<CountingView>(page, draws)};
        out.items.push_back(std::move(item));
        report.pages.push_back(std::move(out));
    }
    return report;
}

int total(const std::map<int, int>& draws)
{
    int sum = 0;
    for (const auto& [page, count] : draws)
        sum += count;
    return sum;
}

class ReportPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        preview.resize(800, 600);
        preview.setReport(countedPages(30, draws));
        preview.setZoom(ReportPreview::Zoom::PageWidth);
        preview.show();
    }

    // The preview as the screen shows it now; the pages' pictures are drawn on the way.
    QImage shown() { return preview.viewport()->grab().toImage(); }

    std::shared_ptr<std::map<int, int>> draws = std::make_shared<std::map<int, int>>();
    ReportPreview preview;
};

// A report of many pages is ready at once: a page is drawn when it shows, and only then.
TEST_F(ReportPreviewTest, OnlyThePagesShownAreDrawn)
{
    EXPECT_EQ(total(*draws), 0) << "nothing is drawn before the preview shows";
    shown();
    EXPECT_EQ(*draws, (std::map<int, int>{{0, 1}}));
    preview.nextPage();
    shown();
    preview.lastPage();
    shown();
    EXPECT_EQ(*draws, (std::map<int, int>{{0, 1}, {1, 1}, {29, 1}}));
    EXPECT_EQ(preview.currentPage(), 30);
}

// The picture of a page in view is drawn once and copied at every later showing; the pictures of pages
// out of view are dropped, and a new zoom draws the pages in view again at that zoom.
TEST_F(ReportPreviewTest, ThePicturesKeptAreThoseOfThePagesInViewAtTheZoomShown)
{
    shown();
    shown();
    EXPECT_EQ((*draws)[0], 1);
    EXPECT_EQ(preview.picturedPages(), std::vector<int>{0});
    preview.nextPage();
    shown();
    EXPECT_EQ(preview.picturedPages(), std::vector<int>{1});
    preview.previousPage();
    shown();
    EXPECT_EQ((*draws)[0], 2);

    preview.setZoomFactor(0.25);
    const QImage small = shown();
    EXPECT_GT(preview.picturedPages().size(), 1u) << "a quarter of the size shows several pages";
    EXPECT_EQ((*draws)[0], 3);

    // The square of the first page, black where the layout puts it at this zoom.
    const double pixelsPerMm = preview.logicalDpiY() / 25.4 * 0.25;
    const PreviewLayout layout(QSizeF(std::floor(210 * pixelsPerMm), std::floor(297 * pixelsPerMm)), 30, 1);
    const QRectF page = layout.pageRect(0);
    const QPointF offset((preview.viewport()->width() - layout.contentSize().width()) / 2,
                         -preview.verticalScrollBar()->value());
    const QPoint inside = (page.topLeft() + offset + QPointF(100, 100) * pixelsPerMm).toPoint();
    const QPoint outside = (page.topLeft() + offset + QPointF(25, 25) * pixelsPerMm).toPoint();
    EXPECT_EQ(small.pixel(inside), qRgb(0, 0, 0));
    EXPECT_EQ(small.pixel(outside), qRgb(255, 255, 255));
}

// Which page is shown follows what the user scrolls to, the page that shows most; a new report of fewer
// pages shows its last one.
TEST_F(ReportPreviewTest, TheCurrentPageIsThePageShownMost)
{
    QSignalSpy changes(&preview, &ReportPreview::pageChanged);
    const double pixelsPerMm = preview.logicalDpiY() / 25.4 * preview.zoomFactor();
    const PreviewLayout layout(QSizeF(std::floor(210 * pixelsPerMm), std::floor(297 * pixelsPerMm)), 30, 1);
    preview.verticalScrollBar()->setValue(static_cast<int>(layout.pageRect(4).top()) + 300);
    EXPECT_EQ(preview.currentPage(), 5);
    preview.verticalScrollBar()->setValue(static_cast<int>(layout.pageRect(5).top()) - 100);
    EXPECT_EQ(preview.currentPage(), 6);
    EXPECT_EQ(changes.count(), 2);
    preview.nextPage();
    EXPECT_EQ(preview.currentPage(), 7);

    preview.setReport(countedPages(3, draws));
    EXPECT_EQ(preview.currentPage(), 3);
    EXPECT_EQ(preview.pageCount(), 3);
    preview.setReport({});
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(changes.count(), 5);
    shown();  // nothing to draw
}

TEST(PreviewLayoutTest, PagesLieInRowsWithAGapAroundAndBetween)
{
    const double gap = PreviewLayout::kGap;
    const PreviewLayout one({100, 150}, 5, 1);
    EXPECT_EQ(one.contentSize(), QSizeF(100 + 2 * gap, 5 * 150 + 6 * gap));
    EXPECT_EQ(one.pageRect(0), QRectF(gap, gap, 100, 150));
    EXPECT_EQ(one.pageRect(3), QRectF(gap, gap + 3 * (150 + gap), 100, 150));
    const PreviewLayout two({100, 150}, 5, 2);
    EXPECT_EQ(two.contentSize(), QSizeF(2 * 100 + 3 * gap, 3 * 150 + 4 * gap));
    EXPECT_EQ(two.pageRect(1), QRectF(2 * gap + 100, gap, 100, 150));
    EXPECT_EQ(two.pageRect(4), QRectF(gap, gap + 2 * (150 + gap), 100, 150));

    struct Case {
        const char* name;
        const PreviewLayout& layout;
        QRectF area;
        int first, last, most;
    };
    const Case cases[] = {
        {"within one page", one, {0, 20, 120, 50}, 0, 0, 0},
        {"across a gap", one, {0, 150, 120, 40}, 0, 1, 1},
        {"equal parts: the first", one, {0, 145, 120, 40}, 0, 1, 0},
        {"in a gap only", one, {0, 161, 120, 8}, 5, -1, -1},
        {"below the last page", one, {0, 900, 120, 100}, 5, -1, -1},
        {"touching a page's edge only", one, {0, 160, 120, 50}, 1, 1, 1},
        {"two columns, one row", two, {0, 20, 230, 50}, 0, 1, 0},
        {"two columns, the right one", two, {115, 20, 100, 50}, 1, 1, 1},
        {"the last row's one page", two, {0, 330, 230, 100}, 4, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.layout.pagesMeeting(c.area), std::make_pair(c.first, c.last)) << c.name;
        EXPECT_EQ(c.layout.mostShown(c.area), c.most) << c.name;
    }
    EXPECT_EQ(PreviewLayout({0, 0}, 0, 1).pagesMeeting({0, 0, 100, 100}), std::make_pair(0, -1));
}

TEST(PreviewLayoutTest, FittingZoomsFillTheWidthOrShowARowWhole)
{
    const double gap = PreviewLayout::kGap;
    const QSizeF a4(210, 297);
    // 2 pixels per millimetre at zoom 1.
    EXPECT_DOUBLE_EQ(PreviewLayout::widthZoom(a4, 1, {420 + 2 * gap, 300}, 2), 1);
    EXPECT_DOUBLE_EQ(PreviewLayout::widthZoom(a4, 2, {420 + 3 * gap, 300}, 2), 0.5);
    EXPECT_DOUBLE_EQ(PreviewLayout::wholeZoom(a4, 1, {1000, 297 + 2 * gap}, 2), 0.5);
    EXPECT_DOUBLE_EQ(PreviewLayout::wholeZoom(a4, 1, {210 + 2 * gap, 5000}, 2), 0.5);
    EXPECT_GT(PreviewLayout::wholeZoom(a4, 1, {5, 5}, 2), 0) << "a tiny view still shows a page";
}

// Memory reserved ahead serves the first pictures up to its size, once; a smaller reservation adds none.
TEST(PagePicturesTest, ReservedMemoryServesTheFirstPicturesUpToItsSize)
{
    PagePictures pictures;
    pictures.reserve(QSize(400, 300), 2);
    EXPECT_EQ(pictures.take(QSize(400, 300)).memory.size(), QSize(400, 300));
    EXPECT_EQ(pictures.take(QSize(200, 100)).memory.size(), QSize(400, 300)) << "the reserved memory, not new";
    EXPECT_EQ(pictures.take(QSize(200, 100)).memory.size(), QSize(200, 100)) << "the reservation is spent";
    pictures.reserve(QSize(300, 300), 1);
    EXPECT_EQ(pictures.take(QSize(10, 10)).memory.size(), QSize(10, 10));
}

}  // namespace

}  // namespace report_preview_test
