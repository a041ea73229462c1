/*
 * Lists a study's events in a tree and turns clicks on the toolbar, the boxes and the rows into
 * edits of the event list. Every row carries its event's index in the study's list, which is how a
 * handler finds the event again, since rows are sorted by start time. A change runs inside an edit
 * of the events aspect and records the touched events in unsaved_; the rows are then rebuilt from
 * the list. updateView drops the marks once the events count as saved. It also resets
 * selectedEventIndex_ to -1, so handlers that should keep the selection go through
 * refreshKeepingSelection.
 */
#include "ui/review/FrameEventView.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/DateTime.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoStudy.h"
#include "study/StageEndNames.h"
#include "study/StudyEdits.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/FormEventEditor.h"

namespace {

constexpr const char* kUnit = "TFrameEventView";

// The "tag" property is what the click handlers read back: 0 puts events in the report, 1 takes
// them out. That lets the two buttons of a pair share one handler.
QToolButton* flagButton(const char* name, const char* hint, int tag, QStyle::StandardPixmap icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setProperty("tag", tag);
    setHint(button, hint);
    return button;
}

// A time of the recording as the list shows it; what is no time counts as 0.
QString timeText(double seconds)
{
    return QString::fromStdString(timeOfDayText(displayformat::secondsToDays(seconds)));
}

// Where an event starts in the list; what is no time counts as 0.
double startOf(const TErgoEvent& event)
{
    // The finite check also keeps the sort in updateView valid: NaN compares false with
    // everything, which would break the strict ordering that std::stable_sort requires.
    return std::isfinite(event.getPosition()) ? std::max(event.getPosition(), 0.0) : 0.0;
}

// An event's description in the interface's language.
std::string shownDescription(const TErgoEvent& event)
{
    // Uses the same lookup as the rows in updateView, so the editor opens with the text the list
    // shows, and takeEntries can tell an untouched description from a changed one.
    return StageEndNames(applicationTranslator()).shown(event.getDescription(), applicationTranslator(), "default");
}

// The editor's day fraction as seconds of the event, to the millisecond its texts show.
double secondsOf(double days)
{
    // A day fraction rarely holds a time exactly, so the conversion back leaves tiny errors that
    // rounding removes: 12.3456 s becomes 12346 / 1000 = 12.346 s.
    return std::round(displayformat::daysToSeconds(days) * 1000) / 1000;
}

}  // namespace

