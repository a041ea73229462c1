/*
 * Places items from left to right and starts a new row when the next one does not fit. One
 * routine, arrange, both measures and places, so the height answered by heightForWidth agrees with
 * what setGeometry uses at the same width. Empty items, such as hidden widgets, take no space but
 * stay in the list. The layout owns its items until takeAt hands one out.
 */
#include "ui/review/FlowLayout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
}

FlowLayout::~FlowLayout()
{
    // takeAt answers null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // answer null.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    // The zero height does no harm, as arrange stacks rows down from the top and does not read the
    // height.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item, however many rows that takes.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int top = area.top();
    QList<QLayoutItem*> row;
    int rowWidth = 0;
    int rowHeight = 0;
    const auto closeRow = [&] {
        int left = area.left();
        for (QLayoutItem* item : row) {
            // An item wider than the area is cut to the area's width.
            const QSize size = item->sizeHint().boundedTo(QSize(area.width(), rowHeight));
            if (place) item->setGeometry(QRect(QPoint(left, top + (rowHeight - size.height()) / 2), size));
            left += size.width() + spacing();
        }
        if (!row.isEmpty()) top += rowHeight + spacing();
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // With a width of 200 and spacing of 6, two items of 90 take 186 and a third would need
        // 282, so it wraps. The test for an empty row lets an item wider than the area have a row
        // to itself.
        if (!row.isEmpty() && rowWidth + spacing() + size.width() > area.width()) closeRow();
        rowWidth += (row.isEmpty() ? 0 : spacing()) + size.width();
        rowHeight = std::max(rowHeight, size.height());
        row.append(item);
    }
    // The loop closes a row only when another item overflows it, so the last one is closed here.
    closeRow();
    // closeRow adds a spacing after the last row too: two rows of 20 with spacing 6 move top by
    // 52, and 46 are used.
    const int used = top > area.top() ? top - spacing() - area.top() : 0;
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}
