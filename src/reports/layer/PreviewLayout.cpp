/*
 * Lays the pages of a preview out on a grid filled row by row, with one gap around and between
 * them, and finds the pages an area of it shows. Positions are computed from the page size and the
 * index, so nothing is stored per page. The zoom functions go the other way, from a viewport to
 * the zoom at which the pages fit.
 */
#include "reports/layer/PreviewLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest zoom a fit gives, so a tiny viewport never asks for an empty page.
constexpr double kSmallestFit = 0.01;

}  // namespace

PreviewLayout::PreviewLayout(QSizeF pageSize, int pageCount, int columns)
    : page_(pageSize), count_(std::max(0, pageCount)), columns_(std::max(1, columns))
{
}

QSizeF PreviewLayout::contentSize() const
{
    // Rounded up: 7 pages in 3 columns take 3 rows.
    const int rows = (count_ + columns_ - 1) / columns_;
    return {columns_ * page_.width() + (columns_ + 1) * kGap, rows * page_.height() + (rows + 1) * kGap};
}

QRectF PreviewLayout::pageRect(int index) const
{
    const int row = index / columns_;
    const int column = index % columns_;
    return {kGap + column * (page_.width() + kGap), kGap + row * (page_.height() + kGap), page_.width(),
            page_.height()};
}

std::pair<int, int> PreviewLayout::pagesMeeting(const QRectF& area) const
{
    if (count_ == 0 || page_.isEmpty()) return {0, -1};
    const double rowHeight = page_.height() + kGap;
    // The rows are only an estimate that the intersection test below narrows. With a gap of 10 and
    // pages 100 high, an area from 225 to 300 gives rows 1 and 2, but row 1 ends at 220 and drops
    // out.
    const int firstRow = std::max(0, static_cast<int>(std::floor((area.top() - kGap) / rowHeight)));
    const int lastRow = static_cast<int>(std::floor((area.bottom() - kGap) / rowHeight));
    int first = count_;
    int last = -1;
    for (int index = firstRow * columns_; index < std::min(count_, (lastRow + 1) * columns_); ++index) {
        if (!pageRect(index).intersects(area)) continue;
        first = std::min(first, index);
        last = index;
    }
    // With several columns the range can include pages beside the area; when none meets it, last
    // is -1 and loops over the range do not run.
    return {first, last};
}

int PreviewLayout::mostShown(const QRectF& area) const
{
    const auto [first, last] = pagesMeeting(area);
    int best = -1;
    double bestArea = 0;
    for (int index = first; index <= last; ++index) {
        const QRectF shown = pageRect(index).intersected(area);
        // On a tie the earlier page stays.
        if (const double size = shown.width() * shown.height(); size > bestArea) {
            best = index;
            bestArea = size;
        }
    }
    return best;
}

double PreviewLayout::widthZoom(QSizeF paperMm, int columns, QSizeF viewport, double pixelsPerMm)
{
    // The gaps keep their size at every zoom, so they come off before the division.
    const double room = viewport.width() - (columns + 1) * kGap;
    return std::max(kSmallestFit, room / (columns * paperMm.width() * pixelsPerMm));
}

double PreviewLayout::wholeZoom(QSizeF paperMm, int columns, QSizeF viewport, double pixelsPerMm)
{
    const double room = viewport.height() - 2 * kGap;
    return std::max(kSmallestFit, std::min(widthZoom(paperMm, columns, viewport, pixelsPerMm),
                                           room / (paperMm.height() * pixelsPerMm)));
}