// Builds the widgets first, then translates them, measures the columns, connects the signals and
// finally fills the list. The measuring depends on the translated captions, and the filling on all
// the widgets being there.
TFrameEventView::TFrameEventView(QWidget* owner, TErgoStudy* study, TFormEventEditor* editor)
    : TFrameStudyView(owner, study), editor_(editor)
{
    setObjectName("TFrameEventView");
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar1");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionNew = toolBar->addAction("Nuevo");
    ActionNew->setObjectName("ActionNew");
    setHint(ActionNew, "Agregar un nuevo evento");
    ActionEdit = toolBar->addAction("Editar");
    ActionEdit->setObjectName("ActionEdit");
    setHint(ActionEdit, "Modificar las propiedades del evento");
    ActionDelete = toolBar->addAction("Eliminar");
    ActionDelete->setObjectName("ActionDelete");
    setHint(ActionDelete, "Eliminar el evento");
    toolBar->addSeparator();
    ToolButtonAllIn =
        flagButton("ToolButton7", "Agregar todos los eventos al informe", 0, QStyle::SP_DialogApplyButton, this);
    ToolButtonAllOut =
        flagButton("ToolButton8", "Quitar todos los eventos del informe", 1, QStyle::SP_DialogDiscardButton, this);
    ToolButtonOneIn = flagButton("ToolButton1", "Agregar evento al informe", 0, QStyle::SP_DialogYesButton, this);
    ToolButtonOneOut = flagButton("ToolButton2", "Quitar el evento del informe", 1, QStyle::SP_DialogNoButton, this);
    for (QToolButton* button : {ToolButtonAllIn, ToolButtonAllOut, ToolButtonOneIn, ToolButtonOneOut})
        toolBar->addWidget(button);
    toolBar->addSeparator();
    CheckBox1 = new QCheckBox("Marcar / Desmarcar", this);
    CheckBox1->setObjectName("CheckBox1");
    toolBar->addWidget(CheckBox1);

    listEvents = new QTreeWidget(this);
    listEvents->setObjectName("listEvents");
    listEvents->setRootIsDecorated(false);
    listEvents->setUniformRowHeights(true);
    listEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    listEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    listEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listEvents->setHeaderLabels({"#", "Descripción", "Inicio", "Fin", "¿En informe?"});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(listEvents);
    // Must come before the column widths are measured, so that they are taken from the header
    // texts as they will be shown.
    translateWidgets(this);
    // The texts' widths in this font where they pass the designed ones.
    const QFontMetrics metrics = listEvents->fontMetrics();
    const int margin = 2 * listEvents->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    // Lower limits of the column widths in pixels. If "00:00:00" takes 56 and the margin is 16, a
    // time column needs 72 and gets that instead of its 60.
    const int designed[] = {30, 200, 60, 60, 80};
    for (int column = 0; column < 5; ++column) {
        const int needed = std::max(metrics.horizontalAdvance(listEvents->headerItem()->text(column)),
                                    metrics.horizontalAdvance(column == 0 ? "999" : "00:00:00"));
        listEvents->setColumnWidth(column, std::max(designed[column], needed + margin));
    }

    connect(ActionNew, &QAction::triggered, this,
            [this] { runCommand(kUnit, "ActionNewExecute", [this] { ActionNewExecute(); }); });
    connect(ActionEdit, &QAction::triggered, this,
            [this] { runCommand(kUnit, "ActionEditExecute", [this] { ActionEditExecute(); }); });
    connect(ActionDelete, &QAction::triggered, this,
            [this] { runCommand(kUnit, "ActionDeleteExecute", [this] { ActionDeleteExecute(); }); });
    // Goes through the action, so the double click and the toolbar share one edit command.
    connect(listEvents, &QTreeWidget::itemDoubleClicked, this,
            [this] { runCommand(kUnit, "listEventsDblClick", [this] { ActionEdit->trigger(); }); });
    for (QToolButton* button : {ToolButtonAllIn, ToolButtonAllOut})
        connect(button, &QToolButton::clicked, this,
                [this, button] { runCommand(kUnit, "ToolButton7Click", [&] { ToolButton7Click(button); }); });
    for (QToolButton* button : {ToolButtonOneIn, ToolButtonOneOut})
        connect(button, &QToolButton::clicked, this,
                [this, button] { runCommand(kUnit, "ToolButton1Click", [&] { ToolButton1Click(button); }); });
    // Listens to clicked, which only the user's click or a simulated one emits; setting the state
    // from code does not start an edit of all events.
    connect(CheckBox1, &QCheckBox::clicked, this,
            [this] { runCommand(kUnit, "CheckBox1Click", [this] { CheckBox1Click(); }); });
    connect(listEvents, &QTreeWidget::itemSelectionChanged, this,
            [this] { runCommand(kUnit, "listEventsSelectItem", [this] { listEventsSelectItem(); }); });
    connect(listEvents, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged is emitted for any data of a row; only the report column holds a box the
        // user can switch.
        if (column != kReportColumn) return;
        // The edit refreshes the list, which must not delete the row while the row is still telling of its box:
        // it runs once the click is done.
        const int index = item->data(0, Qt::UserRole).toInt();
        const bool show = item->checkState(kReportColumn) == Qt::Checked;
        QMetaObject::invokeMethod(
            this, [this, index, show] { runCommand(kUnit, "CheckBoxClick", [&] { reportBoxClick(index, show); }); },
            Qt::QueuedConnection);
    });

    // The list comes first, then the master box is set from the flags. Later refreshes of the list
    // leave that box as the user last put it.
    updateView();
    initMasterBox();
}

// Asked of the study at each use and not kept. Callers must allow for null: the list is then shown
// empty and the commands do nothing.
TErgoEventList* TFrameEventView::events() const
{
    return study->getEventList();
}

