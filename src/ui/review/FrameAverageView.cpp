/*
 * Draws the averaged beats of a study as a strip of cells, leads down and stages across, and the
 * current cell enlarged with movable cursors and the measurements taken between them. Choosing a
 * cell runs a fixed chain: place the cursors on its beat, measure, then redraw the enlarged
 * picture; dragging a cursor runs the last two steps. The strip and the enlarged view take their
 * samples from the same beatWindow, and leads_ and stages_ translate grid positions into channels
 * and protocol stages. Saving writes the measurements as they stand, hand-moved cursors included,
 * into the report data through the study's edit mechanism.
 */
#include "ui/review/FrameAverageView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "displays/DisplayControl.h"
#include "platform/NumberFormat.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "session/BeatMeasurement.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Channel.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/ReviewAverages.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/PaintBox.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/StageTitle.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/review/AverageBeatPlot.h"

using namespace averagecursors;

namespace {

constexpr const char* kUnit = "TFrameAverageView";
// The channel index that buildRows leaves out unless the show/CM5 setting is on.
constexpr int kCM5 = 12;
constexpr int kDefaultRowHeight = 120;
constexpr int kDefaultColumnWidth = 80;
constexpr int kTitleRowHeight = 20;
// The titles' cells are framed by a line of a pixel.
constexpr int kTitleBorder = 1;
constexpr int kLeadColumnWidth = 30;
// One zoom step. Rows and columns change together, by 30 and 20 pixels.
constexpr int kRowStep = 30;
constexpr int kColumnStep = 20;
// The zoom actions test the row height alone against these two limits: from 120 there are four
// steps up (150, 180, 210, 240) and two down (90, 60).
constexpr int kLargestRowHeight = 240;
constexpr int kSmallestRowHeight = 60;
// A cursor is caught this many pixels either side of its line.
constexpr int kCatchPixels = 3;
// Between the measurement box and the save button below it.
constexpr int kButtonGap = 8;
// The stretch at the end of the recording whose beats must carry a QT interval.
constexpr double kQtStretchSec = 20;
// The notes on the enlarged view: their first line's top and their most lines.
constexpr int kNoteTop = 5;
// Has to match the most that noteLines returns, three fixed lines and the gain line, or the notes
// would run into the beat.
constexpr int kNoteLines = 4;
// The cursors' labels stand at the bottom of the enlarged view, this high.
constexpr int kCursorLabelBand = 20;
constexpr const char* kFilterText = "Filtros: Ruido muscular, Ruido de línea, Línea de base activados";

// Whether the last stretch of the recording (20 s, or all of a shorter one)
// holds a valid beat with a QT interval on its first lead: the beats from
// the one whose span holds the stretch's start, or else the first after it,
// while they begin before its end.
bool recentBeatHasQt(const TBeatList& beats, double recordingSec)
{
    // The smaller of the two lengths keeps the start from going negative: a 300 s recording is
    // searched from 280 s, one of 12 s from 0.
    const double start = recordingSec - std::min(kQtStretchSec, recordingSec);
    TBeat beat;
    // findNextBeat runs only when no beat spans the start, so a beat that began earlier and
    // reaches into the stretch is counted too.
    bool found = beats.findBeatAt(start, beat) || beats.findNextBeat(start, beat);
    while (found && beat.getTime() < recordingSec) {
        // An invalid beat is passed over even if it carries a QT value.
        if (beat.isValid() && beat.hasLeadValue(0, TBeat::qtColumn)) return true;
        found = beats.getNextBeat(beat.getId(), beat);
    }
    return false;
}

QColor colourOf(TColor colour)
{
    return displays::toQColor(colour);
}

}  // namespace

// Hands every cell of the strip to the pane's drawing.
class AverageCellDelegate : public QStyledItemDelegate {
public:
    // The pane is the delegate's parent and so deletes it; a view does not take ownership of the
    // delegate it is given.
    explicit AverageCellDelegate(TFrameAverageView* pane) : QStyledItemDelegate(pane), pane_(pane) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The focus mark follows the grid's current index, not a selection, as buildControls turns
        // selection off.
        pane_->gridDrawCell(*painter, option.rect, index.row(), index.column(), index == pane_->grid->currentIndex());
    }

private:
    TFrameAverageView* pane_;
};

