/*
 * Draws keyed cells in rows and columns beside a vertical scroll bar, and turns mouse, key and
 * wheel input into selection, marks and scrolling. Derived classes supply the keys through
 * readKeys() and paint the cells. Selection and marks are stored as keys rather than positions, so
 * they follow an item when the order changes. State changes go through changed(), which re-reads
 * the keys, matches the scroll bar to firstRow_ and calls updateGraphic(). The bar and firstRow_
 * update each other, and the equality test in scrollOnChange() ends that cycle.
 */
#include "displays/BeatGrid.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>

#include "classification/classes/BeatClassification.h"
#include "signal/core/Signal.h"
#include "signal/core/VectorPropio.h"

namespace {

// These values have no alpha byte; QColor::fromRgb() ignores alpha and makes them opaque.
constexpr QRgb markColour = 0xE8E8E8;
constexpr QRgb selectedFrameColour = 0xD0D0D0;
constexpr QRgb selectedFillColour = 0xF0F0F0;
constexpr QRgb gridColour = 0xC0C0C0;
constexpr int margin = 5;

bool isNavigationKey(int key)
{
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

// A polyline with each pixel column reduced to its first, lowest, highest and
// last point, in the order they came: it sets the same pixels as the whole
// line at a fraction of the points.
class ColumnPolyline {
public:
    // Points of one column must arrive one after another, since a new x closes the open column.
    // The strict comparisons keep the first place where each extreme occurred.
    void add(int x, int y)
    {
        if (open_ && x == x_) {
            if (y < minY_) {
                minY_ = y;
                minAt_ = count_;
            }
            if (y > maxY_) {
                maxY_ = y;
                maxAt_ = count_;
            }
            lastY_ = y;
            ++count_;
            return;
        }
        flush();
        open_ = true;
        x_ = x;
        firstY_ = minY_ = maxY_ = lastY_ = y;
        minAt_ = maxAt_ = 0;
        count_ = 1;
    }
    const std::vector<QPoint>& finish()
    {
        // The last column is still open, as no further x came to close it. The returned reference
        // is valid only while this object lives.
        flush();
        return points_;
    }

private:
    void flush()
    {
        if (!open_) return;
        points_.emplace_back(x_, firstY_);
        if (count_ > 1) {
            // Heights 5, 6, 7, 4 in one column have their highest at position 2 and lowest at 3,
            // so the points written are 5, 7, 4, 4.
            const bool minFirst = minAt_ <= maxAt_;
            points_.emplace_back(x_, minFirst ? minY_ : maxY_);
            points_.emplace_back(x_, minFirst ? maxY_ : minY_);
            points_.emplace_back(x_, lastY_);
        }
        open_ = false;
    }

    std::vector<QPoint> points_;
    bool open_ = false;
    int x_ = 0, firstY_ = 0, minY_ = 0, maxY_ = 0, lastY_ = 0;
    int minAt_ = 0, maxAt_ = 0, count_ = 0;
};

}  // namespace

BeatGrid::BeatGrid(QWidget* parent)
    : DisplayControl(parent), colors_({}), scrollBar_(new QScrollBar(Qt::Vertical, this))
{
    visibleChannels_.fill(true);
    setFocusPolicy(Qt::StrongFocus);
    // The bar never takes the focus, so the arrow and page keys keep reaching keyPressEvent().
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    scrollBar_->setRange(0, visibleRows_);
    scrollBar_->setPageStep(visibleRows_);
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int position) { scrollOnChange(position); });
    resize(100, 100);
}

void BeatGrid::setCellSize(int width)
{
    // A width outside the limits is ignored, not clamped, so a step past a limit leaves the size
    // as it was.
    if (width < minCellSize || width > maxCellSize || width == cellWidth_) return;
    cellWidth_ = width;
    // With a classification set this also scrolls back to the top row.
    recalcSize();
    changed();
}

bool BeatGrid::getVisibleChannel(int channel) const
{
    return isChannelFlag(channel) && visibleChannels_[static_cast<std::size_t>(channel)];
}

