/*
 * Shows a study's beats by class and lets the user relabel, discard or recover them. The tree node
 * chosen decides which classes the middle grid shows, the class framed there decides which beats
 * the right grid shows, and a combo picks the one channel both grids draw. The menu commands turn
 * the marked cells, or else the framed one, into ids and pass them through edit() to StudyEdits.
 * updateView() then brings marks, tree, grids, status lines and enabled commands into line with
 * the study. selectBeat(int) runs the other way, from a beat id back to its node, class and cell,
 * with the signals blocked so that the choice is not announced again.
 */
#include "ui/review/FrameClassificationView.h"

#include <strings.h>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "displays/BeatClassDisplay.h"
#include "displays/BeatSelectionDisplay.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "signal/beats/Beat.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/ColorSet.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/ShownTypeLabel.h"
#include "ui/common/WidgetTranslation.h"

namespace {

constexpr const char* kUnit = "TFrameClassificationView";
constexpr int kCellSize = 50;
// A type label no class has: the class grid shows nothing.
constexpr const char* kNoLabel = "---";

// These overloads exist because the formats are translated at run time: each one fixes the types
// and order of the arguments, so a translation must keep the same %s and %i in the same order as
// the Spanish text.
std::string printed(const std::string& format, int a)
{
    return QString::asprintf(format.c_str(), a).toStdString();
}

std::string printed(const std::string& format, const char* text, int a)
{
    return QString::asprintf(format.c_str(), text, a).toStdString();
}

std::string printed(const std::string& format, int a, int b)
{
    return QString::asprintf(format.c_str(), a, b).toStdString();
}

std::string printed(const std::string& format, const char* text, int a, int b)
{
    return QString::asprintf(format.c_str(), text, a, b).toStdString();
}

// A morphology class by its code, or one of the two fixed classes (0 unclassified, -1 false beats).
TBeatClass* classOf(TBeatClassification* classification, int code)
{
    if (!classification) return nullptr;
    if (code > 0) return classification->getClass(code);
    if (code == 0) return classification->getUnclassifiedClass();
    // Codes below -1 name nothing and give null, as does a missing classification, so callers test
    // the result before they count or list beats.
    return code == -1 ? classification->getDiscardedClass() : nullptr;
}

QLabel* statusBar(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(4, 1, 4, 1);
    // A long label in the text must not widen the panel, which would take the width from the tree
    // and re-lay the grids while the physician picks in them: the text is cut at the panel's edge
    // and shown whole in the hint.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void showStatus(QLabel* status, const std::string& text)
{
    status->setText(QString::fromStdString(text));
    status->setToolTip(status->text());
}

// A grid over its status bar.
QWidget* gridPanel(const char* name, BeatGrid* grid, const char* gridName, QLabel* status)
{
    // The panel takes the grid's present parent; adding the grid and its status line to the layout
    // then makes both children of the panel, so hiding the panel hides them together.
    auto* panel = new QWidget(grid->parentWidget());
    panel->setObjectName(name);
    grid->setObjectName(gridName);
    grid->setCellSize(kCellSize);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid, 1);
    layout->addWidget(status);
    return panel;
}

}  // namespace

