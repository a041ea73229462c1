/*
 * Builds the screen resolution warning in code and keeps it over its owner's window. The
 * constructor makes and translates the widgets, then installs the dialog as an event filter on
 * that window. Showing the dialog and each move or resize seen by the filter both lead to
 * centreOnOwner. The button stores the tick through the global ergoDatabase before it accepts.
 */
#include "ui/main/FormScreenRes.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "study/ErgoDatabase.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"

TFormScreenRes::TFormScreenRes(QWidget* owner, QSize screen) : QDialog(owner)
{
    setObjectName("FormScreenRes");
    setWindowTitle("Resolución de pantalla");
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    auto* heading = new QLabel("Advertencia de resolución de pantalla", this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* resolution = new QLabel("La resolución de pantalla de su sistema es: ", this);
    lbRes = new QLabel(QString::asprintf("%i x %i", screen.width(), screen.height()), this);
    lbRes->setObjectName("lbRes");
    auto* note = new QLabel(
        "Para una correcta visualización de pantalla, la resolución mínima recomendadada es de "
        "1024x600 para Netbook y 1024x768 para PC de escritorio y Notebook",
        this);
    note->setWordWrap(true);
    cbDisable = new QCheckBox("No volver a mostrar", this);
    cbDisable->setObjectName("cbDisable");
    auto* btOk = new QPushButton("Aceptar", this);
    btOk->setObjectName("btOk");
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this,
            [this] { runCommand("TFormScreenRes", "btOkClick", [this] { btOkClick(); }); });

    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(resolution);
    resolutionRow->addWidget(lbRes);
    resolutionRow->addStretch();
    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addLayout(resolutionRow);
    text->addWidget(note);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbDisable);
    bottom->addStretch();
    bottom->addWidget(btOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(bottom);
    setFixedWidth(460);
    translateWidgets(this);
    // The filter goes on the top-level window, since the owner may be a child that does not move
    // when the window does.
    if (owner) owner->window()->installEventFilter(this);
}

void TFormScreenRes::btOkClick()
{
    // Stored through this button alone: closing the dialog in another way leaves the setting as it
    // was, even with the box ticked. If the write throws, accept is not reached.
    if (cbDisable->isChecked()) ergoDatabase->writeConfig("show/resWarning", "1");
    accept();
}

void TFormScreenRes::showEvent(QShowEvent* event)
{
    // Centred on its owner, wherever the window manager would put a new window.
    centreOnOwner();
    QDialog::showEvent(event);
}

bool TFormScreenRes::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched here and goes on to the base class. While the dialog is hidden
    // there is nothing to follow, as showEvent centres it again.
    if (isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) centreOnOwner();
    return QDialog::eventFilter(watched, event);
}

void TFormScreenRes::centreOnOwner()
{
    if (const QWidget* owner = parentWidget()) {
        // The frame includes the title bar and borders, and move places that frame too, so the
        // dialog is centred as the user sees it.
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
}