// The order of the steps matters. The controls must exist before anything is filled in, rows and
// columns before a cell can be current, and the current cell before cursors and measurements.
// Without a database CM5 stays hidden and the automatic ST is taken as chosen.
TFrameAverageView::TFrameAverageView(QWidget* owner, TErgoStudy* study)
    : TFrameStudyView(owner, study),
      showCM5(ergoDatabase && ergoDatabase->readConfigFlag("show/CM5")),
      cursors_(initialCursors()),
      automaticSt_(!ergoDatabase || BeatMeasurement::automaticStChosen(*ergoDatabase))
{
    setObjectName("TFrameAverageView");
    buildControls();
    translateWidgets(this);
    readColours();

    lbFilterText->setText(study->averagesFiltered ? QString::fromStdString(translated(kFilterText)) : QString());
    const TErgoProtocol* protocol = study->getProtocol();
    btSave->setVisible(protocol->getType() == TErgoProtocol::ECG);
    // Without stages there is no cell to measure: saving would store zeros.
    btSave->setEnabled(hasStages() && writeCommandsEnabled());
    TSignal* averages = study->getAverages();
    // Tells beatWindow where a stage's samples lie. Filtered averages are read as windows laid end
    // to end, even if the signal would pass as stored windows.
    storedWindows_ = !study->averagesFiltered && averages &&
                     ReviewAverages::holdsStoredWindows(*averages, protocol->getStageCount());
    buildRows();
    buildColumns();
    // Made current before currentCellChanged is connected, so gridClick does not run here; the two
    // calls below do its work except for the drawing.
    if (grid->rowCount() > 0 && grid->columnCount() > 0) grid->setCurrentCell(0, 0);
    placeCursors();
    computeMeasurements();
    // However small the window, the view keeps room for the measurement box
    // and the save button below it.
    const QRect box = measurementBox(pbAverageBeat->font(), 0);
    // The button needs its final size before its height can enter the minimum. The box is asked
    // for at width 0 because only its own width and bottom count here.
    btSave->adjustSize();
    pbAverageBeat->setMinimumSize(box.width() + 10, box.bottom() + kButtonGap + btSave->height() + 5);

    // Builds a slot that runs a member function through runCommand under the given name. It takes
    // no arguments, so Qt drops those of the signal, such as the cells of currentCellChanged. The
    // inner lambda may capture by reference because it is used up during the call; the outer one
    // outlives the constructor and copies.
    const auto on = [this](const char* name, void (TFrameAverageView::*handler)()) {
        return [this, name, handler] { runCommand(kUnit, name, [&] { (this->*handler)(); }); };
    };
    connect(ActionZoomIn, &QAction::triggered, this,
            on("ActionZoomInExecute", &TFrameAverageView::ActionZoomInExecute));
    connect(ActionZoomOut, &QAction::triggered, this,
            on("ActionZoomOutExecute", &TFrameAverageView::ActionZoomOutExecute));
    connect(btCursorsAll, &QToolButton::clicked, this, on("btCursorsAllClick", &TFrameAverageView::btCursorsAllClick));
    connect(btCursorsWave, &QToolButton::clicked, this,
            on("btCursorsWaveClick", &TFrameAverageView::btCursorsWaveClick));
    connect(btCursorsST, &QToolButton::clicked, this, on("btCursorsSTClick", &TFrameAverageView::btCursorsSTClick));
    connect(btSave, &QPushButton::clicked, this, on("btSaveClick", &TFrameAverageView::btSaveClick));
    connect(grid, &QTableWidget::currentCellChanged, this, on("gridClick", &TFrameAverageView::gridClick));
    // The picture is made for one size, so a resize has to draw it anew.
    connect(pbAverageBeat, &PaintBox::resized, this, on("pbAverageBeatPaint", &TFrameAverageView::pbAverageBeatPaint));
    // Mouse moves over the enlarged view reach the pane through eventFilter.
    pbAverageBeat->installEventFilter(this);
}