TFrameClassificationView::TFrameClassificationView(QWidget* owner, TErgoStudy* study) : TFrameStudyView(owner, study)
{
    setObjectName("TFrameClassificationView");
    cbChannel = new QComboBox(this);
    cbChannel->setObjectName("cbChannel");
    cbChannel->setMaxVisibleItems(16);
    classTree = new QTreeWidget(this);
    classTree->setObjectName("classTree");
    classTree->setHeaderHidden(true);
    classTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    classTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The selection stays visible when the tree loses the focus.
    QPalette palette = classTree->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    classTree->setPalette(palette);

    classDisplay = new TBeatClassDisplay(this);
    panelClass = gridPanel("panelClass", classDisplay, "classDisplay", statusClass = statusBar("statusClass"));
    beatsDisplay = new TBeatSelectionDisplay(this);
    panelBeats = gridPanel("panelBeats", beatsDisplay, "beatsDisplay", statusBeats = statusBar("statusBeats"));

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("splitter");
    splitter->addWidget(classTree);
    splitter->addWidget(panelClass);
    splitter->addWidget(panelBeats);
    // The tree keeps stretch 0, so when the window grows the extra width goes to the two grids in
    // equal parts.
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 1);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 2, 4, 2);
    tools->addWidget(new QLabel("Ver canal", this));
    tools->addWidget(cbChannel);
    tools->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(tools);
    layout->addWidget(splitter, 1);
    // The menus must exist before the translation below, which works on texts already set.
    buildMenus();
    translateWidgets(this);
    for (QMenu* menu : {popupClass, popupBeat})
        translateWidgets(menu);

    // Every channel starts hidden and cbChannelChange() further down shows the chosen one. The
    // combo gets its items in channel order, so an item's index is the channel number. Without a
    // signal the combo stays empty and no channel is touched.
    TSignal* signal = study->getSignal();
    const int channels = signal ? signal->getChannelCount() : 0;
    for (int channel = 0; channel < channels; ++channel) {
        classDisplay->setVisibleChannel(channel, false);
        beatsDisplay->setVisibleChannel(channel, false);
        cbChannel->addItem(QString::fromUtf8(signal->getChannel(channel)->getName()));
    }
    classDisplay->setBeatClassification(study->getBeatClassification());
    beatsDisplay->setBeatClassification(study->getBeatClassification());
    applyColours();
    rebuildClassTree();
    // The tree as wide as its longest label, so no label is cut.
    int treeWidth = 0;
    for (QTreeWidgetItemIterator it(classTree); *it; ++it)
        treeWidth = std::max(treeWidth, classTree->fontMetrics().horizontalAdvance((*it)->text(0)));
    // Three indentations leave room for the branch marks and the nesting of the label nodes: a
    // longest label of 200 pixels with an indentation of 20 asks for 260. The tree must be filled
    // before this, as the width is measured on its items.
    splitter->setSizes({treeWidth + 3 * classTree->indentation(), 400, 400});
    // The signals are connected further down, so setting the current node or channel here triggers
    // nothing and the handlers are called by hand. The tree comes after the grids have their
    // classification, which the handler reads through them.
    if (classTree->topLevelItemCount() > 0) {
        classTree->setCurrentItem(firstShownNode());
        classTreeChange();
    }
    if (cbChannel->count() > 0) {
        cbChannel->setCurrentIndex(0);
        cbChannelChange();
    }

    connect(classTree, &QTreeWidget::currentItemChanged, this,
            [this] { runCommand(kUnit, "classTreeChange", [&] { classTreeChange(); }); });
    connect(classDisplay, &TBeatClassDisplay::selectClass, this,
            [this] { runCommand(kUnit, "classDisplaySelectClass", [&] { classDisplaySelectClass(); }); });
    connect(beatsDisplay, &TBeatSelectionDisplay::selectBeat, this,
            [this] { runCommand(kUnit, "beatsDisplaySelectBeat", [&] { beatsDisplaySelectBeat(); }); });
    // activated comes from the user's choice alone, not from setCurrentIndex(), which is why the
    // constructor calls the handler itself.
    connect(cbChannel, &QComboBox::activated, this,
            [this] { runCommand(kUnit, "cbChannelChange", [&] { cbChannelChange(); }); });
    for (QWidget* grid : std::initializer_list<QWidget*>{classDisplay, beatsDisplay}) {
        // The filter lets this pane see the grids gain and lose focus, on which updateActions()
        // depends.
        grid->installEventFilter(this);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    connect(classDisplay, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The labels and the enabled states are brought up to date at each opening, before the
        // menu is shown, since both can have changed since the last one.
        runCommand(kUnit, "popupClassPopup", [&] {
            rebuildLabelMenu(miReclassifyClass);
            updateActions();
        });
        popupClass->popup(classDisplay->mapToGlobal(at));
    });
    connect(beatsDisplay, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        runCommand(kUnit, "popupBeatPopup", [&] {
            rebuildLabelMenu(miReclassifyBeat);
            updateActions();
        });
        popupBeat->popup(beatsDisplay->mapToGlobal(at));
    });
    updateActions();
}

