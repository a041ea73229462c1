/*
 * Shows a study's stages in three tables, general, ST level and ST slope, beside a summary of the
 * maxima, and lets the operator edit one stage. updateView reads protocol and results again and
 * refills everything. Each fill rebuilds rows_ together with its list, so a row's position in the
 * list is its index in rows_, and picking and editing both lean on that. An edit goes from
 * loadEditor through the dialog to storeEdit; a live session then saves and refreshes here, while
 * otherwise the edit goes through edits(), which must have been set by then.
 */
#include "ui/review/FrameTableView.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Saturate.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/StageEdit.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/StageTitle.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/FormSummaryEdit.h"

namespace {

constexpr const char* kUnit = "TFrameTableView";
// The lead left out of the ST tables and the editor unless the show/CM5 flag is on.
constexpr int cm5Lead = 12;

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A result as the tables show it: a value that is not finite is a missing one.
double shownValue(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

QString shown(const char* format, double value)
{
    return QString::fromStdString(
        numberformat::formatPrintf(displayformat::decimalSeparator(), format, shownValue(value)));
}

// A plain cast of a double outside int's range is undefined, hence saturatingCast; shownValue
// comes first so that NaN and infinity arrive as 0.
int truncated(double value)
{
    return saturatingCast<int>(shownValue(value));
}

// " -" for a maximum of 0 or less.
QString shownMaximum(const char* format, double value)
{
    return shownValue(value) > 0 ? shown(format, value) : QString(" -");
}

// A reading's pressure as the report prints it: "-" for one never measured (0, a declined or missing reading).
QString shownPressure(double value)
{
    const int whole = truncated(value);
    return whole > 0 ? QString::number(whole) : QString("-");
}

// A reading's heart rate: "-" for none (a reading entered before the first beat was measured), as the report prints.
QString shownRate(double value)
{
    return shownValue(value) > 0 ? shown("%.0f", value) : QString("-");
}

QString shownPressureMaximum(double value)
{
    return " " + shownPressure(value);
}

// Minutes are not folded into hours: 3725 seconds gives 62:05. A negative duration shows as 00:00.
QString shownDuration(double seconds)
{
    const int whole = std::max(truncated(seconds), 0);
    return QString::asprintf("%2.2i:%2.2i", whole / 60, whole % 60);
}

// Grid lines between the cells, as the stage tables are read across; the row's grey stays beneath.
class GridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class paints first, so the lines lie on top of the row's colour. A cell draws
        // only its right and bottom edges, since the neighbours draw the others, and the pen is
        // restored because the painter goes on to other cells.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xB0, 0xB0, 0xB0));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

QTreeWidget* makeList(QWidget* parent, const char* name)
{
    auto* list = named(new QTreeWidget(parent), name);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Must stay off: the rows' order is the link to rows_, and a sorted list would make a pick or
    // an edit land on another stage.
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    list->setUniformRowHeights(true);
    // A view does not take ownership of its delegate, so the list is made its parent.
    list->setItemDelegate(new GridLineDelegate(list));
    return list;
}

void setColumns(QTreeWidget* list, const std::vector<std::pair<QString, int>>& columns)
{
    QStringList captions;
    for (const auto& column : columns)
        captions << column.first;
    list->setHeaderLabels(captions);
    // A caption wider than its column's width widens the column, so no caption is cut.
    const QFontMetrics metrics(list->header()->font());
    // A caption 64 pixels wide in a column of 70 gives 64 + 12 = 76; one of 50 gives 62, and the
    // column stays at 70.
    for (std::size_t i = 0; i < columns.size(); ++i)
        list->setColumnWidth(static_cast<int>(i),
                             std::max(columns[i].second, metrics.horizontalAdvance(columns[i].first) + 12));
}

// Appends one row to the grid. The labels are made without a parent and get one when the grid
// joins the panel's layout.
QLabel* addSummaryPair(QGridLayout* grid, const char* caption, const char* valueName)
{
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption), row, 0);
    auto* value = named(new QLabel, valueName);
    grid->addWidget(value, row, 1);
    return value;
}

}  // namespace