void TFrameAverageView::buildControls()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionZoomIn = new QAction("Más zoom", this);
    ActionZoomIn->setObjectName("ActionZoomIn");
    ActionZoomOut = new QAction("Menos zoom", this);
    ActionZoomOut->setObjectName("ActionZoomOut");
    ToolBar1->addAction(ActionZoomIn);
    ToolBar1->addAction(ActionZoomOut);
    // The toolbar creates a button for an action when the action is added, so the buttons can be
    // fetched only after addAction.
    ToolButton1 = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ActionZoomIn));
    ToolButton1->setObjectName("ToolButton1");
    ToolButton2 = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ActionZoomOut));
    ToolButton2->setObjectName("ToolButton2");
    ToolBar1->addSeparator();
    auto* cursorsText = new QLabel("Cursores", this);
    cursorsText->setObjectName("lbCursors");
    cursorsText->setContentsMargins(4, 0, 4, 0);
    ToolBar1->addWidget(cursorsText);
    // A button group is exclusive by default: checking one cursor set releases the other.
    auto* cursorSet = new QButtonGroup(this);
    const auto setButton = [&](const char* name, const char* text) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setCheckable(true);
        button->setAutoRaise(true);
        cursorSet->addButton(button);
        ToolBar1->addWidget(button);
        return button;
    };
    btCursorsWave = setButton("btCursorsWave", "Ondas");
    btCursorsAll = setButton("btCursorsAll", "Todos");
    btCursorsST = setButton("btCursorsST", "ST");
    // Checking from code emits no clicked signal, so the cursors stay as initialCursors gave them
    // until the user presses a button.
    btCursorsAll->setChecked(true);
    // Takes up the free width and so pushes the filter text to the right end of the bar.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    lbFilterText = new QLabel(this);
    lbFilterText->setObjectName("lbFilterText");
    lbFilterText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbFilterText->setContentsMargins(4, 0, 6, 0);
    ToolBar1->addWidget(lbFilterText);

    grid = new QTableWidget(this);
    grid->setObjectName("grid");
    grid->setItemDelegate(new AverageCellDelegate(this));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The chosen beat is the current cell, which still moves by mouse and keyboard with selection
    // off.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setStyleSheet(
        "QHeaderView::section { background-color: silver; border: 0px; "
        "border-right: 1px solid gray; border-bottom: 1px solid gray; }");
    QHeaderView* titles = grid->horizontalHeader();
    // The style's own minimum could otherwise stop the columns from shrinking as far as the zoom
    // asks.
    titles->setMinimumSectionSize(1);
    // Sections cannot be dragged, so their sizes change through the zoom alone and all columns
    // stay equal.
    titles->setSectionResizeMode(QHeaderView::Fixed);
    titles->setDefaultSectionSize(kDefaultColumnWidth);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setFixedHeight(kTitleRowHeight);
    QHeaderView* leads = grid->verticalHeader();
    leads->setMinimumSectionSize(1);
    leads->setSectionResizeMode(QHeaderView::Fixed);
    leads->setDefaultSectionSize(kDefaultRowHeight);
    leads->setDefaultAlignment(Qt::AlignCenter);
    leads->setFixedWidth(kLeadColumnWidth);

    pbAverageBeat = new PaintBox(this, "pbAverageBeat");
    // Without tracking, Qt sends moves only while a button is down, and a cursor could not be
    // caught by hovering.
    pbAverageBeat->setMouseTracking(true);
    // A child of the enlarged view outside any layout; placeSaveButton moves it each time the
    // measurement box is drawn.
    btSave = new QPushButton("Guardar Mediciones", pbAverageBeat);
    btSave->setObjectName("btSave");
    setHint(btSave, "Guardar mediciones automáticas de ECG");

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(grid);
    Splitter1->addWidget(pbAverageBeat);
    Splitter1->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Splitter1, 1);
}

// Overwrites a colour only when the configured group gives a usable number for it; otherwise the
// value already in colours_ stays. One bad key does not affect the others.
void TFrameAverageView::readColours()
{
    const std::string name = ergoDatabase ? ergoDatabase->readConfig("colorGroup/name") : std::string();
    const Ergo::EcgColorData* group = ergoDatabase ? ergoDatabase->getColorGroup(name.c_str()) : nullptr;
    if (!group) Traza::instancia()->imprimir(0, "%s: no hay grupo de colores '%s'", kUnit, name.c_str());
    const std::pair<const char*, TColor*> keys[] = {{"Background", &colours_.background},
                                                    {"BackSelect", &colours_.backSelect},
                                                    {"SignalSelect", &colours_.signalSelect},
                                                    {"Grid", &colours_.grid},
                                                    {"Signal", &colours_.signal}};
    for (const auto& [key, colour] : keys) {
        // The missing group has been logged once above, so the keys are skipped without a message
        // each.
        if (!group) continue;
        const std::string text = group->colorBase.value(key);
        const std::optional<std::int64_t> value = numbertext::parseInt(text);
        // The range is checked on the 64-bit value, before the cast could turn a number out of
        // range into some other colour.
        if (value && *value >= 0 && *value <= displays::maxColor) {
            *colour = static_cast<TColor>(*value);
            continue;
        }
        Traza::instancia()->imprimir(0, "%s: color '%s' inválido o ausente ('%s')", kUnit, key, text.c_str());
    }
}

// Fills leads_, which turns a grid row into a channel. With CM5 left out the two part after row
// 11: row 12 then shows channel 13, so a row must not be used as a channel directly.
void TFrameAverageView::buildRows()
{
    TSignal* averages = study->getAverages();
    TSignal* signal = study->getSignal();
    const int channels = averages ? averages->getChannelCount() : 0;
    QStringList names;
    for (int channel = 0; channel < channels; ++channel) {
        if (channel == kCM5 && !showCM5) continue;
        leads_.push_back(channel);
        // The recording's channel name is preferred; the averages supply it when there is no
        // recording or it has fewer channels.
        TSignal* named = signal && channel < signal->getChannelCount() ? signal : averages;
        names << QString::fromUtf8(named->getChannel(channel)->getName());
    }
    grid->setRowCount(static_cast<int>(leads_.size()));
    grid->setVerticalHeaderLabels(names);
}