// Sets the master box from the report flags: with three events, one in the report gives the
// partial state, three give checked and none gives unchecked. An empty list is unchecked as well,
// hence the test of count before comparing it with inReport.
void TFrameEventView::initMasterBox()
{
    int inReport = 0;
    const int count = events() ? events()->getCount() : 0;
    for (int i = 0; i < count; ++i)
        if (events()->getEvent(i)->getShowReport()) ++inReport;
    const QSignalBlocker quiet(CheckBox1);
    const bool mixed = inReport > 0 && inReport < count;
    // The third state is offered only while the flags are mixed; otherwise a click would step
    // through it as well.
    CheckBox1->setTristate(mixed);
    CheckBox1->setCheckState(mixed                            ? Qt::PartiallyChecked
                             : count > 0 && inReport == count ? Qt::Checked
                                                              : Qt::Unchecked);
}

void TFrameEventView::updateView()
{
    // Marks go only when the events aspect is no longer unsaved, whichever save achieved that.
    // After a failed save they stay, and events touched by later edits join them.
    if (!unsaved_.empty() && !edits().isUnsaved(StudyAspect::Events)) unsaved_.clear();
    const QString unsavedMark = QString::fromStdString(translated("(sin guardar)"));
    const QString unsavedHint =
        unsaved_.empty()
            ? QString()
            : QString::fromStdString(
                  filledIn(translated("Este evento no está guardado: %s"), {edits().whyUnsaved(StudyAspect::Events)}) +
                  "\n" + translated("El cambio se conserva sin guardar y se guardará al cerrar el estudio."));
    // Clearing the tree and setting its boxes would otherwise raise selection and item signals,
    // and the box changes would be taken for the user's clicks and start edits.
    const QSignalBlocker quiet(listEvents);
    listEvents->setUpdatesEnabled(false);
    listEvents->clear();
    const int count = events() ? events()->getCount() : 0;
    // In the order of their start, whatever order they were added in; each row keeps its event's place in the list.
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes, not events, so the study's list keeps its order. Starts of 30, 10 and 10 s
    // give the order 1, 2, 0: the stable sort leaves events with equal starts in list order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return startOf(*events()->getEvent(a)) < startOf(*events()->getEvent(b));
    });
    const StageEndNames names(applicationTranslator());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(count);
    for (const int i : order) {
        const TErgoEvent& event = *events()->getEvent(i);
        const double start = startOf(event);
        // A duration that is negative or not finite counts as 0, so the shown end is never before
        // the start.
        const double duration = std::isfinite(event.getDuration()) ? std::max(event.getDuration(), 0.0) : 0.0;
        const std::string description = names.shown(event.getDescription(), applicationTranslator(), "default");
        const bool unsaved = unsaved_.contains(&event);
        // The number shown is the row's place in the sorted list, counted from 1, and not the
        // event's index, which goes into Qt::UserRole below.
        auto* row = new QTreeWidgetItem({QString::number(rows.size() + 1),
                                         QString::fromStdString(description) + (unsaved ? " " + unsavedMark : ""),
                                         timeText(start), timeText(start + duration), QString()});
        row->setData(0, Qt::UserRole, i);
        if (unsaved)
            for (int column = 0; column < listEvents->columnCount(); ++column)
                row->setToolTip(column, unsavedHint);
        // Without write commands the box still shows its state but does not react to clicks.
        row->setFlags(row->flags().setFlag(Qt::ItemIsUserCheckable, writeCommandsEnabled()));
        rows << row;
    }
    listEvents->addTopLevelItems(rows);
    // Has to follow addTopLevelItems, because it walks the rows that are already in the tree.
    rebuildCheckBoxes(0);
    listEvents->setUpdatesEnabled(true);
    // Clearing the tree dropped the selection while its signals were blocked, so
    // listEventsSelectItem did not run and the index and the actions are brought in line here.
    selectedEventIndex_ = -1;
    updateActions();
}

void TFrameEventView::rebuildCheckBoxes(int)
{
    // Blocks the signals itself, since it can also be called from outside updateView, where
    // nothing else would keep the new states from being taken for clicks.
    const QSignalBlocker quiet(listEvents);
    for (int i = 0; i < listEvents->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = listEvents->topLevelItem(i);
        const TErgoEvent* event = events() ? events()->getEvent(row->data(0, Qt::UserRole).toInt()) : nullptr;
        row->setCheckState(kReportColumn, event && event->getShowReport() ? Qt::Checked : Qt::Unchecked);
    }
}