// A null summaryEdit gives a pane that cannot edit: ActionEditExecute stops there. protocolType_
// is read once, here, and both the columns and the cells of the general table go by it.
TFrameTableView::TFrameTableView(QWidget* owner, const TErgoProtocol& protocol, TErgoStudy* study,
                                 TFormSummaryEdit* summaryEdit)
    : TFrameStudyView(owner, study), summaryEdit_(summaryEdit), protocolType_(protocol.getType())
{
    setObjectName("TFrameTableView");
    auto* panel3 = named(new QWidget(this), "Panel3");
    // At least the classic 171 px, wider when a language's captions or a summary value need it.
    panel3->setMinimumWidth(171);
    panel3->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pnEdit = named(new QFrame(panel3), "pnEdit");
    ActionEdit = named(new QAction(" Editar etapa ", this), "ActionEdit");
    setHint(ActionEdit, "Modificar los resultados de la etapa");
    Button1 = named(new QPushButton(" Editar etapa ", pnEdit), "Button1");
    setHint(Button1, "Modificar los resultados de la etapa");
    auto* summary = new QGridLayout;
    lbPredictedBPM = addSummaryPair(summary, "FC prevista", "lbPredictedBPM");
    lbMaxBPM = addSummaryPair(summary, "Máx. FC", "lbMaxBPM");
    lbMaxSysBP = addSummaryPair(summary, "Máx. PAS", "lbMaxSysBP");
    lbMaxDiaBP = addSummaryPair(summary, "Máx. PAD", "lbMaxDiaBP");
    lbMaxMETS = addSummaryPair(summary, "Máx. METS", "lbMaxMETS");
    lbMaxDP = addSummaryPair(summary, "Máx. DP", "lbMaxDP");
    lbMaxVO2 = addSummaryPair(summary, "Máx. VO2", "lbMaxVO2");
    summary->setColumnStretch(1, 1);
    auto* editLayout = new QVBoxLayout(pnEdit);
    editLayout->addWidget(Button1);
    editLayout->addLayout(summary);

    auto* panel1 = named(new QWidget(panel3), "Panel1");
    // A button group is exclusive by default, so pressing one page button releases the others.
    auto* pages = new QButtonGroup(this);
    auto pageButton = [&](const char* caption, const char* name) {
        auto* button = named(new QToolButton(panel1), name);
        button->setText(caption);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        pages->addButton(button);
        return button;
    };
    btGeneral = pageButton("Etapas", "btGeneral");
    btSTSlope = pageButton("Pendiente ST", "btSTSlope");
    btSTLevel = pageButton("Nivel ST", "btSTLevel");
    btGeneral->setChecked(true);
    auto* pageLayout = new QVBoxLayout(panel1);
    for (QToolButton* button : {btGeneral, btSTSlope, btSTLevel})
        pageLayout->addWidget(button);
    auto* leftLayout = new QVBoxLayout(panel3);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(pnEdit);
    leftLayout->addWidget(panel1);
    leftLayout->addStretch();

    auto* panel2 = named(new QWidget(this), "Panel2");
    lvGeneral = makeList(panel2, "lvGeneral");
    lvSTLevel = makeList(panel2, "lvSTLevel");
    lvSTSlope = makeList(panel2, "lvSTSlope");
    auto* listLayout = new QVBoxLayout(panel2);
    listLayout->setContentsMargins(0, 0, 0, 0);
    for (int page = 0; page < pageCount; ++page)
        listLayout->addWidget(list(page));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel3);
    layout->addWidget(panel2, 1);

    // Without a database, or without a signal, leads_ stays empty and the ST tables have no lead
    // columns. The smaller of the channel count and leadCount is the limit, because a lead number
    // indexes both the signal's channels and the results.
    if (ergoDatabase) {
        units_ = readWorkingUnits(*ergoDatabase);
        const bool showCm5 = ergoDatabase->readConfigFlag("show/CM5");
        const int channels = study && study->getSignal() ? study->getSignal()->getChannelCount() : 0;
        for (int lead = 0; lead < std::min(channels, TErgoResultSet::leadCount); ++lead)
            if (lead != cm5Lead || showCm5) leads_.push_back(lead);
    }
    // Comes after leads_ is filled, as each lead gets its column in the ST tables.
    buildColumns(protocolType_);
    showPage(general);

    connect(btGeneral, &QToolButton::clicked, this,
            [this] { runCommand(kUnit, "btGeneralClick", [this] { btGeneralClick(); }); });
    connect(btSTLevel, &QToolButton::clicked, this,
            [this] { runCommand(kUnit, "btSTLevelClick", [this] { btSTLevelClick(); }); });
    connect(btSTSlope, &QToolButton::clicked, this,
            [this] { runCommand(kUnit, "btSTSlopeClick", [this] { btSTSlopeClick(); }); });
    // The button and a double-click on a row both go through ActionEdit. Triggering a disabled
    // action does nothing, so switching the action off stops the double-click as well.
    connect(Button1, &QPushButton::clicked, ActionEdit, &QAction::trigger);
    connect(ActionEdit, &QAction::triggered, this,
            [this] { runCommand(kUnit, "ActionEditExecute", [this] { ActionEditExecute(); }); });
    for (int page = 0; page < pageCount; ++page) {
        connect(list(page), &QTreeWidget::itemSelectionChanged, this, [this, page] {
            runCommand(kUnit, "lvGeneralSelectItem", [this, page] { lvGeneralSelectItem(page); });
        });
        connect(list(page), &QTreeWidget::itemDoubleClicked, ActionEdit, &QAction::trigger);
    }
    // Comes last, when the widgets with their captions are in place; buildColumns translates its
    // own column captions.
    translateWidgets(this);
}