// Fills stages_, which turns a grid column into a protocol stage. In a ramp the hidden stages get
// no column, so column and stage numbers can differ.
void TFrameAverageView::buildColumns()
{
    const TErgoProtocol& protocol = *study->getProtocol();
    const bool ramp = protocol.getMode() == TErgoProtocol::RAMP;
    std::map<int, int> perPhase;
    QStringList titles;
    for (int stage = 0; stage < protocol.getStageCount(); ++stage) {
        const TErgoProtocolStage& s = protocol.getStage(stage);
        if (ramp && !s.getStageVisible()) continue;
        stages_.push_back(stage);
        // Counts the stages of each phase from 1, in protocol order, so the second stage of a
        // phase gets 2 whatever lies between. A ramp passes 0 instead of the count.
        const int counter = ++perPhase[s.getPhase()];
        titles << stageTitle(ramp ? 0 : counter, s.getPhase());
    }
    grid->setColumnCount(static_cast<int>(stages_.size()));
    grid->setHorizontalHeaderLabels(titles);
    // The columns start as wide as the widest title needs ("1º Recuperación" takes more than 80 pixels), all
    // alike so that the beats compare; zoomed out below that, a cut title is read whole on hovering.
    QHeaderView* header = grid->horizontalHeader();
    const QFontMetrics metrics(header->font());
    int widest = 0;
    for (const QString& title : titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    // Header margin and border on both sides. With a margin of 4 this is 2 * (4 + 1) = 10, so a
    // widest title of 95 pixels gives columns of 105.
    const int padding = 2 * (header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + kTitleBorder);
    // Stored as the default size because zoomBy steps on from that value.
    header->setDefaultSectionSize(std::max(kDefaultColumnWidth, widest + padding));
    for (int column = 0; column < grid->columnCount(); ++column) {
        grid->setColumnWidth(column, header->defaultSectionSize());
        grid->horizontalHeaderItem(column)->setToolTip(titles[column]);
    }
}

// Applies the same two conditions as the constructor, so regaining write access does not enable
// saving for a protocol without stages.
void TFrameAverageView::writeCommandsChanged()
{
    btSave->setEnabled(hasStages() && writeCommandsEnabled());
}

bool TFrameAverageView::hasStages() const
{
    return study->getProtocol()->getStageCount() > 0;
}

// A rate of 0 stands for no averages; windowLength then gives 0 and beatWindow an empty window.
int TFrameAverageView::averagesRate() const
{
    const TSignal* averages = study->getAverages();
    return averages ? averages->getSampleRate() : 0;
}

// The samples in one averaged beat, cut to a whole number and never below 0, since beatWindow uses
// it as a vector size.
int TFrameAverageView::windowLength() const
{
    return std::max(0, ExtendedPrecision::truncatedProduct(averageplot::kWindowSec, averagesRate()));
}

// The recording sets the amplitude scale for drawing and measuring, the averages only when there
// is none. Null if the study has neither.
const TSignal* TFrameAverageView::scaleSignal() const
{
    return study->getSignal() ? study->getSignal() : study->getAverages();
}

// Takes a channel and a protocol stage, not a grid row and column; callers translate first through
// leads_ and stages_ or currentCell.
std::vector<double> TFrameAverageView::beatWindow(int lead, int stage) const
{
    TSignal* averages = study->getAverages();
    std::vector<double> window(static_cast<std::size_t>(windowLength()));
    if (!averages || window.empty()) return window;
    // Stored windows have their start looked up per stage. Otherwise stage n begins n window
    // lengths into the signal, counting hidden ramp stages too.
    const int start = storedWindows_ ? ReviewAverages::storedSegment(*averages, stage).start
                                     : averages->timeToSample(stage * averageplot::kWindowSec);
    averages->getSamples(lead, start, static_cast<int>(window.size()), window.data());
    return window;
}

void TFrameAverageView::gridDrawCell(QPainter& painter, const QRect& rect, int row, int column, bool focused)
{
    // The grid may ask for a cell that has no lead or stage behind it; the lookups below need both
    // indices in range.
    if (!hasStages() || row >= static_cast<int>(leads_.size()) || column >= static_cast<int>(stages_.size())) return;
    painter.fillRect(rect, colourOf(focused ? colours_.backSelect : colours_.background));
    averageplot::drawMillimetreGrid(painter, rect, colourOf(colours_.grid));
    // A row exists only if the averages had channels when the rows were built, so there is a
    // signal to scale by.
    const TSignal* scale = scaleSignal();
    averageplot::drawBeat(painter, rect, beatWindow(leads_[row], stages_[column]),
                          scale->getMaxValue() - scale->getMinValue(), study->getAverages()->getBits(),
                          colourOf(colours_.signal));
    if (!focused) return;
    // The view paints its other cells with this same painter, so pen and brush are put back
    // afterwards.
    painter.save();
    painter.setPen(QPen(colourOf(colours_.signalSelect), 0));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline falls a pixel beyond the rectangle's right and bottom, hence the
    // shrinking that keeps it inside the cell.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

// The order is needed: the measurements depend on the cursors, and the picture shows both.
void TFrameAverageView::gridClick()
{
    placeCursors();
    computeMeasurements();
    pbAverageBeatPaint();
}

// The grid reports -1 when no cell is current; that and an index beyond the filled leads or stages
// give no cell.
std::optional<TFrameAverageView::Cell> TFrameAverageView::currentCell() const
{
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row < 0 || column < 0 || row >= static_cast<int>(leads_.size()) || column >= static_cast<int>(stages_.size()))
        return std::nullopt;
    return Cell{leads_[static_cast<std::size_t>(row)], stages_[static_cast<std::size_t>(column)]};
}

// delineated_ records whether placeOnBeat succeeded, and noteLines words its second note by it.
// Without a cell it becomes false and the cursors are left alone.
void TFrameAverageView::placeCursors()
{
    const std::optional<Cell> cell = currentCell();
    delineated_ = cell && placeOnBeat(cursors_, beatWindow(cell->lead, cell->stage), averagesRate(),
                                      rrAtStageEnd(cell->stage), automaticSt_);
}

// The RR value of the last valid beat found before the stage's end, handed to placeOnBeat. The
// search goes back past invalid beats with no lower bound, so it can leave the stage; 0 means no
// beat list or no valid beat.
double TFrameAverageView::rrAtStageEnd(int stage) const
{
    const TBeatList* beats = study->getBeatList();
    if (!beats) return 0;
    const TErgoProtocol& protocol = *study->getProtocol();
    // Stage times are in recording seconds: a stage starting at 180 and lasting 180 is searched
    // back from 360.
    const double end = protocol.getStageStartTime(stage) + protocol.getStage(stage).getDuration();
    TBeat beat;
    bool found = beats->findPreviousBeat(end, beat);
    while (found && !beat.isValid())
        found = beats->getPreviousBeat(beat.getId(), beat);
    return found ? beat.getBeatValue(TBeat::rrValue) : 0;
}

// The notes say how far the cursors can be relied on, then give the stage means from the result
// set beside the values measured on this beat. No current cell means no notes.
std::vector<std::string> TFrameAverageView::noteLines(int gainDivisor) const
{
    const std::optional<Cell> cell = currentCell();
    if (!cell) return {};
    std::vector<std::string> lines;
    lines.push_back(translated(automaticSt_ ? "Latido promediado al final de la etapa; ISO, J y ST del ST automático"
                                            : "Latido promediado al final de la etapa; ISO, J y ST en los calibres "
                                              "iniciales"));
    if (delineated_)
        lines.push_back(translated("Pi, P, Ti, T y Tf no se delinean: están en su lugar inicial"));
    else if (automaticSt_)
        lines.push_back(
            translated("QRS no delineado: el ST automático no mide este latido; cursores en su lugar inicial"));
    else
        lines.push_back(translated("QRS no delineado: las ondas están en su lugar inicial"));
    TErgoResultSet& results = *study->getResultSet();
    // A stage without a finite stored value shows as 0.0, not as "nan" or "inf".
    const auto stored = [&](TValueArray& values) {
        const double value = values.getValue(cell->stage);
        return std::isfinite(value) ? value : 0.0;
    };
    lines.push_back(numberformat::formatPrintf(
        displayformat::decimalSeparator(),
        translated("Tablas (media de la etapa): nivel ST %.1f mm, pendiente %.1f mm/seg.").c_str(),
        stored(results.stLevelPerStage(cell->lead)), stored(results.stSlopePerStage(cell->lead))));
    // Shown only when the beat was drawn at reduced gain: a divisor of 2 gives "5 mm/mV", one of 4
    // gives "2.5 mm/mV".
    if (gainDivisor > 1)
        lines.push_back(numberformat::formatPrintf(displayformat::decimalSeparator(),
                                                   translated("Latido a %g mm/mV para verlo entero").c_str(),
                                                   10.0 / gainDivisor));
    return lines;
}

// Measures from the cursors as they stand. Called after every change of cell or cursor position,
// because drawing and saving only read measurements_.
void TFrameAverageView::computeMeasurements()
{
    const std::optional<Cell> cell = currentCell();
    const std::vector<double> window = cell ? beatWindow(cell->lead, cell->stage) : std::vector<double>();
    const TSignal* scale = scaleSignal();
    // Ten millimetres per millivolt, the standard ECG gain: a gain of 0.005 per count makes 0.05
    // mm, so 40 counts measure 2 mm. The reduced drawing gain does not enter here.
    const double mmPerCount = scale ? scale->getGain() * 10 : 0;
    measurements_ = measure(cursors_, window, averagesRate(), mmPerCount);
}

// Composes the whole view in an image and hands it to the paint box, so a change of cursor, cell
// or size has to call this to become visible.
void TFrameAverageView::pbAverageBeatPaint()
{
    QImage picture(pbAverageBeat->size(), QImage::Format_RGB32);
    // A view with no width or height yields a null image, on which a painter cannot work.
    if (picture.isNull()) return;
    QPainter painter(&picture);
    painter.setFont(pbAverageBeat->font());
    drawAverageBeat(painter, picture.size());
    // The painter must let go of the image before the image is moved away.
    painter.end();
    pbAverageBeat->setPicture(std::move(picture));
}

// Draws from back to front: grid, beat, cursors with labels, notes, and last the measurement box,
// which covers whatever lies under it.
void TFrameAverageView::drawAverageBeat(QPainter& painter, const QSize& size)
{
    const QRect area(QPoint(0, 0), size);
    painter.fillRect(area, colourOf(colours_.background));
    if (!hasStages()) return;
    // The ST label is worked out from the cursors, so it is renewed on each drawing and follows a
    // drag.
    cursors_[ST].label = stLabel(cursors_);
    averageplot::drawMillimetreGrid(painter, area, colourOf(colours_.grid));
    // The beat is fitted between the notes at the top and the cursors' labels at the bottom.
    const int lineHeight = painter.fontMetrics().height();
    const QRect beatArea = area.adjusted(0, kNoteTop + kNoteLines * lineHeight, 0, -kCursorLabelBand);
    averageplot::Placement placement;
    if (const std::optional<Cell> cell = currentCell()) {
        const TSignal* scale = scaleSignal();
        const double rangeMv = scale->getMaxValue() - scale->getMinValue();
        const int bits = study->getAverages()->getBits();
        const std::vector<double> window = beatWindow(cell->lead, cell->stage);
        // The placement is kept after drawing because its gain divisor decides whether noteLines
        // adds the gain note.
        placement = averageplot::fittingPlacement(beatArea, window, rangeMv, bits);
        averageplot::drawBeat(painter, beatArea, window, rangeMv, bits, colourOf(colours_.signal), placement);
    }

    // Labels of cursors close together are stacked upwards, so each stays readable.
    const QFont regular = painter.font();
    QFont bold = regular;
    bold.setBold(true);
    std::vector<QRect> labels;
    for (int c = 0; c < kCursorCount; ++c) {
        const Cursor& cursor = cursors_[c];
        if (!cursor.shown) continue;
        const bool active = c == activeCursor_;
        // Seconds to pixels across the full width; a position halfway through the window falls at
        // x = 250 in a view 500 wide. pbAverageBeatMouseMove does the reverse and must use the
        // same scale.
        const int x = static_cast<int>(area.width() * cursor.position / averageplot::kWindowSec);
        painter.setPen(QPen(colourOf(cursor.colour), active ? 2 : 1));
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setFont(active ? bold : regular);
        const QString text = QString::fromStdString(cursor.label);
        const QFontMetrics metrics = painter.fontMetrics();
        QRect label(x + 2, area.top() + area.height() - 20, metrics.horizontalAdvance(text) + 2, metrics.height());
        // Each step lifts the label by one text height until it meets no earlier label. Stopping
        // at the top edge ends the loop when the space runs out, even if an overlap remains.
        while (std::any_of(labels.begin(), labels.end(), [&](const QRect& r) { return r.intersects(label); }) &&
               label.top() > area.top())
            label.translate(0, -metrics.height());
        labels.push_back(label);
        DisplayControl::drawTextAt(painter, label.left(), label.top(), text);
    }
    painter.setFont(regular);
    painter.setPen(Qt::black);
    // Written in the regular font, on which lineHeight was measured.
    const std::vector<std::string> notes = noteLines(placement.gainDivisor);
    for (std::size_t i = 0; i < notes.size(); ++i)
        DisplayControl::drawTextAt(painter, 5, kNoteTop + static_cast<int>(i) * lineHeight,
                                   QString::fromStdString(notes[i]));

    const QRect box = measurementBox(painter.font(), area.width());
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 5, 5);
    painter.setBrush(Qt::NoBrush);
    const std::string separator = displayformat::decimalSeparator();
    for (int i = 0; i < kMeasurementCount; ++i) {
        const Measurement& m = measurements_[i];
        // Rows are 15 pixels apart and begin 5 below the box's top: with the top at 5, row 3
        // stands at 55.
        const int y = box.top() + 5 + 15 * i;
        painter.setPen(Qt::black);
        painter.setFont(bold);
        DisplayControl::drawTextAt(painter, box.left() + 5, y, QString::fromStdString(translated(m.name)));
        painter.setFont(regular);
        const std::string value =
            numberformat::formatPrintf(separator, "%0.3f %s", m.value, translated(m.unit).c_str());
        DisplayControl::drawTextAt(painter, box.left() + nameWidth_ + 15, y, QString::fromStdString(value));
    }
    // Done on each drawing, because the box moves with the view's right edge.
    placeSaveButton(box);
}

