#pragma once
// The averages pane: the averaged beat of every stage and lead in a grid
// (a row per lead, a column per stage, on a millimetre grid), and beside it
// the beat of the current cell enlarged, with twelve time cursors the user
// drags and the thirteen interval, level and amplitude measurements they
// give. For a study of an "ECG" protocol, "Guardar Mediciones" stores four of
// them into the report data, which the ECG report prints.
//
// Each cell opened puts the cursors where the live test measured ST on that
// stage's averaged beat (the beat stored at the stage's end), so that the
// untouched cursors read the level the test read on it; the view says which
// beat and points these are, and what the tables hold for the stage (the
// mean over the stage's beats, which the beat at its end need not match).
// The enlarged beat is moved, and if need be drawn smaller, to be seen whole.
//
// Everything is built by the constructor; the cursor set and the zoom live
// as long as the pane and are not stored. The pane fires no signal.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "displays/ColorTable.h"
#include "ui/review/AverageCursors.h"
#include "ui/review/FrameStudyView.h"

class PaintBox;
class QAction;
class QLabel;
class QPainter;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolBar;
class QToolButton;
class TErgoReportData;
class TSignal;

class TFrameAverageView : public TFrameStudyView {
    Q_OBJECT

public:
    TFrameAverageView(QWidget* owner, TErgoStudy* study);

    // The colours of the strip, from the colour group named by
    // "colorGroup/name"; a missing group, key or number keeps the default.
    struct Colours {
        TColor background = 16777215;
        TColor backSelect = 13684944;
        TColor signalSelect = 15790320;
        TColor grid = 12632256;
        TColor signal = 0;
    };

    const std::array<averagecursors::Cursor, averagecursors::kCursorCount>& cursors() const { return cursors_; }
    const std::array<averagecursors::Measurement, averagecursors::kMeasurementCount>& measurements() const
    {
        return measurements_;
    }
    // The cursor under the mouse, -1 for none.
    int activeCursor() const { return activeCursor_; }
    const Colours& colours() const { return colours_; }

    // The enlarged view of the current cell into a picture of that size (what
    // pbAverageBeat shows); nothing but the background while the protocol
    // copy has no stages.
    void drawAverageBeat(QPainter& painter, const QSize& size);

    const bool showCM5;
    QToolBar* ToolBar1;
    QAction* ActionZoomIn;
    QAction* ActionZoomOut;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* btCursorsWave;
    QToolButton* btCursorsAll;
    QToolButton* btCursorsST;
    QLabel* lbFilterText;
    // Row 0 and column 0 of the strip are the table's headers (stage titles,
    // lead names); the table's own rows and columns are the leads and stages.
    QTableWidget* grid;
    QSplitter* Splitter1;
    PaintBox* pbAverageBeat;
    QPushButton* btSave;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void writeCommandsChanged() override;

private:
    friend class AverageCellDelegate;

    void gridDrawCell(QPainter& painter, const QRect& rect, int row, int column, bool focused);
    void gridClick();
    void pbAverageBeatPaint();
    void pbAverageBeatMouseMove(int x, bool leftButtonDown);
    void ActionZoomInExecute();
    void ActionZoomOutExecute();
    void btCursorsAllClick();
    void btCursorsWaveClick();
    void btCursorsSTClick();
    void FrameResize();
    void btSaveClick();
    // The measurements written into the report data as the ECG report prints them.
    void storeMeasurements(TErgoReportData& report) const;

    void buildControls();
    void readColours();
    void buildRows();
    void buildColumns();
    void showCursors(int first, int last);
    void zoomBy(int rowStep, int columnStep);
    void computeMeasurements();
    // The averages' lead and the stage of the grid's current cell, if any.
    struct Cell {
        int lead;
        int stage;
    };
    std::optional<Cell> currentCell() const;
    // The cursors onto the current cell's beat.
    void placeCursors();
    // The RR interval of the last valid beat before the stage's end, 0 when none.
    double rrAtStageEnd(int stage) const;
    // What the enlarged view says of the cell's beat and cursors, its beat
    // drawn at the standard gain divided by gainDivisor.
    std::vector<std::string> noteLines(int gainDivisor) const;
    // The averages' samples of the stage's window in that lead: stored
    // windows give the stage's segment, a cut copy the stage's 0.8 s.
    std::vector<double> beatWindow(int lead, int stage) const;
    int windowLength() const;
    int averagesRate() const;
    // The study signal's range and gain scale the averages' counts; the
    // averages' own where the study has no signal.
    const TSignal* scaleSignal() const;
    bool hasStages() const;
    // The measurement box's rectangle in a view that wide, its texts in the font.
    QRect measurementBox(const QFont& font, int width);
    void placeSaveButton(const QRect& box);

    std::array<averagecursors::Cursor, averagecursors::kCursorCount> cursors_;
    std::array<averagecursors::Measurement, averagecursors::kMeasurementCount> measurements_;
    int activeCursor_ = -1;
    // How the study's ST was measured: "process/STCalc" is not "manual".
    const bool automaticSt_;
    // The current cell's QRS was delineated.
    bool delineated_ = false;
    Colours colours_;
    // The averages' channel of each table row, the stage of each table column.
    std::vector<int> leads_;
    std::vector<int> stages_;
    // The averages hold their stored windows, not the copy cut at open.
    bool storedWindows_ = false;
    // Widths of the box's name and value columns, measured at its first drawing.
    int nameWidth_ = 0;
    int valueWidth_ = 0;
};