// A page that is neither general nor stLevel gives the slope list.
QTreeWidget* TFrameTableView::list(int page) const
{
    return page == general ? lvGeneral : page == stLevel ? lvSTLevel : lvSTSlope;
}

// The order of columns is the order in which fillGeneral and fillST add their cells, under the
// same test of the protocol type, so a column added or moved here has to change there too. A
// protocol that is neither treadmill nor ergometer gets no load column.
void TFrameTableView::buildColumns(int protocolType)
{
    const int wide = 70;
    std::vector<std::pair<QString, int>> columns = {{translatedText("Etapa"), 120}, {translatedText("Duración"), wide}};
    if (protocolType == TErgoProtocol::TREADMILL) {
        columns.push_back({translatedText("Velocidad"), wide});
        columns.push_back({translatedText("Inclinación"), wide});
    } else if (protocolType == TErgoProtocol::ERGOMETER) {
        columns.push_back({translatedText("Carga de trabajo"), wide});
    }
    columns.push_back({translatedText("Comentario"), 160});
    columns.push_back({translatedText("METS"), wide});
    columns.push_back({translatedText("FC en PA (ppm)"), wide});
    columns.push_back({"PAS/PAD (mmHg)", wide});
    columns.push_back({"DP", wide});
    setColumns(lvGeneral, columns);

    std::vector<std::pair<QString, int>> stColumns = {{translatedText("Etapa"), 120},
                                                      {translatedText("FC (ppm)"), wide}};
    // The signal is used unchecked here because leads_ has entries only when the constructor found
    // a signal.
    for (int lead : leads_)
        stColumns.push_back({QString::fromUtf8(study->getSignal()->getChannel(lead)->getName()), 50});
    setColumns(lvSTLevel, stColumns);
    setColumns(lvSTSlope, stColumns);
}

