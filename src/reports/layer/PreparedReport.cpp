/*
 * Finds a prepared page's items by object name, ignoring case, and describes its paper as a Qt
 * page layout.
 */
#include "reports/layer/PreparedReport.h"

std::vector<const PreparedItem*> PreparedPage::itemsNamed(const QString& name) const
{
    std::vector<const PreparedItem*> found;
    for (const PreparedItem& item : items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0) found.push_back(&item);
    return found;
}

QPageLayout PreparedPage::pageLayout() const
{
    const bool portrait = orientation == PageOrientation::Portrait;
    // QPageSize takes the upright measures and the orientation turns them: a landscape sheet of
    // 297 by 210 goes in as 210 by 297.
    return QPageLayout(QPageSize(portrait ? paperSizeMm : paperSizeMm.transposed(), QPageSize::Millimeter, QString(),
                                 QPageSize::ExactMatch),
                       portrait ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF(0, 0, 0, 0));
}