void TFrameClassificationView::buildMenus()
{
    popupClass = new QMenu(this);
    popupClass->setObjectName("popupClass");
    miReclassifyClass = popupClass->addMenu("Reclasificar grupo(s)");
    miReclassifyClass->setObjectName("miReclassifyClass");
    ActionDeleteGroup = popupClass->addAction("Falso(s) latido(s)");
    ActionDeleteGroup->setObjectName("ActionDeleteGroup");
    popupBeat = new QMenu(this);
    popupBeat->setObjectName("popupBeat");
    miReclassifyBeat = popupBeat->addMenu("Reclasificar latidos(s)");
    miReclassifyBeat->setObjectName("miReclassifyBeat");
    ActionDeleteBeat = popupBeat->addAction("Falso(s) latido(s)");
    ActionDeleteBeat->setObjectName("ActionDeleteBeat");
    ActionUndeleteBeat = popupBeat->addAction("Recuperar latido");
    ActionUndeleteBeat->setObjectName("ActionUndeleteBeat");
    // One connection on the submenu serves whichever item is chosen, so rebuildLabelMenu() can
    // throw the items away and add new ones without connecting anything again.
    connect(miReclassifyClass, &QMenu::triggered, this, [this](QAction* item) {
        runCommand(kUnit, "miReclassifyClassClick", [&] { miReclassifyClassClick(item->text()); });
    });
    connect(miReclassifyBeat, &QMenu::triggered, this, [this](QAction* item) {
        runCommand(kUnit, "miReclassifyBeatClick", [&] { miReclassifyBeatClick(item->text()); });
    });
    connect(ActionDeleteGroup, &QAction::triggered, this,
            [this] { runCommand(kUnit, "ActionDeleteGroupExecute", [&] { ActionDeleteGroupExecute(); }); });
    connect(ActionDeleteBeat, &QAction::triggered, this,
            [this] { runCommand(kUnit, "ActionDeleteBeatExecute", [&] { ActionDeleteBeatExecute(); }); });
    connect(ActionUndeleteBeat, &QAction::triggered, this,
            [this] { runCommand(kUnit, "ActionUndeleteBeatExecute", [&] { ActionUndeleteBeatExecute(); }); });
}

void TFrameClassificationView::applyColours()
{
    applyColorList(basicTypeColours(),
                   {[this](std::string_view name, TColor c) { beatsDisplay->setColorCode(name, c); },
                    [this](std::string_view name, TColor c) { classDisplay->setColorCode(name, c); }});
}

// Turns a node's tag back into its label: labelTag + 2 gives the classification's label 2. The
// root nodes, the -1 used for no node and a study without classification give an empty string,
// which the class grid takes as every class.
std::string TFrameClassificationView::labelOfTag(int tag) const
{
    TBeatClassification* classification = study->getBeatClassification();
    const char* label =
        tag >= labelTag && tag < unclassifiedTag && classification ? classification->getLabel(tag - labelTag) : nullptr;
    return label ? label : std::string();
}

// Looks for a root node by its exact tag, but for a label node by its text, whatever its index:
// asked for labelTag + 2 with a label that stands at index 3, it returns the node tagged labelTag
// + 3. An empty label switches the text test off, so a label tag then gives the first label node.
// Null when nothing matches.
QTreeWidgetItem* TFrameClassificationView::findNode(int tag, const std::string& label) const
{
    for (QTreeWidgetItemIterator it(classTree); *it; ++it) {
        const int nodeTag = (*it)->data(0, Qt::UserRole).toInt();
        const bool sameKind = nodeTag == tag || (tag >= labelTag && tag < unclassifiedTag && nodeTag >= labelTag &&
                                                 nodeTag < unclassifiedTag);
        if (sameKind && (label.empty() || labelOfTag(nodeTag) == label)) return *it;
    }
    return nullptr;
}

