/*
 * Builds the conclusion pane: a row of three tool buttons at the top and the phrase editor at the
 * bottom. The widgets are children of the view, which deletes them with itself.
 */
#include "reports/conclusion/FrameConclusionView.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

TFrameConclusionView::TFrameConclusionView(QWidget* owner, TErgoStudy* study)
    : TFrameStudyView(owner, study),
      frmPhraseEdit(new QPlainTextEdit(this)),
      ToolButton1(new QToolButton(this)),
      ToolButton2(new QToolButton(this)),
      ToolButton3(new QToolButton(this))
{
    setObjectName("TFrameConclusionView");
    frmPhraseEdit->setObjectName("frmPhraseEdit");
    auto* tools = new QHBoxLayout;
    int number = 0;
    for (QToolButton* button : {ToolButton1, ToolButton2, ToolButton3}) {
        // Counting starts at 1, so each object name matches its member's name.
        button->setObjectName(QString("ToolButton%1").arg(++number));
        tools->addWidget(button);
    }
    tools->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addStretch();
    layout->addWidget(frmPhraseEdit);
}