void BeatGrid::setVisibleChannel(int channel, bool visible)
{
    if (!isChannelFlag(channel) || visibleChannels_[static_cast<std::size_t>(channel)] == visible) return;
    visibleChannels_[static_cast<std::size_t>(channel)] = visible;
    changed();
}

std::vector<int> BeatGrid::visibleLeads() const
{
    std::vector<int> leads;
    if (classification_ == nullptr || classification_->getSignal() == nullptr) return leads;
    // Capped at the number of flags, so a signal with more channels cannot index past the array.
    const int channels = std::min(classification_->getSignal()->getChannelCount(), channelFlags);
    for (int c = 0; c < channels; ++c)
        if (visibleChannels_[static_cast<std::size_t>(c)]) leads.push_back(c);
    return leads;
}

int BeatGrid::getVisibleChannelCount() const
{
    return static_cast<int>(visibleLeads().size());
}

void BeatGrid::setColorCode(std::string_view name, TColor colour)
{
    colors_.set(name, colour);
    changed();
}

int BeatGrid::selectedIndex() const
{
    // The cells are read again at each drawing.
    picture();
    // A key that is not among the cells gives -1 but stays stored, so the selection returns if its
    // item is shown again.
    if (selectedKey_ < 0) return -1;
    const auto found = std::find(keys_.begin(), keys_.end(), selectedKey_);
    return found == keys_.end() ? -1 : static_cast<int>(found - keys_.begin());
}

void BeatGrid::selectIndex(int index)
{
    // An index outside the keys clears the selection.
    selectedKey_ = index >= 0 && index < static_cast<int>(keys_.size()) ? keys_[static_cast<std::size_t>(index)] : -1;
}

void BeatGrid::refreshKeys()
{
    keys_ = readKeys();
    // Unlike the selected key, a mark whose key is no longer shown is dropped for good.
    std::set<int> kept;
    for (int key : keys_)
        if (marked_.contains(key)) kept.insert(key);
    marked_ = std::move(kept);
    // Rounds up: 7 keys in 3 columns take (7 + 2) / 3 = 3 rows. columns_ must be at least 1, which
    // recalcSize() ensures.
    rows_ = (static_cast<int>(keys_.size()) + columns_ - 1) / columns_;
}

bool BeatGrid::isMarked(int index) const
{
    return marked_.contains(keys_[static_cast<std::size_t>(index)]);
}

std::vector<int> BeatGrid::markedKeys() const
{
    picture();
    std::vector<int> keys;
    if (!hasContent()) return keys;
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (isMarked(static_cast<int>(i))) keys.push_back(keys_[i]);
    return keys;
}

int BeatGrid::getMultipleSelectionCount() const
{
    return static_cast<int>(markedKeys().size());
}

void BeatGrid::clearMultipleSelection()
{
    marked_.clear();
    changed();
}

void BeatGrid::showSelection()
{
    const int index = selectedIndex();
    if (index < 0) return;
    const int row = index / columns_;
    if (row >= firstRow_ && row < firstRow_ + visibleRows_) return;
    // Puts the row at the top unless that would leave blank rows at the end. With 20 rows and 5
    // visible, row 3 gives 3 and row 18 gives 15.
    firstRow_ = std::max(0, std::min(row, rows_ - visibleRows_));
    changed();
}

QSize BeatGrid::pictureSizeFor(QSize controlSize) const
{
    return {std::max(controlSize.width(), 40) - scrollBarWidth, std::max(controlSize.height(), 40)};
}

void BeatGrid::recalcSize()
{
    const QSize size = pictureSizeFor(this->size());
    // Only whole rows and columns count, so a height of 250 with cells of 100 shows 2 rows. The
    // minimum of one keeps later divisions by columns_ valid.
    visibleRows_ = std::max(1, size.height() / getCellHeight());
    columns_ = std::max(1, size.width() / cellWidth_);
    rows_ = (static_cast<int>(keys_.size()) + columns_ - 1) / columns_;
    updateScroll();
}

void BeatGrid::updateScroll()
{
    if (classification_ == nullptr) return;
    scrollBar_->setPageStep(visibleRows_);
    scrollBar_->setMaximum(std::max(rows_ - visibleRows_, 0));
    scrollBar_->setValue(0);
    // setValue(0) signals nothing when the bar already stands at 0, so firstRow_ is also reset
    // directly.
    scrollOnChange(0);
}