QTreeWidgetItem* TFrameClassificationView::firstShownNode() const
{
    // Beats never grouped into morphologies are all unclassified: the pane opens on them rather than on an
    // empty grid of classes.
    TBeatClassification* classification = study->getBeatClassification();
    // countBeats("") counts the beats of all labels together. With 0 of them and 1200 unclassified
    // the pane opens on the unclassified node; with none of either it opens on the first root, as
    // it does once a single beat is classified.
    const bool ungrouped = classification && classification->countBeats("") == 0 &&
                           classification->getUnclassifiedClass()->getBeatCount() > 0;
    QTreeWidgetItem* unclassified = ungrouped ? findNode(unclassifiedTag, {}) : nullptr;
    return unclassified ? unclassified : classTree->topLevelItem(0);
}

void TFrameClassificationView::rebuildClassTree()
{
    // The node is found again by what it names, not where it stood: a label added or
    // gone moves the rows.
    const QTreeWidgetItem* current = classTree->currentItem();
    // Tag and label are copied out before clear(), which deletes the item that current points to.
    const int tag = current ? current->data(0, Qt::UserRole).toInt() : -1;
    const std::string label = labelOfTag(tag);
    // Without the blocker, clear() and setCurrentItem() would run classTreeChange() on a tree that
    // is empty or half built, and reset what the grids show.
    const QSignalBlocker blocker(classTree);
    classTree->setUpdatesEnabled(false);
    classTree->clear();
    TBeatClassification* classification = study->getBeatClassification();
    const auto node = [](QTreeWidgetItem* item, const std::string& text, int nodeTag) {
        item->setText(0, QString::fromStdString(text));
        item->setData(0, Qt::UserRole, nodeTag);
        return item;
    };
    // A missing classification or class counts as 0, so the two fixed nodes are still built for a
    // study that has none.
    const auto count = [classification](int code) {
        TBeatClass* beatClass = classOf(classification, code);
        return beatClass ? beatClass->getBeatCount() : 0;
    };
    const int total = classification ? classification->countBeats("") : 0;
    QTreeWidgetItem* all = node(new QTreeWidgetItem(classTree),
                                translated("Latidos clasificados  [") + std::to_string(total) + "]", allClassesTag);
    // The labels end at the first null. Each node's tag carries the label's index, which
    // labelOfTag() needs to find the label again; the indices must stay below unclassifiedTag -
    // labelTag, or a label would be taken for one of the fixed nodes.
    for (int i = 0; classification && classification->getLabel(i); ++i) {
        const char* text = classification->getLabel(i);
        node(new QTreeWidgetItem(all),
             printed("%s   [%i]", shownTypeLabel(text).c_str(), classification->countBeats(text)), labelTag + i);
    }
    node(new QTreeWidgetItem(classTree), translated("Latidos no clasificados   [") + std::to_string(count(0)) + "]",
         unclassifiedTag);
    node(new QTreeWidgetItem(classTree), translated("Falsos latidos   [") + std::to_string(count(-1)) + "]",
         falseBeatsTag);
    all->setExpanded(true);
    classTree->setUpdatesEnabled(true);
    // No node was current, as on the first build: the constructor chooses one itself.
    if (tag < 0) return;
    QTreeWidgetItem* again = findNode(tag, label);
    // The signals are still blocked here. A node found again leaves the grids as they are, while
    // falling back to the first root needs the handler called by hand.
    classTree->setCurrentItem(again ? again : all);
    // Another node than before: the grids follow it.
    if (!again) classTreeChange();
}

void TFrameClassificationView::showClassPanel(bool shown)
{
    panelClass->setVisible(shown);
}