// Places the box for a view of the given width. The text widths are measured on the first call,
// from the constructor, and reused, so a later change of font or language does not alter them.
QRect TFrameAverageView::measurementBox(const QFont& font, int width)
{
    if (nameWidth_ == 0) {
        // Once: the widest bold name, and room for the widest value a window can give.
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics names(bold);
        const QFontMetrics values(font);
        for (const Measurement& m : measurements_) {
            nameWidth_ = std::max(nameWidth_, names.horizontalAdvance(QString::fromStdString(translated(m.name))));
            // A sign and wide digits stand for the longest number, so the box does not change
            // width as the values do.
            const std::string widest = numberformat::formatPrintf(displayformat::decimalSeparator(), "%0.3f %s",
                                                                  -888.888, translated(m.unit).c_str());
            valueWidth_ = std::max(valueWidth_, values.horizontalAdvance(QString::fromStdString(widest)));
        }
    }
    // The designed box, from 160 pixels left of the right edge to 5 short of
    // it, widened to the left when its texts need more.
    const int boxWidth = std::max(155, nameWidth_ + 15 + valueWidth_ + 5);
    // Texts of 80 and 70 pixels need 80 + 15 + 70 + 5 = 170, so in a view 400 wide the box runs
    // from 225 to 395. Short texts leave it at 155, from 240 to 395.
    return QRect(QPoint(width - 5 - boxWidth, 5), QPoint(width - 5, 210));
}

