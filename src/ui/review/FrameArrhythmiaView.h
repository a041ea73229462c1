#pragma once
// The arrhythmia pane: the episodes the analyses found, by kind in a tree
// with their counts, and the chosen kind's episodes in a list by start time.
// Choosing an episode announces its span for the ECG.

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QListWidget;
class QSplitter;
class QTreeWidget;
class TEventList;

class TFrameArrhythmiaView : public TFrameStudyView, public IArrhythmiaPane {
    Q_OBJECT

public:
    TFrameArrhythmiaView(QWidget* owner, TErgoStudy* study);

    double episodeStart() const override { return episodeStart_; }
    double episodeEnd() const override { return episodeEnd_; }
    // The tree from the study's results; no kind chosen and the list empty.
    void updateView() override;

    QTreeWidget* treeArrhythmia;
    QListWidget* listArrhythmia;
    QSplitter* splitter;

private:
    void treeArrhythmiaChange();
    void updateEventList();
    void listArrhythmiaSelectItem();
    // The chosen node's kind; -1 for a group root or none.
    int chosenKind() const;
    // The kind's episodes; none when its analysis or result is missing.
    const TEventList* episodes(int kind) const;
    QString kindText(int kind) const;

    double episodeStart_ = 0;
    double episodeEnd_ = 0;
};
