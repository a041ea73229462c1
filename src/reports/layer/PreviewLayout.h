#pragma once
// Where a preview's pages lie at a zoom, in the view's pixels: one column of
// pages, or two side by side (facing pages), all of one size, with a gap
// around and between them. Pure arithmetic, so the preview draws and keeps
// pictures only of the pages this says are shown.

#include <QRectF>
#include <QSizeF>
#include <utility>

class PreviewLayout {
public:
    static constexpr double kGap = 10;

    PreviewLayout(QSizeF pageSize, int pageCount, int columns);

    QSizeF contentSize() const;
    // Index 0 is the first page.
    QRectF pageRect(int index) const;
    // The first and last pages that meet area; first > last when none does.
    std::pair<int, int> pagesMeeting(const QRectF& area) const;
    // The page of which area shows most, the first of equals; -1 when none shows.
    int mostShown(const QRectF& area) const;

    // The zoom at which the pages fill the viewport's width, and the one at which a row of them fits whole;
    // pixelsPerMm is the view's at zoom 1.
    static double widthZoom(QSizeF paperMm, int columns, QSizeF viewport, double pixelsPerMm);
    static double wholeZoom(QSizeF paperMm, int columns, QSizeF viewport, double pixelsPerMm);

private:
    QSizeF page_;
    int count_;
    int columns_;
};