// page_ also decides which list ActionEditExecute takes its stage from. Hidden lists keep their
// rows and their selection.
void TFrameTableView::showPage(int page)
{
    page_ = page;
    for (int other = 0; other < pageCount; ++other)
        list(other)->setVisible(other == page);
}

void TFrameTableView::refresh()
{
    updateView();
    showPage(general);
    // setChecked does not raise clicked, which is why the page is shown by a call of its own.
    btGeneral->setChecked(true);
}

void TFrameTableView::updateView()
{
    // Stands for the helpers below too, which use the protocol and the results without testing
    // them. When one is missing, the tables keep what they last showed.
    if (!study || !study->getProtocol() || !study->getResultSet()) return;
    updateSummary();
    fillGeneral();
    fillST(stLevel);
    fillST(stSlope);
}

void TFrameTableView::updateSummary()
{
    TErgoResultSet& results = *study->getResultSet();
    const double predictedMax = shownValue(results.predictedMaxBpm().getValue());
    const double predictedSubmax = shownValue(results.predictedSubmaxBpm().getValue());
    const double maxBpm = shownValue(results.maxBpm().getValue());
    const std::string separator = displayformat::decimalSeparator();
    lbPredictedBPM->setText(
        QString::fromStdString(numberformat::formatPrintf(separator, " %.0f / %.0f", predictedMax, predictedSubmax)));
    QString maxText = shown(" %.0f", maxBpm);
    // Both predictions must be above 0, as both are divisors. With 180 and 153 predicted and a
    // maximum of 153, the text gets 85% and 100%.
    if (predictedMax > 0 && predictedSubmax > 0)
        maxText += QString::fromStdString(numberformat::formatPrintf(
            separator, "  (%.0f%%/%.0f%%)", maxBpm * 100 / predictedMax, maxBpm * 100 / predictedSubmax));
    lbMaxBPM->setText(maxText);
    lbMaxSysBP->setText(shownPressureMaximum(results.maxSysBp().getValue()));
    lbMaxDiaBP->setText(shownPressureMaximum(results.maxDiaBp().getValue()));
    lbMaxMETS->setText(shownMaximum(" %.1f", results.maxMets().getValue()));
    lbMaxDP->setText(shownMaximum(" %.0f", results.maxDp().getValue()));
    lbMaxVO2->setText(shownMaximum(" %.1f", results.maxVo2().getValue()));
}

// A stage or phase out of range leaves the row without a grey. The item is not in its list yet, so
// its column count comes from the cells it was made with: they must be there before this call.
void TFrameTableView::colourRow(QTreeWidgetItem* item, int stage) const
{
    const TErgoProtocol& protocol = *study->getProtocol();
    if (stage < 0 || stage >= protocol.getStageCount()) return;
    static const QColor greys[] = {QColor(0xCC, 0xCC, 0xCC), QColor(0xDD, 0xDD, 0xDD), QColor(0xEE, 0xEE, 0xEE)};
    const int phase = protocol.getStage(stage).getPhase();
    if (phase < 0 || phase > 2) return;
    for (int column = 0; column < item->columnCount(); ++column)
        item->setBackground(column, greys[phase]);
}

// The row captions: in stage mode numbered per phase, in ramp mode the bare phase name.
static QStringList rowCaptions(const TErgoProtocol& protocol, const std::vector<StageRow>& rows)
{
    QStringList captions;
    std::array<int, 3> counters{};
    for (const StageRow& row : rows) {
        const int phase = protocol.getStage(row.stage).getPhase();
        // Each phase counts on its own: phases 0, 1, 1, 2 are numbered 1, 1, 2, 1. A row without a
        // number passes 0 to stageTitle, and the test of the phase also keeps the index within the
        // three counters.
        const bool numbered = protocol.getMode() != 1 && phase >= 0 && phase <= 2;
        captions << stageTitle(numbered ? ++counters[static_cast<std::size_t>(phase)] : 0, phase);
    }
    return captions;
}

