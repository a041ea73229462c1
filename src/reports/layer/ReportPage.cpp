/*
 * Keeps a page's bands and works out its paper and content sizes from paper, orientation and
 * margins.
 */
#include "reports/layer/ReportPage.h"

ReportBand& ReportPage::addBand(BandKind kind)
{
    bands_.push_back(std::make_unique<ReportBand>(this, kind));
    return *bands_.back();
}

QSizeF ReportPage::paperSizeMm() const
{
    return orientation == PageOrientation::Portrait ? paper.sizeMm : paper.sizeMm.transposed();
}

QSizeF ReportPage::contentSize() const
{
    const QSizeF paperMm = paperSizeMm();
    // A4 portrait with 10 mm margins leaves 190 by 277 mm, about 718 by 1047 units.
    return {(paperMm.width() - marginsMm.left() - marginsMm.right()) * kUnitsPerMm,
            (paperMm.height() - marginsMm.top() - marginsMm.bottom()) * kUnitsPerMm};
}
