/*
 * Shows a study's arrhythmia episodes as a tree of kinds and a list for the kind chosen, both read
 * from the analysis results on demand. The row numbers of one constant table tie the code
 * together: a tree item carries its row, and the row leads back to the analysis, the result, the
 * label and the detail to show. updateView rebuilds the tree and then the list, while a tree
 * selection rebuilds the list alone. Picking a list entry stores the episode's span and then emits
 * selectEvent, so the span is ready when the signal arrives.
 */
#include "ui/review/FrameArrhythmiaView.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "classification/analyses/ArrhythmiaAnalysis.h"
#include "classification/analyses/ErgoAnalysis.h"
#include "classification/analyses/EventList.h"
#include "classification/analyses/PauseAnalysis.h"
#include "platform/DateTime.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "study/ErgoStudy.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"

namespace {

constexpr const char* kUnit = "TFrameArrhythmiaView";

// What follows the start time in a list entry: nothing, the event's value as a number of beats or
// as seconds, or the event's duration.
enum class Shown { Nothing, BeatCount, PauseLength, Duration };

struct Kind {
    const char* analysis;
    const char* result;
    const char* name;  // the counted kinds' name; the limited kinds' format
    Shown shown;
};

// A row's position is the kind number kept in the tree items, and updateView picks rows by range:
// 0 to 3 go under the ventricular root, 4 and 5 under the supraventricular one, 6 to 8 at the top
// level. Moving or inserting a row means changing those ranges and the constants below.
const Kind kKinds[] = {
    {"PVC", "PAIR_EVENTS", "Pares ventriculares", Shown::Nothing},
    {"PVC", "RUN_EVENTS", "Taquicardias ventriculares", Shown::BeatCount},
    {"BIGEMINY", "BIGEMINY_EVENTS", "Bigeminismos", Shown::Duration},
    {"TRIGEMINY", "TRIGEMINY_EVENTS", "Trigeminismos", Shown::Duration},
    {"PSVC", "PAIR_EVENTS", "Pares supraventriculares", Shown::Nothing},
    {"PSVC", "RUN_EVENTS", "Taquicardias supraventriculares", Shown::BeatCount},
    {"PAUSE", "PAUSE_EVENTS", "Pausas RR > %.1f seg.  ", Shown::PauseLength},
    {"ARRHYTHMIA", "BRADY_EVENTS", "Bradicardia < %i bpm  ", Shown::Duration},
    {"ARRHYTHMIA", "TACHY_EVENTS", "Taquicardia > %i bpm  ", Shown::Duration},
};
constexpr int kPauses = 6;
constexpr int kBradycardia = 7;
constexpr int kTachycardia = 8;

// "  (12.3 seg.)" under a minute, "  (1:15 min.)" from a minute on, in whole minutes however long.
std::string durationText(double seconds, const std::string& separator)
{
    // Written as a negation so that a NaN, which fails the comparison, takes the seconds form and
    // does not reach llround.
    if (!(seconds >= 60)) return numberformat::formatFloat(seconds, "  (0.0 'seg.')", separator);
    // Rounding to milliseconds before the whole division absorbs binary error: 74.9999999 becomes
    // 75000 and then 75, shown as 1:15, while 75.9 is cut to 75.
    const long long whole = std::llround(seconds * 1000) / 1000;
    return numberformat::formatPrintf(separator, "  (%lld:%02lld min.)", whole / 60, whole % 60);
}

QTreeWidgetItem* node(const QString& text, int kind)
{
    auto* item = new QTreeWidgetItem({text});
    item->setData(0, Qt::UserRole, kind);
    return item;
}

}  // namespace

TFrameArrhythmiaView::TFrameArrhythmiaView(QWidget* owner, TErgoStudy* study) : TFrameStudyView(owner, study)
{
    setObjectName("TFrameArrhythmiaView");
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar1");
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("Splitter1");
    treeArrhythmia = new QTreeWidget(splitter);
    treeArrhythmia->setObjectName("treeArrhythmia");
    treeArrhythmia->setHeaderHidden(true);
    treeArrhythmia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listArrhythmia = new QListWidget(splitter);
    listArrhythmia->setObjectName("listArrhythmia");
    listArrhythmia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);
    translateWidgets(this);

    connect(treeArrhythmia, &QTreeWidget::itemSelectionChanged, this,
            [this] { runCommand(kUnit, "treeArrhythmiaChange", [this] { treeArrhythmiaChange(); }); });
    connect(listArrhythmia, &QListWidget::itemSelectionChanged, this,
            [this] { runCommand(kUnit, "listArrhythmiaSelectItem", [this] { listArrhythmiaSelectItem(); }); });
    updateView();
}

// Looks the result up afresh on each call, so the pane keeps no pointer into the study's results.
// Null covers a root's -1, a missing analysis and a result that is not an event list, and callers
// treat it as no episodes.
const TEventList* TFrameArrhythmiaView::episodes(int kind) const
{
    if (kind < 0 || kind >= static_cast<int>(std::size(kKinds))) return nullptr;
    const TErgoAnalysis* analysis = study->getAnalysis(kKinds[kind].analysis);
    return analysis ? dynamic_cast<const TEventList*>(analysis->getResult(kKinds[kind].result)) : nullptr;
}

