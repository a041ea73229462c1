#include "ui/review/FrameTableView.h"

#include <QVBoxLayout>

TFrameTableView::TFrameTableView(QWidget* owner, const TErgoProtocol& protocol, TErgoStudy* study)
    : TFrameStudyView(owner, study), protocol_(protocol), pnEdit(new QFrame(this))
{
    setObjectName("TFrameTableView");
    pnEdit->setObjectName("pnEdit");
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(pnEdit);
}
