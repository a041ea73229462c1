#pragma once
// The beat data pane: the measurements of one beat of the study as a
// read-only tree (its class, time, RR intervals and heart rate, and per lead
// the waves found, the ST level and slope, the QRS and the intervals). The
// review window picks the beat; edits only redraw it. The tree is built when
// the event loop next runs, once however many picks and edits came first: an
// edit that also moves the selection refreshes it once.

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TBeat;

class TFrameDataView : public TFrameStudyView, public IDataPane {
    Q_OBJECT

public:
    TFrameDataView(QWidget* owner, TErgoStudy* study);

    // A different beat is shown; the shown one again changes nothing.
    void setBeat(int beatId) override;
    // The tree of the shown beat is built again; empty when the list does not hold it.
    void updateView() override;

    int beatId() const { return beatId_; }
    // Wide enough for every line whole, whatever label the beat's class has.
    QSize sizeHint() const override;

    const bool showCM5;
    QToolBar* ToolBar1;
    QTreeWidget* treeData;

private:
    void rebuild();
    void addLead(QTreeWidgetItem* root, const TBeat& beat, int lead, double gain) const;

    int beatId_ = 0;
    bool rebuildQueued_ = false;
};
