/*
 * Lays out a caption and a page number in one row and replaces the number as pages go by. start
 * sets the number before it sizes, centres and shows the window; setPage then changes the text
 * alone.
 */
#include "ui/review/FormReportProgress.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

#include "ui/common/WidgetTranslation.h"

TFormReportProgress::TFormReportProgress(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName("FormReportProgress");
    setWindowTitle(" Preparando Informe");
    auto* caption = new QLabel("Procesando página:", this);
    caption->setObjectName("Label1");
    lbPage = new QLabel("0", this);
    lbPage->setObjectName("lbPage");
    lbPage->setMinimumWidth(40);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(caption);
    layout->addWidget(lbPage);
    translateWidgets(this);
}

void TFormReportProgress::start(int page)
{
    setPage(page);
    adjustSize();
    // Centred on the main window, the review window's top-level.
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect over = main ? main->frameGeometry() : QApplication::primaryScreen()->availableGeometry();
    // move takes the top-left corner, so the dialog's own centre is subtracted: a target centre at
    // x 500 and a dialog 200 wide give x 401.
    move(over.center() - rect().center());
    show();
}

void TFormReportProgress::setPage(int page)
{
    lbPage->setText(QString::number(page));
}