// Carries the tree's choice to both grids, then to the status lines and the commands, which read
// the grids and so come last.
void TFrameClassificationView::classTreeChange()
{
    const QTreeWidgetItem* current = classTree->currentItem();
    if (!current) return;
    const int tag = current->data(0, Qt::UserRole).toInt();
    // The unclassified and false beats tags lie above those of the labels, so one comparison
    // separates the two nodes that have no classes to show. For these the class grid is emptied
    // and hidden, and the beats grid gets code 0 or -1 directly.
    if (tag >= unclassifiedTag) {
        classDisplay->setSelectedTypeLabel(kNoLabel);
        showClassPanel(false);
        beatsDisplay->setSelectedClassId(tag == unclassifiedTag ? 0 : -1);
    } else {
        // The label goes in first because it decides which class the grid has selected, and that
        // class is then handed to the beats grid. The first root has no label, and the empty
        // string stands for all classes.
        classDisplay->setSelectedTypeLabel(tag >= labelTag ? labelOfTag(tag) : std::string());
        beatsDisplay->setSelectedClassId(classDisplay->selectedClassId());
        showClassPanel(true);
    }
    updateClassStatus();
    updateBeatStatus();
    updateActions();
}

void TFrameClassificationView::classDisplaySelectClass()
{
    // The class status line is left alone: it depends on the type label, which picking another
    // class does not change.
    beatsDisplay->setSelectedClassId(classDisplay->selectedClassId());
    updateBeatStatus();
    updateActions();
}

void TFrameClassificationView::beatsDisplaySelectBeat()
{
    // The id is stored before the signal, so that whoever answers the signal already reads the new
    // beat. The signal is named with its base class because this class's own selectBeat(int) hides
    // it.
    selectedBeatId_ = beatsDisplay->selectedBeatId();
    updateActions();
    emit TFrameStudyView::selectBeat();
}

void TFrameClassificationView::cbChannelChange()
{
    const int chosen = cbChannel->currentIndex();
    // Leaves exactly the chosen channel visible in both grids. The grids are updated after the
    // loop, when the whole set of channels is settled.
    for (int channel = 0; channel < cbChannel->count(); ++channel) {
        classDisplay->setVisibleChannel(channel, channel == chosen);
        beatsDisplay->setVisibleChannel(channel, channel == chosen);
    }
    classDisplay->updateGraphic();
    beatsDisplay->updateGraphic();
}

void TFrameClassificationView::updateClassStatus()
{
    TBeatClassification* classification = study->getBeatClassification();
    if (!classification) {
        showStatus(statusClass, "");
        return;
    }
    // An empty label means every type. While the tree stands on unclassified or false beats the
    // label is the one no class has, but this line is then hidden with its panel.
    const std::string& label = classDisplay->selectedTypeLabel();
    const std::string text = label.empty()
                                 ? printed(translated("Todas las morfologías  (%i grupos, %i latidos en total)"),
                                           classification->countClasses(""), classification->countBeats(""))
                                 : printed(translated("Morfologías de tipo: %s  (%i grupos, %i latidos en total)"),
                                           shownTypeLabel(label).c_str(), classification->countClasses(label.c_str()),
                                           classification->countBeats(label.c_str()));
    showStatus(statusClass, text);
}

void TFrameClassificationView::updateBeatStatus()
{
    TBeatClassification* classification = study->getBeatClassification();
    // The code chooses the sentence and classOf() the count, so a missing classification still
    // reads as 0 beats. A positive code that names no class leaves the line empty.
    const int code = beatsDisplay->selectedClassId();
    TBeatClass* beatClass = classOf(classification, code);
    const int count = beatClass ? beatClass->getBeatCount() : 0;
    std::string text;
    if (code < 0)
        text = printed(translated("Falsos latidos  (%i latidos)"), count);
    else if (code == 0)
        text = printed(translated("Latidos no clasificados  (%i latidos)"), count);
    else if (beatClass)
        text = printed(translated("Grupo de latidos de morfología: %s  (%i latidos)"),
                       shownTypeLabel(beatClass->getLabel()).c_str(), count);
    showStatus(statusBeats, text);
}