void TFrameAverageView::placeSaveButton(const QRect& box)
{
    // Below the box, its right edge on the box's, inside the view.
    btSave->adjustSize();
    // In a view narrower than the button the left edge stays at 0, and the right end is what gets
    // cut.
    const int x = std::max(0, box.right() - btSave->width());
    btSave->move(x, box.bottom() + kButtonGap);
}

// Takes over only the moves above the enlarged view and marks them as handled; other events go on
// to the base class.
bool TFrameAverageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pbAverageBeat && event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int x = static_cast<int>(mouse->position().x());
        // Asks for the buttons held down: for a move event button() reports none.
        const bool down = mouse->buttons() & Qt::LeftButton;
        runCommand(kUnit, "pbAverageBeatMouseMove", [&] { pbAverageBeatMouseMove(x, down); });
        return true;
    }
    return TFrameStudyView::eventFilter(watched, event);
}

// Hovering chooses the active cursor and a held left button drags it. A press where no cursor was
// caught does nothing, and during a drag the choice is frozen, so crossing another cursor does not
// switch to it.
void TFrameAverageView::pbAverageBeatMouseMove(int x, bool leftButtonDown)
{
    const int w = pbAverageBeat->width();
    if (w <= 0) return;
    if (leftButtonDown && activeCursor_ >= 0) {
        // Pixels back to seconds. The clamp keeps a pointer that has left the view within 0 to w -
        // 1, so the position is never negative and stays below the window's end.
        cursors_[activeCursor_].position = std::clamp(x, 0, w - 1) * averageplot::kWindowSec / w;
        computeMeasurements();
        pbAverageBeatPaint();
    } else if (!leftButtonDown) {
        int caught = -1;
        // When several cursors lie within reach, the first in index order is taken.
        for (int c = 0; c < kCursorCount && caught < 0; ++c) {
            const int at = static_cast<int>(w * cursors_[c].position / averageplot::kWindowSec);
            // A line at pixel 100 is caught from 97 to 103. Hidden cursors cannot be caught.
            if (cursors_[c].shown && std::abs(at - x) <= kCatchPixels) caught = c;
        }
        // Redrawing only when the choice changes spares a whole new picture on every mouse move.
        if (caught != activeCursor_) {
            activeCursor_ = caught;
            pbAverageBeatPaint();
        }
    }
    if (activeCursor_ >= 0)
        pbAverageBeat->setCursor(Qt::SizeHorCursor);
    else
        pbAverageBeat->unsetCursor();
}