void BeatGrid::changed()
{
    // The keys come first, because rows_ and with it the scroll range depend on their number.
    if (classification_ != nullptr) refreshKeys();
    scrollBar_->setPageStep(visibleRows_);
    // If the bar's value exceeds the new maximum, the bar emits valueChanged and scrollOnChange()
    // runs changed() inside this call. With firstRow_ at 5 and a new maximum of 3, firstRow_ is
    // already 3 when setValue() below runs.
    scrollBar_->setMaximum(std::max(rows_ - visibleRows_, 0));
    scrollBar_->setValue(firstRow_);
    updateGraphic();
}

void BeatGrid::scrollOnChange(int position)
{
    // True when changed() itself moved the bar to firstRow_, which stops the two from calling each
    // other endlessly.
    if (position == firstRow_) return;
    firstRow_ = position;
    changed();
}

void BeatGrid::resizeEvent(QResizeEvent* event)
{
    scrollBar_->setGeometry(width() - scrollBarWidth, 0, scrollBarWidth, height());
    recalcSize();
    DisplayControl::resizeEvent(event);
}

// Drawing.

void BeatGrid::drawContents(QPainter& painter, QSize size, double)
{
    painter.fillRect(0, 0, size.width(), size.height(), Qt::white);
    if (classification_ == nullptr) return;
    refreshKeys();
    // Returning with no visible channel also protects drawShape(), which divides the cell height
    // by their number.
    if (!hasContent() || getVisibleChannelCount() == 0) return;
    // The first member is the index of the top left cell: row 2 with 4 columns starts at 8.
    const Layout layout{firstRow_ * columns_, std::max(1, size.width() / cellWidth_),
                        std::max(1, size.height() / getCellHeight())};
    drawCellBackgrounds(painter, layout);
    drawGridLines(painter, layout);
    painter.setBrush(Qt::NoBrush);
    const int count = static_cast<int>(keys_.size());
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.columns; ++c) {
            const int index = layout.first + r * layout.columns + c;
            // Cells fill row by row, so the first index past the keys ends the whole drawing.
            if (index >= count) return;
            drawCell(painter, {index, c * cellWidth_, r * getCellHeight()});
        }
}