bool TFrameClassificationView::eventFilter(QObject* watched, QEvent* event)
{
    // Each focus change enables the commands of the grid entered and disables those of the grid
    // left. The event is only watched here and goes on to the base class.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) updateActions();
    return TFrameStudyView::eventFilter(watched, event);
}

void TFrameClassificationView::updateActions()
{
    // Every command of the two menus relabels or discards beats.
    const bool classFocus = classDisplay->hasFocus() && writeCommandsEnabled();
    const bool beatFocus = beatsDisplay->hasFocus() && writeCommandsEnabled();
    // The class code splits the beat commands: from 0 up beats can be relabelled or discarded,
    // below 0 they can only be recovered. With false beats shown the code is -1, so recovering is
    // the one beat command that can be enabled, and it takes one beat at a time, hence the test
    // that nothing is marked.
    const int shownClass = beatsDisplay->selectedClassId();
    const bool beatSelected = beatsDisplay->selectedBeatId() >= 0;
    ActionDeleteGroup->setEnabled(classFocus && classDisplay->selectedClassId() > 0);
    miReclassifyClass->menuAction()->setEnabled(classFocus && shownClass > 0);
    miReclassifyBeat->menuAction()->setEnabled(beatFocus && shownClass >= 0 && beatSelected);
    ActionDeleteBeat->setEnabled(beatFocus && shownClass >= 0 && beatSelected);
    ActionUndeleteBeat->setEnabled(beatFocus && shownClass < 0 && beatSelected &&
                                   beatsDisplay->getMultipleSelectionCount() == 0);
}

void TFrameClassificationView::rebuildLabelMenu(QMenu* menu)
{
    // clear() also deletes the old items, which belong to the menu. Without a classification the
    // menu stays empty.
    menu->clear();
    TBeatClassification* classification = study->getBeatClassification();
    for (int i = 0; classification && classification->getLabel(i); ++i)
        menu->addAction(QString::fromStdString(shownTypeLabel(classification->getLabel(i))))->setData(i);
}

void TFrameClassificationView::edit(const std::function<std::string(StudyEdits&)>& change)
{
    // frameSelections() reads this flag to tell an edit made here from one made elsewhere. It is
    // up while the change runs and its outcome is told, and goes back to its former value on
    // leaving, even by an exception. An updateView() that came after the return would count as an
    // edit from elsewhere.
    const QScopedValueRollback<bool> own(ownEdit_, true);
    BusyCursor busy;
    tellEditOutcome(kUnit, change(edits()));
}

bool TFrameClassificationView::confirm(const std::string& text) const
{
    // Any answer other than Yes, such as closing the box, counts as a refusal.
    return notifier().showMessage(text, MessageType::Confirmation, MessageButtons::YesNo, translated("Atención")) ==
           MessageAnswer::Yes;
}

void TFrameClassificationView::miReclassifyClassClick(const QString& label)
{
    const std::string text = label.toStdString();
    // Marked classes take precedence over the framed one. They are held in a copy because
    // updateView() clears the grid's marks, and it may run while the edit is under way.
    const std::vector<int> marked = classDisplay->getMultipleSelectionClasses();
    if (!marked.empty()) {
        edit([&](StudyEdits& edits) { return edits.reclassifyClasses(marked, text.c_str()); });
        classDisplay->clearMultipleSelection();
        return;
    }
    const int code = classDisplay->selectedClassId();
    if (code <= 0) return;
    // The span looks at a local variable, which lives until edit() returns, so the id must be used
    // within the call.
    edit([&](StudyEdits& edits) { return edits.reclassifyClasses(std::span(&code, 1), text.c_str()); });
}

void TFrameClassificationView::miReclassifyBeatClick(const QString& label)
{
    // False beats are not relabelled directly; they have to be recovered first.
    if (beatsDisplay->selectedClassId() < 0) return;
    const std::string text = label.toStdString();
    const std::vector<int> marked = beatsDisplay->getMultipleSelectionBeats();
    if (!marked.empty()) {
        edit([&](StudyEdits& edits) { return edits.reclassifyBeats(marked, text.c_str()); });
        beatsDisplay->clearMultipleSelection();
        return;
    }
    const int id = beatsDisplay->selectedBeatId();
    if (id < 0) return;
    edit([&](StudyEdits& edits) { return edits.reclassifyBeats(std::span(&id, 1), text.c_str()); });
}