void TFrameTableView::fillGeneral()
{
    TErgoProtocol& protocol = *study->getProtocol();
    TErgoResultSet& results = *study->getResultSet();
    // Replaced together with the list's rows and in the same order, so that r means the same stage
    // in both.
    rows_[general] = stageRows(protocol, StageTable::general);
    const QStringList captions = rowCaptions(protocol, rows_[general]);
    // Emptying a list that has a selected row changes its selection; blocking the signals keeps
    // that from running lvGeneralSelectItem in the middle of the refill.
    const QSignalBlocker blocker(lvGeneral);
    lvGeneral->clear();
    QList<QTreeWidgetItem*> items;
    for (std::size_t r = 0; r < rows_[general].size(); ++r) {
        const StageRow& row = rows_[general][r];
        TErgoProtocolStage& stage = protocol.getStage(row.stage);
        // A comment held in comments_ wins over the stage's own and is written into the protocol
        // here, before the cell below reads it back, so filling the table is more than a read. A
        // reading beyond comments_ leaves the stage's comment as it is.
        if (row.reading < comments_.size()) stage.setComment(comments_[row.reading].toUtf8().constData());
        QStringList cells{captions[static_cast<int>(r)], shownDuration(stage.getDuration())};
        if (protocolType_ == TErgoProtocol::TREADMILL) {
            cells << shown("%.1f ", stage.getParameter("speed", units_.speed.c_str())) +
                         QString::fromStdString(units_.speed);
            cells << shown("%.1f ", stage.getParameter("incline", units_.incline.c_str())) +
                         QString::fromStdString(units_.incline);
        } else if (protocolType_ == TErgoProtocol::ERGOMETER) {
            cells << shown("%.1f ", stage.getParameter("workload", units_.workload.c_str())) +
                         QString::fromStdString(units_.workload);
        }
        cells << QString::fromUtf8(stage.getComment());
        // METS are looked up by stage, the rate and the pressures by reading; the two indices are
        // not interchangeable. Missing METS leave the cell empty, where the others show a dash.
        const double mets = shownValue(results.metsPerStage().getValue(row.stage));
        cells << (mets > 0 ? shown("%.1f", mets) : QString());
        const double bpm = shownValue(results.bpmPerStage().getValue(row.reading));
        const double sys = shownValue(results.sysBpPerStage().getValue(row.reading));
        const double dia = shownValue(results.diaBpPerStage().getValue(row.reading));
        // Worked out from the row's own rate and systolic pressure: 150 and 180 give 27000. If
        // either is missing it counts as 0, and the product shows as a dash.
        const double doubleProduct = bpm * sys;
        cells << shownRate(bpm) << shownPressure(sys) + "/" + shownPressure(dia)
              << (doubleProduct > 0 ? shown("%.0f", doubleProduct) : QString("-"));
        auto* item = new QTreeWidgetItem(cells);
        colourRow(item, row.stage);
        items << item;
    }
    // Added in one go, after which the list owns the items.
    lvGeneral->addTopLevelItems(items);
}

// Serves both ST lists, which differ only in the array the values come from. The row and signal
// rules are those of fillGeneral.
void TFrameTableView::fillST(int page)
{
    TErgoProtocol& protocol = *study->getProtocol();
    TErgoResultSet& results = *study->getResultSet();
    rows_[page] = stageRows(protocol, StageTable::st);
    const QStringList captions = rowCaptions(protocol, rows_[page]);
    QTreeWidget* stList = list(page);
    const QSignalBlocker blocker(stList);
    stList->clear();
    QList<QTreeWidgetItem*> items;
    for (std::size_t r = 0; r < rows_[page].size(); ++r) {
        const StageRow& row = rows_[page][r];
        QStringList cells{captions[static_cast<int>(r)]};
        // A row with no reading gets an empty cell, while a reading that has no rate gets a dash.
        cells << (row.reading == StageRow::noReading ? QString()
                                                     : shownRate(results.bpmPerStage().getValue(row.reading)));
        for (int lead : leads_) {
            const TValueArray& values = page == stLevel ? results.stLevelPerStage(lead) : results.stSlopePerStage(lead);
            // Looked up by stage, so a row without a reading has its values too. One that is not
            // finite shows as 0.0.
            cells << shown("%.1f", values.getValue(row.stage));
        }
        auto* item = new QTreeWidgetItem(cells);
        colourRow(item, row.stage);
        items << item;
    }
    stList->addTopLevelItems(items);
}