void TFrameEventView::updateActions()
{
    // Reads the selection from the tree, not from selectedEventIndex_, so it has to be called
    // after the tree's selection is settled.
    const bool selected = !listEvents->selectedItems().isEmpty();
    ActionNew->setEnabled(writeCommandsEnabled());
    ActionEdit->setEnabled(selected && writeCommandsEnabled());
    ActionDelete->setEnabled(selected && writeCommandsEnabled());
}

// The buttons and the master box are switched here. The actions and the rows' boxes take their
// state from writeCommandsEnabled during updateView, which also drops the selection.
void TFrameEventView::writeCommandsChanged()
{
    for (QWidget* control : std::initializer_list<QWidget*>{ToolButtonAllIn, ToolButtonAllOut, ToolButtonOneIn,
                                                            ToolButtonOneOut, CheckBox1})
        control->setEnabled(writeCommandsEnabled());
    updateView();
}

// Carries the changes made outside the editor. Callers update unsaved_ inside change, so the marks
// are in place before the save is tried and a failure can be shown on the right rows.
void TFrameEventView::editEvents(const std::function<void()>& change)
{
    tellEditOutcome(kUnit, edits().edit(StudyAspect::Events, change));
}

bool TFrameEventView::showEditor(const TErgoEvent* event, const std::function<void(const EventEntry&)>& take)
{
    if (!editor_ || !events()) return false;
    // A new event proposes the stretch the window shows.
    const std::pair<double, double> shown = shownStretch_ ? shownStretch_() : std::pair{0.0, 0.0};
    // A start before the recording is moved to 0 and the end is never before the start: a shown
    // stretch from -2 to 8 s proposes an event from 0 to 8 s.
    const double position = event ? std::max(event->getPosition(), 0.0) : std::max(shown.first, 0.0);
    const double end = event ? position + std::max(event->getDuration(), 0.0) : std::max(shown.second, position);
    EventEntry proposed;
    proposed.description = event ? shownDescription(*event) : "";
    // The editor works in fractions of a day, so 43200 s is handed over as 0.5; takeEntries
    // converts back.
    proposed.startTime = displayformat::secondsToDays(position);
    proposed.endTime = displayformat::secondsToDays(end);
    proposed.showInReport = event ? event->getShowReport() : true;
    // Kept on the screen until the event is saved or the user gives up.
    return editor_->askEdit(proposed, false, edits(), kUnit, take).has_value();
}

void TFrameEventView::takeEntries(TErgoEvent& event, const EventEntry& entry)
{
    // Start and end are rounded separately and the duration is their difference: 10.0004 and
    // 12.3456 s are stored as position 10 and duration 2.346.
    const double start = secondsOf(entry.startTime);
    event.setPosition(start);
    event.setDuration(secondsOf(entry.endTime) - start);
    // A stage end's name left as shown keeps the name the recording gave it.
    if (entry.description != shownDescription(event)) event.setDescription(entry.description.c_str());
    event.setShowReport(entry.showInReport);
}

void TFrameEventView::ActionNewExecute()
{
    // Added once, however often OK tries to save it.
    TErgoEvent* added = nullptr;
    // The callback may run again after a failed save. The first run creates the event and later
    // ones overwrite that same event; if it never runs, the study gains none. showEditor has
    // already checked that the list exists.
    showEditor(nullptr, [&](const EventEntry& entry) {
        if (!added) added = events()->addEvent();
        unsaved_.insert(added);
        takeEntries(*added, entry);
    });
    // Refreshes even if the user gave up, because an event whose save failed stays in the list and
    // has to appear with its mark.
    updateView();
}

void TFrameEventView::ActionEditExecute()
{
    const int index = selectedEventIndex_;
    TErgoEvent* event = events() ? events()->getEvent(index) : nullptr;
    // Ends the command when nothing is selected; the index is then -1 and this relies on the list
    // giving no event for it.
    if (!event) return;
    showEditor(event, [&](const EventEntry& entry) {
        unsaved_.insert(event);
        takeEntries(*event, entry);
    });
    // Rebuilding also sorts again, so a changed start may move the row; the selection follows the
    // event and not the row's place.
    refreshKeepingSelection();
}