void TFrameClassificationView::ActionDeleteBeatExecute()
{
    if (beatsDisplay->selectedClassId() < 0) return;
    const std::vector<int> marked = beatsDisplay->getMultipleSelectionBeats();
    if (!marked.empty()) {
        // Marks can lie outside the part of the grid in view, so their number is asked about
        // first: with 3 marked the text says 3. A refusal leaves the marks in place. A single
        // framed beat is discarded without a question.
        if (!confirm(printed(translated("Se eliminarán %i latido(s) seleccionado(s). ¿Continuar?"),
                             static_cast<int>(marked.size()))))
            return;
        edit([&](StudyEdits& edits) { return edits.deleteBeats(marked); });
        beatsDisplay->clearMultipleSelection();
        return;
    }
    const int id = beatsDisplay->selectedBeatId();
    if (id < 0) return;
    edit([&](StudyEdits& edits) { return edits.deleteBeats(std::span(&id, 1)); });
}

void TFrameClassificationView::ActionDeleteGroupExecute()
{
    const std::vector<int> marked = classDisplay->getMultipleSelectionClasses();
    const bool many = !marked.empty();
    // The question comes before anything is gathered, and a refusal leaves the marks as they were.
    if (!confirm(translated(many ? "Se eliminarán todos los latidos de los grupos seleccionados. ¿Continuar?"
                                 : "Se eliminarán todos los latidos del grupo seleccionado. ¿Continuar?")))
        return;
    TBeatClassification* classification = study->getBeatClassification();
    // A group is discarded through its beats: the ids of all the chosen classes go into one list
    // and one edit, so classes of 40 and 10 beats make a single call with 50 ids. The list is a
    // copy, since the edit changes the classes the ids come from. Codes that name no class are
    // passed over, and an empty list makes no edit.
    std::vector<int> ids;
    for (int code : many ? marked : std::vector<int>{classDisplay->selectedClassId()}) {
        const TBeatClass* beatClass = classification && code > 0 ? classification->getClass(code) : nullptr;
        if (beatClass) ids.insert(ids.end(), beatClass->getBeatIds().begin(), beatClass->getBeatIds().end());
    }
    if (!ids.empty()) edit([&](StudyEdits& edits) { return edits.deleteBeats(ids); });
    if (many) classDisplay->clearMultipleSelection();
}

void TFrameClassificationView::ActionUndeleteBeatExecute()
{
    // The class of the beat is not tested here; updateActions() enables the command only while the
    // false beats are shown.
    const int id = beatsDisplay->selectedBeatId();
    if (id < 0) return;
    edit([&](StudyEdits& edits) { return edits.undeleteBeat(id); });
}

void TFrameClassificationView::updateView()
{
    // Marks made before an edit name what the edit may have moved: they go.
    classDisplay->clearMultipleSelection();
    beatsDisplay->clearMultipleSelection();
    // The order matters: the grids take in the changed classification first, then the tree settles
    // which node is current, then frameSelections() repairs the selections. The status lines and
    // commands read the result, so they come last.
    classDisplay->updateGraphic();
    beatsDisplay->updateGraphic();
    rebuildClassTree();
    frameSelections();
    updateClassStatus();
    updateBeatStatus();
    updateActions();
}