QString TFrameArrhythmiaView::kindText(int kind) const
{
    const std::string separator = displayformat::decimalSeparator();
    const TEventList* found = episodes(kind);
    const int count = found ? found->getCount() : 0;
    const TErgoAnalysis* analysis = study->getAnalysis(kKinds[kind].analysis);
    std::string text;
    if (kind < kPauses) {
        // The translation keys include their spaces and bracket, such as "Pares ventriculares  (",
        // so changing the spacing here changes the key. Three pairs read "Pares ventriculares  (3
        // eventos)" when untranslated.
        text = count > 0 ? translated((std::string(kKinds[kind].name) + "  (").c_str()) + std::to_string(count) +
                               translated(" eventos)")
                         : translated((std::string(kKinds[kind].name) + " ").c_str()) +
                               translated("(no se registraron eventos)");
        return QString::fromStdString(text);
    }
    // The translated text serves as a printf format, so a translation has to keep the conversion's
    // type: a double for the pauses row, an int for the two rate rows.
    const std::string format = translated(kKinds[kind].name);
    if (kind == kPauses) {
        // The limit comes from the analysis's own class; if the cast fails the label still
        // appears, with 0 as its limit.
        const auto* pauses = dynamic_cast<const TPauseAnalysis*>(analysis);
        text = numberformat::formatPrintf(separator, format.c_str(), pauses ? pauses->getPauseInterval() : 0.0);
    } else {
        const auto* rates = dynamic_cast<const TArrhythmiaAnalysis*>(analysis);
        const int limit = !rates                 ? 0
                          : kind == kBradycardia ? rates->getBradycardiaLimit()
                                                 : rates->getTachycardiaLimit();
        text = numberformat::formatPrintf(separator, format.c_str(), limit);
    }
    text +=
        count > 0 ? "(" + std::to_string(count) + translated(" eventos)") : translated("(no se registraron eventos)");
    return QString::fromStdString(text);
}

void TFrameArrhythmiaView::updateView()
{
    {
        // Clearing the tree can drop a selection and emit itemSelectionChanged. With signals
        // blocked the list is rebuilt once, after the tree is complete.
        const QSignalBlocker quiet(treeArrhythmia);
        treeArrhythmia->setUpdatesEnabled(false);
        treeArrhythmia->clear();
        QTreeWidgetItem* ventricular = node(QString::fromStdString(translated("Eventos ventriculares")), -1);
        for (int kind = 0; kind <= 3; ++kind)
            ventricular->addChild(node(kindText(kind), kind));
        QTreeWidgetItem* supraventricular = node(QString::fromStdString(translated("Eventos supraventriculares")), -1);
        for (int kind = 4; kind <= 5; ++kind)
            supraventricular->addChild(node(kindText(kind), kind));
        treeArrhythmia->addTopLevelItems({ventricular, supraventricular});
        for (int kind = kPauses; kind <= kTachycardia; ++kind)
            treeArrhythmia->addTopLevelItem(node(kindText(kind), kind));
        // Expansion is kept by the view, so it can be set only after the roots are in the tree.
        ventricular->setExpanded(true);
        supraventricular->setExpanded(true);
        treeArrhythmia->setUpdatesEnabled(true);
    }
    updateEventList();
}

int TFrameArrhythmiaView::chosenKind() const
{
    const QList<QTreeWidgetItem*> chosen = treeArrhythmia->selectedItems();
    return chosen.isEmpty() ? -1 : chosen.front()->data(0, Qt::UserRole).toInt();
}

void TFrameArrhythmiaView::treeArrhythmiaChange()
{
    updateEventList();
}

void TFrameArrhythmiaView::updateEventList()
{
    // Clearing the list would otherwise run listArrhythmiaSelectItem for the selection that
    // vanishes.
    const QSignalBlocker quiet(listArrhythmia);
    listArrhythmia->clear();
    const int kind = chosenKind();
    const TEventList* found = episodes(kind);
    // Past this point kind is a valid table row, because episodes returns null for one out of
    // range.
    if (!found) return;
    const std::string separator = displayformat::decimalSeparator();
    const std::string runText = translated("  (0 latidos)");
    listArrhythmia->setUpdatesEnabled(false);
    for (int i = 0; i < found->getCount(); ++i) {
        const TEvent& event = *found->getEvent(i);
        std::string text = timeOfDayText(displayformat::secondsToDays(event.getTimestamp()));
        switch (kKinds[kind].shown) {
            case Shown::Nothing:
                break;
            case Shown::BeatCount:
                text += numberformat::formatFloat(event.getValue(), runText, separator);
                break;
            case Shown::PauseLength:
                text += numberformat::formatFloat(event.getValue(), "  (0.0 'seg.')", separator);
                break;
            case Shown::Duration:
                text += durationText(event.getDuration(), separator);
                break;
        }
        auto* item = new QListWidgetItem(QString::fromStdString(text), listArrhythmia);
        // The entry's index in the event list, by which listArrhythmiaSelectItem finds the event
        // again.
        item->setData(Qt::UserRole, i);
    }
    listArrhythmia->setUpdatesEnabled(true);
}

void TFrameArrhythmiaView::listArrhythmiaSelectItem()
{
    const QList<QListWidgetItem*> chosen = listArrhythmia->selectedItems();
    const TEventList* found = episodes(chosenKind());
    // Losing the selection leaves the last span in place and emits nothing.
    if (chosen.isEmpty() || !found) return;
    const TEvent* event = found->getEvent(chosen.front()->data(Qt::UserRole).toInt());
    if (!event) return;
    // Both ends are set before the signal, so a slot that reads them gets the new span. An episode
    // at 120 s lasting 15 s gives 120 and 135.
    episodeStart_ = event->getTimestamp();
    episodeEnd_ = event->getTimestamp() + event->getDuration();
    emit selectEvent();
}