void BeatGrid::drawCellBackgrounds(QPainter& painter, const Layout& layout)
{
    const int cw = cellWidth_;
    const int ch = getCellHeight();
    const int count = static_cast<int>(keys_.size());
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.columns; ++c) {
            const int index = layout.first + r * layout.columns + c;
            if (index < count && isMarked(index))
                painter.fillRect(c * cw + 1, r * ch + 1, cw - 1, ch - 1, QColor::fromRgb(markColour));
        }
    // Painted after the marks, so the selection's fill covers a mark on the same cell. The
    // difference is negative both with no selection and with one scrolled off above, so one test
    // handles the two.
    const int selected = selectedIndex() - layout.first;
    const int row = selected < 0 ? -1 : selected / layout.columns;
    if (selected < 0 || row >= layout.rows) return;
    const QRect cell((selected % layout.columns) * cw, row * ch, cw + 1, ch + 1);
    painter.fillRect(cell, QColor::fromRgb(selectedFillColour));
    painter.setPen(QPen(QColor::fromRgb(selectedFrameColour), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    if (hasFocus()) drawFocusFrame(painter, cell, palette());
}

void BeatGrid::drawGridLines(QPainter& painter, const Layout& layout) const
{
    const int cw = cellWidth_;
    const int ch = getCellHeight();
    QVector<QLine> lines;
    // Counting from 1 leaves the top and left edges without a line.
    for (int i = 1; i <= layout.rows; ++i)
        lines.append(QLine(0, i * ch, layout.columns * cw, i * ch));
    for (int i = 1; i <= layout.columns; ++i)
        lines.append(QLine(i * cw, 0, i * cw, layout.rows * ch));
    painter.setPen(QPen(QColor::fromRgb(gridColour), 1));
    painter.drawLines(lines);
}

void BeatGrid::drawShape(QPainter& painter, const Cell& cell, const VectorPropio& values, int lane)
{
    const int n = values.getCount();
    if (n == 0) return;
    const int drawingWidth = cellWidth_ - 2 * margin;
    // The lanes share the height left inside the margins: a cell of 130 with three leads gives
    // (130 - 10) / 3 = 40 each.
    const int laneHeight = (getCellHeight() - 2 * margin) / getVisibleChannelCount();
    const int half = laneHeight / 2;
    const double top = laneHeight * lane + cell.y0 + margin;
    // The columns depend only on the point count and the drawing width, so they are reused across
    // cells and leads until either changes. With 200 points over 100 pixels, points 0 and 1 share
    // column 0.
    if (static_cast<int>(columnOfPoint_.size()) != n || columnsWidth_ != drawingWidth) {
        columnOfPoint_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            columnOfPoint_[static_cast<std::size_t>(i)] = i * drawingWidth / n;
        columnsWidth_ = drawingWidth;
    }
    ColumnPolyline line;
    const double* v = values.getData();
    for (int i = 0; i < n; ++i) {
        const double value = std::isfinite(v[i]) ? v[i] : 0.0;
        // In a lane 40 high, 0.5 lands on its top, 0 lies 20 below and -0.5 lies 40 below. The
        // clamp comes before the conversion because casting a double outside the int range is
        // undefined.
        const double y = std::clamp((1 - 2 * value) * half + top, -1e6, 1e6);
        line.add(cell.x0 + margin + columnOfPoint_[static_cast<std::size_t>(i)], static_cast<int>(y));
    }
    const std::vector<QPoint>& points = line.finish();
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void BeatGrid::drawCornerText(QPainter& painter, const Cell& cell, const QString& text) const
{
    // On the cell's own background, so that the top lane's trace never strikes it through.
    const QFontMetrics metrics(painter.font());
    const int width = metrics.horizontalAdvance(text);
    // Uses the same precedence as drawCellBackgrounds(), selection before mark, so the patch
    // blends into its cell.
    const QRgb background = cell.index == selectedIndex() ? selectedFillColour
                            : isMarked(cell.index)        ? markColour
                                                          : QRgb(0xFFFFFF);
    painter.fillRect(cell.x0 + cellWidth_ - width - 2, cell.y0 + 2, width, metrics.height(),
                     QColor::fromRgb(background));
    drawTextAt(painter, cell.x0 + cellWidth_ - width - 2, cell.y0 + 2, text);
}

// Mouse, keys and wheel.

void BeatGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (!hasContent()) return;
    refreshKeys();
    const int count = static_cast<int>(keys_.size());
    const QPoint point = event->position().toPoint();
    if (count == 0 || point.x() < 0 || point.y() < 0) return;
    const int column = point.x() / cellWidth_;
    const int row = point.y() / getCellHeight();
    // Clicks on the strip beyond the last whole column or row are ignored.
    if (column >= columns_ || row >= visibleRows_) return;
    // A click on an empty place after the last cell takes the last one: with 10 keys in 4 columns,
    // column 2 of row 2 is index 10 and becomes 9.
    const int index = std::min(column + (row + firstRow_) * columns_, count - 1);
    const int key = keys_[static_cast<std::size_t>(index)];
    bool redraw = false;
    if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier)) {
        // erase() returns 0 when the key was not marked, which makes this a toggle.
        if (marked_.erase(key) == 0) marked_.insert(key);
        redraw = true;
    } else if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier) &&
               selectedIndex() >= 0) {
        // Must run before the selection moves below, since the run starts at the old selection.
        // The clicked cell, once selected, is where the next run starts.
        markRun(selectedIndex(), index);
        redraw = true;
    }
    // Clicking the cell already selected does not announce it again.
    if (key != selectedKey_ && canSelect(index)) {
        selectIndex(index);
        selectionChanged();
        redraw = true;
    }
    if (redraw) changed();
}

void BeatGrid::markRun(int from, int to)
{
    // A run replaces earlier marks, and one that starts and ends on the same cell just clears
    // them.
    marked_.clear();
    if (from == to) return;
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        marked_.insert(keys_[static_cast<std::size_t>(i)]);
}