// Handles the picks of all three lists. An empty selection ends here, so clearing a selection
// announces no time.
void TFrameTableView::lvGeneralSelectItem(int page)
{
    QTreeWidget* source = list(page);
    const QList<QTreeWidgetItem*> selected = source->selectedItems();
    if (selected.isEmpty()) return;
    const int r = source->indexOfTopLevelItem(selected.front());
    if (r < 0 || r >= static_cast<int>(rows_[static_cast<std::size_t>(page)].size())) return;
    const int stage = rows_[static_cast<std::size_t>(page)][static_cast<std::size_t>(r)].stage;
    // Set before the signal goes out, so that whoever handles selectTime finds the new time.
    selectedTime_ = displayformat::secondsToDays(stageStartSeconds(*study->getProtocol(), stage));
    emit selectTime();
}

void TFrameTableView::ActionEditExecute()
{
    // The stage comes from the visible list, whatever is selected in the hidden ones. With no
    // selection r is -1, which leads to the same message as a row out of range.
    QTreeWidget* shownList = list(page_);
    const QList<QTreeWidgetItem*> selected = shownList->selectedItems();
    const int r = selected.isEmpty() ? -1 : shownList->indexOfTopLevelItem(selected.front());
    const std::vector<StageRow>& rows = rows_[static_cast<std::size_t>(page_)];
    if (r < 0 || r >= static_cast<int>(rows.size())) {
        notifier().showMessage(translated("Seleccione una etapa"), MessageType::Information, MessageButtons::Ok);
        return;
    }
    if (!summaryEdit_) return;
    // A copy, because a refill replaces rows_ and a reference into the old rows would then dangle.
    const StageRow row = rows[static_cast<std::size_t>(r)];
    loadEditor(row);
    // In a live session the dialog closes first; then the stage is stored, saved and shown, so the
    // study already holds the change when stageEdit goes out. stageEdit is sent whether or not the
    // save succeeded.
    if (liveSession_) {
        if (summaryEdit_->exec() != QDialog::Accepted) return;
        storeEdit(row);
        BusyCursor busy;
        saveStudy();
        updateView();
        emit stageEdit();
        return;
    }
    // Kept on the screen until the stage is saved or the user gives up; the panes follow through the edits.
    const int result = summaryEdit_->execSaving([this, &row] {
        BusyCursor busy;
        return tellEditOutcome(kUnit, edits().edit(StudyAspect::Stages, [&] { storeEdit(row); }));
    });
    if (result == QDialog::Accepted) emit stageEdit();
}