// Shows the cursors whose indices lie from first to last, both included, and hides the rest.
// Positions are untouched, so the measurements need no new computation.
void TFrameAverageView::showCursors(int first, int last)
{
    for (int c = 0; c < kCursorCount; ++c)
        cursors_[c].shown = c >= first && c <= last;
    pbAverageBeatPaint();
}

void TFrameAverageView::btCursorsAllClick()
{
    showCursors(Pi, ST);
}

void TFrameAverageView::btCursorsWaveClick()
{
    // Leaves out the cursors that come after T in the enumeration, while the ST button starts its
    // range at ISO.
    showCursors(Pi, T);
}

void TFrameAverageView::btCursorsSTClick()
{
    showCursors(ISO, ST);
}

// The headers' default sizes hold the zoom state: the zoom actions test them and the next step
// builds on them. The loops then give each existing row and column that size.
void TFrameAverageView::zoomBy(int rowStep, int columnStep)
{
    QHeaderView* rows = grid->verticalHeader();
    QHeaderView* columns = grid->horizontalHeader();
    rows->setDefaultSectionSize(rows->defaultSectionSize() + rowStep);
    columns->setDefaultSectionSize(columns->defaultSectionSize() + columnStep);
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowHeight(row, rows->defaultSectionSize());
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnWidth(column, columns->defaultSectionSize());
    // New column widths change the room the strip needs, so the splitter is set again.
    FrameResize();
}