void BeatGrid::mouseDoubleClickEvent(QMouseEvent*)
{
    // Qt delivers an ordinary press before the double click, so the selection has already been
    // handled by then.
    clearMultipleSelection();
    emit dblClick(this);
}

// Returns the new index, or -1 when there is no selection or no room to move. Down from 7 with 10
// keys in 4 columns aims at 11 and stops at 9.
int BeatGrid::moveSelection(int key) const
{
    const int n = static_cast<int>(keys_.size());
    const int s = selectedIndex();
    const int c = columns_;
    const int r = visibleRows_;
    switch (key) {
        case Qt::Key_Down:
            return s >= 0 && s < n - 1 ? std::min(s + c, n - 1) : -1;
        case Qt::Key_Up:
            return s > 0 ? std::max(s - c, 0) : -1;
        case Qt::Key_Left:
            return s - 1 >= 0 ? s - 1 : -1;
        case Qt::Key_Right:
            return s >= 0 && s + 1 < n ? s + 1 : -1;
        case Qt::Key_PageDown:
            return s >= 0 && s < n - 1 ? std::min(s + c * r, n - 1) : -1;
        case Qt::Key_PageUp:
            return s > 0 ? std::max(s - c * r, 0) : -1;
        case Qt::Key_Home:
            return s > 0 ? 0 : -1;
        case Qt::Key_End:
            return s >= 0 && s < n - 1 ? n - 1 : -1;
        default:
            return -1;
    }
}

void BeatGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Plus and minus count only from the keypad; those of the main keyboard are left to others.
    const bool keypadSize =
        event->modifiers().testFlag(Qt::KeypadModifier) && (key == Qt::Key_Plus || key == Qt::Key_Minus);
    if (!hasContent() || (!keypadSize && !isNavigationKey(key))) {
        // An ignored key event is passed on by Qt to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    if (keypadSize) {
        setCellSize(cellWidth_ + (key == Qt::Key_Plus ? 10 : -10));
        return;
    }
    refreshKeys();
    const int s = moveSelection(key);
    if (s < 0) return;
    const int c = columns_;
    const int r = visibleRows_;
    const bool pastBottom = s >= (firstRow_ + r) * c;
    const bool aboveTop = s < c * firstRow_;
    switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            // A move by one cell or one row from a visible cell leaves the view by one row at
            // most, so a single step of scrolling is enough.
            if (pastBottom) ++firstRow_;
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            if (aboveTop) --firstRow_;
            break;
        case Qt::Key_PageDown:
            // Makes the selected row the last visible one: index 30 in 4 columns is row 7, and
            // with 5 visible rows the view starts at 3.
            if (pastBottom) firstRow_ = s / c - r + 1;
            break;
        case Qt::Key_PageUp:
            if (aboveTop) firstRow_ = s / c;
            break;
        case Qt::Key_Home:
            firstRow_ = 0;
            break;
        default:
            // Only End reaches this case, because keys that do not navigate returned earlier.
            firstRow_ = std::max(rows_ - r, 0);
    }
    // firstRow_ is already set, so the final changed() draws the new selection and scroll position
    // together.
    selectIndex(s);
    selectionChanged();
    changed();
}

void BeatGrid::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int steps = wheelSteps(*event);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // Taking the steps one by one lets the size stop at the last width allowed, where one large
    // jump past the limit would be ignored entirely. When scrolling, the bar itself limits the
    // value and scrollOnChange() follows it.
    for (int i = 0; i < std::abs(steps); ++i) {
        if (shift)
            setCellSize(cellWidth_ + (steps > 0 ? 10 : -10));
        else
            scrollBar_->setValue(scrollBar_->value() + (steps > 0 ? -1 : 1));
    }
}

void BeatGrid::focusInEvent(QFocusEvent* event)
{
    DisplayControl::focusInEvent(event);
    // The focus frame is part of the drawn picture, so gaining or losing the focus needs a new
    // drawing.
    changed();
}

void BeatGrid::focusOutEvent(QFocusEvent* event)
{
    DisplayControl::focusOutEvent(event);
    changed();
}
