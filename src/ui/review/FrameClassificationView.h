#pragma once
// The classification pane: a tree of the class labels with their beat
// counts, the classes of the chosen label drawn as a grid of their average
// beats, and the beats of the chosen class as a second grid. From its popups
// the physician relabels beats or classes, marks them false and recovers
// false beats, each correction saved at once.

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

#include <functional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TBeatClassDisplay;
class StudyEdits;
class TBeatSelectionDisplay;

class TFrameClassificationView : public TFrameStudyView, public IBeatPickPane, public IClassificationPane {
    Q_OBJECT

public:
    // The tree's node tags.
    static constexpr int allClassesTag = 100;
    static constexpr int labelTag = 200;
    static constexpr int unclassifiedTag = 300;
    static constexpr int falseBeatsTag = 400;

    TFrameClassificationView(QWidget* owner, TErgoStudy* study);

    int selectedBeatId() const override { return selectedBeatId_; }
    // Shows the beat in its class without announcing it.
    void selectBeat(int beatId) override;
    // Both grids redrawn with their marks cleared, the tree rebuilt on the same node, both status bars.
    void updateView() override;

    QComboBox* cbChannel;
    QTreeWidget* classTree;
    QSplitter* splitter;
    QWidget* panelClass;
    TBeatClassDisplay* classDisplay;
    QLabel* statusClass;
    QWidget* panelBeats;
    TBeatSelectionDisplay* beatsDisplay;
    QLabel* statusBeats;
    QMenu* popupClass;
    QMenu* miReclassifyClass;
    QAction* ActionDeleteGroup;
    QMenu* popupBeat;
    QMenu* miReclassifyBeat;
    QAction* ActionDeleteBeat;
    QAction* ActionUndeleteBeat;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void writeCommandsChanged() override { updateActions(); }

private:
    void buildMenus();
    void applyColours();
    void rebuildClassTree();
    void classTreeChange();
    void classDisplaySelectClass();
    void beatsDisplaySelectBeat();
    void cbChannelChange();
    void updateClassStatus();
    void updateBeatStatus();
    void updateActions();
    void rebuildLabelMenu(QMenu* menu);
    void miReclassifyClassClick(const QString& label);
    void miReclassifyBeatClick(const QString& label);
    void ActionDeleteBeatExecute();
    void ActionDeleteGroupExecute();
    void ActionUndeleteBeatExecute();
    void frameSelections();
    void showClassPanel(bool shown);
    void edit(const std::function<std::string(StudyEdits&)>& change);
    QTreeWidgetItem* findNode(int tag, const std::string& label) const;
    // The node the pane opens on.
    QTreeWidgetItem* firstShownNode() const;
    std::string labelOfTag(int tag) const;
    bool confirm(const std::string& text) const;

    int selectedBeatId_ = -1;
    // True while this pane's own edit runs, and with it the refresh its notification brings.
    bool ownEdit_ = false;
};
