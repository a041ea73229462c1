#pragma once
// The pane in which the physician writes a study's conclusion: a rich-text
// editor over the study's "conclusion", beside the phrase library's tree from
// which predefined phrases are inserted. The conclusion is reloaded whenever
// the pane is entered; leaving it (the focus going elsewhere in its window,
// the pane hidden, or the host's leave() before closing) offers unsaved edits
// for saving and stores the editor's preferences.

#include <QPointer>
#include <string>

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QAction;
class QMenu;
class QModelIndex;
class QStandardItem;
class QToolButton;
class QTreeView;
class TFormPhraseEdit;
class TFrameRichEdit;

class TFrameConclusionView : public TFrameStudyView, public IConclusionPane {
    Q_OBJECT

public:
    TFrameConclusionView(QWidget* owner, TErgoStudy* study);
    ~TFrameConclusionView() override;

    void leave() override;
    // Leaves as leave() does, saving a changed conclusion without asking: the test is being ended for a
    // termination request, with no one to answer.
    void leaveSaving();
    void savePhrases() override;
    // The phrase preview and the phrase list's tools; a live test offers the conclusion's text alone.
    void setPhraseToolsVisible(bool visible);

    void loadConclusion();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void writeCommandsChanged() override;

private:
    QAction* addAction(const char* name, const QString& text, void (TFrameConclusionView::*handler)());
    QWidget* buildPhraseList();
    void focusChanged(QWidget* old, QWidget* now);
    void FrameEnter();
    // askFirst: whether a changed conclusion is offered for saving or saved at once.
    void FrameExit(bool askFirst = true);
    void restorePreferences();
    void storePreferences();
    void frmConclusionEditActionSaveExecute();
    void insertSelectedPhrase();
    void tvPhrasesChange();
    void tvPhrasesContextPopup(const QPoint& at);
    void updateActions();
    QStandardItem* selectedNode() const;
    void select(QStandardItem* node);
    TFormPhraseEdit& phraseDialog();
    bool runPhraseDialog(QStandardItem* node);
    void storeEditedPhrase();
    void showSelectedPhrase();
    void acAddNodeExecute();
    void acEditNodeExecute();
    void acDelNodeExecute();
    void acAddItemExecute();
    void acEditItemExecute();
    void acDelItemExecute();
    void acNodeMoveDownExecute();
    void acNodeMoveUpExecute();

    TFrameRichEdit* frmConclusionEdit;
    TFrameRichEdit* frmPhraseEdit;
    QTreeView* tvPhrases;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
    QMenu* pmPhrases;
    QAction* acAddNode = nullptr;
    QAction* acEditNode = nullptr;
    QAction* acDelNode = nullptr;
    QAction* acAddItem = nullptr;
    QAction* acEditItem = nullptr;
    QAction* acDelItem = nullptr;
    QAction* acNodeMoveDown = nullptr;
    QAction* acNodeMoveUp = nullptr;
    TFormPhraseEdit* formPhraseEdit = nullptr;
    bool entered = false;
    QPoint dragStart;
};