void TFrameEventView::ActionDeleteExecute()
{
    if (!events() || !events()->getEvent(selectedEventIndex_)) return;
    if (notifier().showMessage(translated("¿Eliminar el evento seleccionado?"), MessageType::Confirmation,
                               MessageButtons::YesNo, translated("Atención")) != MessageAnswer::Yes)
        return;
    // Saved at once: a crash or a failed close must not bring the event back.
    editEvents([&] {
        // Erased before the deletion, while the index still leads to this event; afterwards it
        // would name the next one or none.
        unsaved_.erase(events()->getEvent(selectedEventIndex_));
        events()->deleteEvent(selectedEventIndex_);
    });
    // The selection is not restored here, since the old index may now belong to a different event.
    updateView();
}

// Also serves the master box, which passes itself as sender with its tag set, hence the plain
// QObject.
void TFrameEventView::ToolButton7Click(QObject* sender)
{
    if (!events()) return;
    const bool show = sender->property("tag").toInt() == 0;
    // One edit covers the whole loop, so all flags are saved together. Every event is marked, even
    // one whose flag already had the wanted value.
    editEvents([&] {
        for (int i = 0; i < events()->getCount(); ++i) {
            unsaved_.insert(events()->getEvent(i));
            events()->getEvent(i)->setShowReport(show);
        }
    });
    refreshKeepingSelection();
}

// Acts on the selected event alone and does nothing without one; the direction comes from the tag
// of the button clicked.
void TFrameEventView::ToolButton1Click(QObject* sender)
{
    TErgoEvent* event = events() ? events()->getEvent(selectedEventIndex_) : nullptr;
    if (!event) return;
    editEvents([&] {
        unsaved_.insert(event);
        event->setShowReport(sender->property("tag").toInt() == 0);
    });
    refreshKeepingSelection();
}

void TFrameEventView::CheckBox1Click()
{
    // Once the user has chosen, the box is only ever checked or not.
    CheckBox1->setTristate(false);
    // Translates the box into the tag ToolButton7Click expects. A click on a partial box moves it
    // on to checked, which gives tag 0 and puts all events in the report.
    CheckBox1->setProperty("tag", CheckBox1->isChecked() ? 0 : 1);
    ToolButton7Click(CheckBox1);
}

// Works on the event whose box was clicked, found by index and not through the selection. The call
// was queued, so the event is looked up anew and may be gone.
void TFrameEventView::reportBoxClick(int index, bool show)
{
    TErgoEvent* event = events() ? events()->getEvent(index) : nullptr;
    if (!event) return;
    editEvents([&] {
        unsaved_.insert(event);
        event->setShowReport(show);
    });
    refreshKeepingSelection();
}

void TFrameEventView::refreshKeepingSelection()
{
    // Saved first because updateView resets the index to -1. With -1 no row matches and the list
    // stays unselected.
    const int selected = selectedEventIndex_;
    updateView();
    for (int i = 0; i < listEvents->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = listEvents->topLevelItem(i);
        // Compares event indexes, as sorting may have given the event another row.
        if (row->data(0, Qt::UserRole).toInt() != selected) continue;
        // Selecting the row again must not look like a new choice that emits selectEvent, so the
        // index and the actions are set by hand below.
        const QSignalBlocker quiet(listEvents);
        listEvents->setCurrentItem(row);
        selectedEventIndex_ = selected;
        updateActions();
    }
}

void TFrameEventView::listEventsSelectItem()
{
    // Runs before the early return so that an emptied selection disables editing and deleting;
    // selectEvent is sent only for a chosen row.
    updateActions();
    const QList<QTreeWidgetItem*> selected = listEvents->selectedItems();
    if (selected.isEmpty()) return;
    // Set before the signal, so that a listener asking selectedEventIndex gets the new event.
    selectedEventIndex_ = selected.front()->data(0, Qt::UserRole).toInt();
    emit selectEvent();
}