void TFrameAverageView::ActionZoomInExecute()
{
    // Reaching the limit in height also stops the columns, which have no limit of their own.
    if (grid->verticalHeader()->defaultSectionSize() >= kLargestRowHeight) return;
    zoomBy(kRowStep, kColumnStep);
}

void TFrameAverageView::ActionZoomOutExecute()
{
    // Columns starting at 80 pixels are down to 40 when the rows reach 60.
    if (grid->verticalHeader()->defaultSectionSize() <= kSmallestRowHeight) return;
    zoomBy(-kRowStep, -kColumnStep);
}

void TFrameAverageView::resizeEvent(QResizeEvent* event)
{
    TFrameStudyView::resizeEvent(event);
    runCommand(kUnit, "FrameResize", [this] { FrameResize(); });
}

// Gives the strip room for its first three columns, or fewer if there are not so many, and the
// rest to the enlarged view. Runs on each resize and zoom, so a splitter position set by hand
// lasts until then.
void TFrameAverageView::FrameResize()
{
    // With a scroll bar of 16 and three columns of 80 the strip gets 5 + 30 + 16 + 240 = 291
    // pixels.
    int width = 5 + kLeadColumnWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < std::min(3, grid->columnCount()); ++column)
        width += grid->columnWidth(column);
    const int total = Splitter1->width();
    // The floor of 0 matters when the pane is narrower than the strip, as a splitter size must not
    // be negative.
    Splitter1->setSizes({width, std::max(0, total - width - Splitter1->handleWidth())});
}

void TFrameAverageView::btSaveClick()
{
    TErgoReportData* report = study->getReportData();
    if (!report) return;
    // The write happens inside an edit of the report data, and its outcome goes to
    // tellEditOutcome.
    tellEditOutcome(kUnit, edits().edit(StudyAspect::ReportData, [this, report] { storeMeasurements(*report); }));
}

// Takes the values from measurements_, which belong to the current cell, so what is stored depends
// on the lead and stage chosen at that moment.
void TFrameAverageView::storeMeasurements(TErgoReportData& report) const
{
    // Intervals are measured in seconds and stored as whole milliseconds: 0.16 becomes "160".
    const auto milliseconds = [this](int m) { return numbertext::formatC("%0.0f", measurements_[m].value * 1000); };
    report.setUserData("PR_INTERVAL", milliseconds(PrInterval).c_str());
    report.setUserData("QRS_INTERVAL", milliseconds(QrsInterval).c_str());
    const TSignal* signal = study->getSignal();
    // Without a recent valid beat carrying a QT interval the key is not written, and a value
    // stored earlier stays as it was.
    if (study->getBeatList() && signal && recentBeatHasQt(*study->getBeatList(), signal->getDuration()))
        report.setUserData("QT_INTERVAL", milliseconds(QtInterval).c_str());
    // The ECG report prints this key as the ST slope: the slope the box shows.
    report.setUserData("ST_SLOPE", numbertext::formatC("%0.1f", measurements_[StSlope].value).c_str());
}
