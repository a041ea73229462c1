#pragma once
// The per-stage tables pane of a study. Built so far: the edit panel its
// hosts hide and the comments of the readings, kept in order; the tables
// themselves and the way the comments reach the stages are still to come.

#include <QStringList>

#include "study/ErgoProtocol.h"
#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class TFrameTableView : public TFrameStudyView, public ITablePane {
    Q_OBJECT

public:
    // The protocol is copied.
    TFrameTableView(QWidget* owner, const TErgoProtocol& protocol, TErgoStudy* study);

    void setLiveSession(bool live) override { liveSession_ = live; }
    bool isLiveSession() const { return liveSession_; }
    void refresh() override { updateView(); }
    void updateView() override {}

    void addComment(const QString& text) { comments_.append(text); }
    const QStringList& comments() const { return comments_; }

private:
    TErgoProtocol protocol_;
    QFrame* pnEdit;
    QStringList comments_;
    bool liveSession_ = false;
};
