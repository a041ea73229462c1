#pragma once
// A scrollable grid of cells, each drawing one beat shape per visible lead in
// lanes stacked from the top: what the class grid (one cell per class) and
// the beat grid (one cell per beat of a class) share.
//
// Each cell stands for a key (a class code or a beat id). The selection and
// the marks of the multiple selection are held by key, so that they stay on
// what the user picked when the cells move (a class growing past another, a
// beat leaving its class); a marked key no longer shown is dropped, and a
// selected key no longer shown loses its frame but stays the selection until
// another is chosen. Keys are never negative; -1 is no selection.
//
// The cells are (cell size) × (2 × cell size) pixels, the size 40 to 100.
// Numpad + and − change it by 10, as the wheel does with Shift; the arrows,
// Page Up and Down, Home and End move the selection and scroll; a click
// selects, with Ctrl it toggles a mark and with Shift it marks the run from
// the selection. Main thread only.

#include <array>
#include <set>
#include <string_view>
#include <vector>

#include "displays/ColorTable.h"
#include "displays/DisplayControl.h"

class QScrollBar;
class TBeatClassification;
class VectorPropio;

class BeatGrid : public DisplayControl {
    Q_OBJECT

public:
    static constexpr int scrollBarWidth = 20;
    static constexpr int minCellSize = 40;
    static constexpr int maxCellSize = 100;

    int cellSize() const { return cellWidth_; }
    // Sizes outside 40..100 are ignored.
    void setCellSize(int width);
    int getCellWidth() const { return cellWidth_; }
    int getCellHeight() const { return 2 * cellWidth_; }

    // Channels outside 0..15 read as hidden and are never set.
    bool getVisibleChannel(int channel) const;
    void setVisibleChannel(int channel, bool visible);
    // The classification's signal's channels whose flag is set; 0 without a classification.
    int getVisibleChannelCount() const;

    // A colour 0..0xFFFFFF for a basic type label's traces, or -1 to remove it.
    void setColorCode(std::string_view name, TColor colour);

    int visibleRows() const { return visibleRows_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int firstRow() const { return firstRow_; }
    // The selected cell's index, -1 when nothing shown is selected.
    int selectedIndex() const;

    int getMultipleSelectionCount() const;
    void clearMultipleSelection();
    // Scrolls the selected cell into view.
    void showSelection();

    void recalcSize();
    void updateScroll();
    // Brings the scroll bar up to date and redraws.
    void changed();
    void scrollOnChange(int position);

signals:
    void dblClick(BeatGrid* sender);

protected:
    explicit BeatGrid(QWidget* parent);

    TBeatClassification* classification() const { return classification_; }
    void setClassification(TBeatClassification* classification) { classification_ = classification; }
    // The shown cells' keys, refreshed from the owner's data.
    const std::vector<int>& keys() const { return keys_; }
    // Reads the cells' keys again; the selection and the marks follow their keys.
    void refreshKeys();
    int selectedKey() const { return selectedKey_; }
    void setSelectedKey(int key) { selectedKey_ = key; }
    // Selects the cell at the index, or nothing for -1.
    void selectIndex(int index);
    // The marked keys in cell order, empty while the grid shows nothing.
    std::vector<int> markedKeys() const;
    const displays::ColorTable& colors() const { return colors_; }

    // Whether there is anything to show (a classification, and for the beat grid a class).
    virtual bool hasContent() const { return classification_ != nullptr; }
    virtual std::vector<int> readKeys() = 0;
    // Announces the selection: the key of the selected cell, or none.
    virtual void selectionChanged() = 0;
    // Whether the cell at the index can become the selection.
    virtual bool canSelect(int index) = 0;
    // Draws the cell's shapes and its label; the painter's font colour is grey.
    struct Cell {
        int index;
        int x0;
        int y0;
    };
    virtual void drawCell(QPainter& painter, const Cell& cell) = 0;
    // The lead's shape as a polyline across the cell, in its lane among the visible ones.
    void drawShape(QPainter& painter, const Cell& cell, const VectorPropio& values, int lane);
    // The signal's channels with their flag set, in order.
    std::vector<int> visibleLeads() const;
    // A label at the cell's top right corner, over the traces.
    void drawCornerText(QPainter& painter, const Cell& cell, const QString& text) const;

    // The cells from the first one the scroll shows, as many as the size holds.
    void drawContents(QPainter& painter, QSize size, double dotsPerInch) override;
    QSize pictureSizeFor(QSize controlSize) const override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The cells one drawing lays out: from the first index on, in rows of columns.
    struct Layout {
        int first;
        int columns;
        int rows;
    };

    // The new selected index for a key, -1 when the key does not move it.
    int moveSelection(int key) const;
    void markRun(int from, int to);
    void drawCellBackgrounds(QPainter& painter, const Layout& layout);
    void drawGridLines(QPainter& painter, const Layout& layout) const;
    bool isMarked(int index) const;

    TBeatClassification* classification_ = nullptr;
    int visibleRows_ = 1;
    int columns_ = 1;
    int rows_ = 0;
    int firstRow_ = 0;
    int cellWidth_ = 50;
    std::array<bool, channelFlags> visibleChannels_;
    displays::ColorTable colors_;
    std::vector<int> keys_;
    int selectedKey_ = -1;
    std::set<int> marked_;
    QScrollBar* scrollBar_;
    // Each point's column within a cell, for the last shape length and cell width drawn.
    std::vector<int> columnOfPoint_;
    int columnsWidth_ = 0;
};