// After an edit each grid frames what it would act on; a class or beat that is
// gone gives way to the first cell. Only this pane's own edit announces that
// cell as a new selection: after an edit made elsewhere (on the strip) the
// window's selection stays with the beat the physician corrected there.
void TFrameClassificationView::frameSelections()
{
    // Both grids start silent, so after an edit made elsewhere the repairs below do not reach
    // beatsDisplaySelectBeat() and the window's selection is kept. For this pane's own edit the
    // blocks are lifted at once.
    QSignalBlocker quietClasses(classDisplay);
    QSignalBlocker quietBeats(beatsDisplay);
    if (ownEdit_) {
        quietClasses.unblock();
        quietBeats.unblock();
    }
    // isHidden() tells whether the panel itself was hidden by showClassPanel(), even while the
    // whole pane is not on screen; isVisible() would be false in both cases.
    if (!panelClass->isHidden()) {
        if (classDisplay->selectedIndex() < 0) {
            // The label is copied because the grid's own is replaced two steps later. Going
            // through the label no class has makes setting the old one a real change, which
            // selects anew. The inner blocker keeps that passing empty state from being announced
            // and, on leaving its block, restores the state from before.
            const std::string label = classDisplay->selectedTypeLabel();
            {
                const QSignalBlocker quiet(classDisplay);
                classDisplay->setSelectedTypeLabel(kNoLabel);
            }
            classDisplay->setSelectedTypeLabel(label);
        }
        beatsDisplay->setSelectedClassId(classDisplay->selectedClassId());
    }
    // Runs after the class is settled, because the first beat is taken from the class now shown. A
    // class with no beats, or none at all, leaves the grid without a selection.
    if (beatsDisplay->selectedIndex() < 0) {
        TBeat first;
        if (TBeatClass* shown = beatsDisplay->getSelectedClass(); shown && shown->getBeat(0, first))
            beatsDisplay->setSelectedBeatId(first.getId());
    }
}

void TFrameClassificationView::selectBeat(int beatId)
{
    TBeat beat;
    // An id the beat list does not hold, or a study without beat list, leaves the view as it is.
    if (!study->getBeatList() || !study->getBeatList()->getBeat(beatId, beat)) return;
    BusyCursor busy;
    // With the three widgets silent the tree's handler does not run, so this method sets panel,
    // label, class and beat itself, and the selection is not sent back to where it came from.
    const QSignalBlocker quietTree(classTree);
    const QSignalBlocker quietClasses(classDisplay);
    const QSignalBlocker quietBeats(beatsDisplay);
    const int code = beat.getClassId();
    TBeatClassification* classification = study->getBeatClassification();
    const TBeatClass* beatClass = code > 0 && classification ? classification->getClass(code) : nullptr;
    // For a positive code this is provisional: the first root stands until the search below finds
    // the label's own node.
    int tag = code < 0 ? falseBeatsTag : code == 0 ? unclassifiedTag : allClassesTag;
    if (code <= 0) {
        classDisplay->setSelectedTypeLabel(kNoLabel);
        showClassPanel(false);
    } else {
        showClassPanel(true);
        // A code that names no class (a class file cut short): every class, as the first root shows them.
        classDisplay->setSelectedTypeLabel(beatClass ? beatClass->getLabel() : std::string());
        // Letter case is ignored in the comparison, so a class labelled "v" finds the node of a
        // label "V". Without a match the first root stays chosen.
        for (int i = 0; beatClass && classification->getLabel(i); ++i)
            if (strcasecmp(classification->getLabel(i), beatClass->getLabel().c_str()) == 0) {
                tag = labelTag + i;
                break;
            }
    }
    for (QTreeWidgetItemIterator it(classTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == tag) {
            classTree->setCurrentItem(*it);
            break;
        }
    // A positive code that names no class is replaced by the class the grid has selected, so both
    // grids agree on one that exists. Codes 0 and -1 pass through unchanged.
    const int shown = code > 0 && !beatClass ? classDisplay->selectedClassId() : code;
    classDisplay->setSelectedClassId(shown);
    classDisplay->showSelection();
    // The class goes in before the beat, so that the beat is framed among the beats of its own
    // class and then brought into view.
    beatsDisplay->setSelectedClassId(shown);
    beatsDisplay->setSelectedBeatId(beatId);
    beatsDisplay->showSelection();
    updateClassStatus();
    updateBeatStatus();
    updateActions();
}