// Fills the dialog with the stage's present values. Loads are read in the working units, and
// storeEdit hands them back with the same units. Measured values pass through shownValue, so one
// that is not finite arrives as 0.
void TFrameTableView::loadEditor(const StageRow& row)
{
    const TErgoProtocolStage& stage = study->getProtocol()->getStage(row.stage);
    TErgoResultSet& results = *study->getResultSet();
    TFormSummaryEdit& editor = *summaryEdit_;
    editor.protocolType = study->getProtocol()->getType();
    editor.duration = stage.getDuration();
    editor.speed = stage.getParameter("speed", units_.speed.c_str());
    editor.incline = stage.getParameter("incline", units_.incline.c_str());
    editor.workload = stage.getParameter("workload", units_.workload.c_str());
    editor.comment = QString::fromUtf8(stage.getComment());
    editor.mets = shownValue(results.metsPerStage().getValue(row.stage));
    editor.hasReading = row.reading != StageRow::noReading;
    editor.doubleProduct = shownValue(results.dpPerStage().getValue(row.reading));
    editor.heartRate = shownValue(results.bpmPerStage().getValue(row.reading));
    editor.systolic = shownValue(results.sysBpPerStage().getValue(row.reading));
    editor.diastolic = shownValue(results.diaBpPerStage().getValue(row.reading));
    editor.signal = study->getSignal();
    editor.leads = leads_;
    // Indexed by lead number, not by place in leads_. A lead that is not in leads_ is neither
    // loaded here nor put into the edit by storeEdit.
    for (int lead : leads_) {
        editor.stLevel[static_cast<std::size_t>(lead)] = shownValue(results.stLevelPerStage(lead).getValue(row.stage));
        editor.stSlope[static_cast<std::size_t>(lead)] = shownValue(results.stSlopePerStage(lead).getValue(row.stage));
    }
}

// Gathers the dialog's fields into a StageEdit and applies it to the study; saving is left to the
// caller.
void TFrameTableView::storeEdit(const StageRow& row)
{
    const TFormSummaryEdit& editor = *summaryEdit_;
    StageEdit edit;
    edit.row = row;
    edit.durationSec = editor.duration;
    const int type = study->getProtocol()->getType();
    // For any other protocol type no load is put into the edit, just as the general table has no
    // load column then.
    if (type == TErgoProtocol::TREADMILL)
        edit.loads = {{"speed", editor.speed, units_.speed}, {"incline", editor.incline, units_.incline}};
    else if (type == TErgoProtocol::ERGOMETER)
        edit.loads = {{"workload", editor.workload, units_.workload}};
    edit.comment = editor.comment.toStdString();
    edit.mets = editor.mets;
    edit.heartRate = editor.heartRate;
    edit.systolic = editor.systolic;
    edit.diastolic = editor.diastolic;
    edit.doubleProduct = editor.doubleProduct;
    for (int lead : leads_) {
        edit.stLevel[lead] = editor.stLevel[static_cast<std::size_t>(lead)];
        edit.stSlope[lead] = editor.stSlope[static_cast<std::size_t>(lead)];
    }
    // In a live session the held comment has to change as well: otherwise the next fillGeneral
    // would write the earlier one back over the comment just edited.
    if (liveSession_ && row.reading != StageRow::noReading && row.reading < comments_.size())
        comments_[row.reading] = editor.comment;
    applyStageEdit(*study, edit);
}

// In a live session with saveOutcome_ set, success and failure both go to it and nothing is shown
// here. Otherwise success is silent, and a failure is logged and shown to the user. Without a
// database nothing is saved or reported.
void TFrameTableView::saveStudy()
{
    if (!ergoDatabase) return;
    const bool saved = ergoDatabase->saveStudy(study);
    if (liveSession_ && saveOutcome_) {
        saveOutcome_(saved, saved ? std::string() : ergoDatabase->getLastSaveFailure());
        return;
    }
    if (saved) return;
    const std::string reason = ergoDatabase->getLastSaveFailure();
    Traza::instancia()->imprimir(0, std::string(kUnit) + ".Error al guardar: " + reason);
    notifier().showMessage(saveFailureText(reason), MessageType::Error, MessageButtons::Ok);
}

// Run by enableWriteCommands. The button needs its own call, because it is joined to the action by
// a signal and does not follow its enabled state.
void TFrameTableView::writeCommandsChanged()
{
    ActionEdit->setEnabled(writeCommandsEnabled());
    Button1->setEnabled(writeCommandsEnabled());
}

// Chooses the path that ActionEditExecute, storeEdit and saveStudy take. pnEdit holds the summary
// as well as the edit button, so both go out of sight, while a double-click on a row still reaches
// ActionEdit.
void TFrameTableView::setLiveSession(bool live)
{
    liveSession_ = live;
    pnEdit->setVisible(!live);
}
