/*
 * Asks the operator for a systolic and a diastolic pressure with an optional comment, in a pane
 * laid over its parent that stays hidden until a stage needs a reading. Showing it for a stage
 * empties the entries; accepting or cancelling then leaves the result in the pressure fields and
 * the comment, and emits one signal for both outcomes. The receiver tells them apart by the
 * values: a cancel leaves both pressures at zero, which an accepted reading cannot have. Keys,
 * buttons and the cancel call all end in the same two click handlers.
 */
#include "ui/session/FrameSetBloodPressure.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"

namespace {

QFont boldTitleFont()
{
    QFont font("Tahoma");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(20);
    font.setBold(true);
    return font;
}

// A positive maxLength makes a digits-only entry of fixed width; 0 makes a free-text one with no
// limit set here. The validator also admits an empty text, so a missing number is caught on
// accepting, not while typing.
QLineEdit* entryEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    QFont font = edit->font();
    font.setPixelSize(21);
    edit->setFont(font);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance("0000") + 12);
    }
    return edit;
}

// The edit's number; 0 when it is not one.
int pressureOf(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

TFrameSetBloodPressure::TFrameSetBloodPressure(QWidget* parent) : QFrame(parent)
{
    setObjectName("FrameSetBloodPressure1");
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    lblTempStage = new QLabel("Etapa: ", this);
    lblTempStage->setObjectName("lblTempStage");
    lblStage = new QLabel(this);
    lblStage->setObjectName("lblStage");
    for (QLabel* label : {lblTempStage, lblStage})
        label->setFont(boldTitleFont());

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    auto* grid = new QGridLayout(panel);
    const char* const captions[][2] = {{"Label2", "PAS"}, {"Label3", "PAD"}, {"Label4", "Comentario"}};
    for (int column = 0; column < 3; ++column) {
        auto* label = new QLabel(captions[column][1], panel);
        label->setObjectName(captions[column][0]);
        grid->addWidget(label, 0, column);
    }
    edPAS = entryEdit(panel, "edPAS", 3);
    edPAD = entryEdit(panel, "edPAD", 3);
    edComment = entryEdit(panel, "edComment", 0);
    edComment->setMinimumWidth(edComment->fontMetrics().horizontalAdvance("0") * 24);
    grid->addWidget(edPAS, 1, 0);
    grid->addWidget(edPAD, 1, 1);
    grid->addWidget(edComment, 1, 2);

    btAceptar = new QPushButton("Aceptar", this);
    btAceptar->setObjectName("btAceptar");
    btCancelar = new QPushButton("Cancelar", this);
    btCancelar->setObjectName("btCancelar");
    // The pane handles Enter and Esc itself: its buttons never do it as a dialog's would.
    for (QPushButton* button : {btAceptar, btCancelar})
        button->setAutoDefault(false);

    lbEndWaiting = new QLabel("La prueba terminará después de esta presión: acéptela o cancélela.", this);
    lbEndWaiting->setObjectName("lbEndWaiting");
    QFont notice = lbEndWaiting->font();
    notice.setBold(true);
    lbEndWaiting->setFont(notice);
    lbEndWaiting->hide();

    auto* title = new QHBoxLayout;
    title->addWidget(lblTempStage);
    title->addWidget(lblStage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btAceptar);
    buttons->addWidget(btCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addWidget(panel);
    layout->addWidget(lbEndWaiting);
    layout->addLayout(buttons);

    // The third digit moves the focus on: 120 jumps to the diastolic entry, while 95 stays until
    // the operator moves. Clearing the entry also fires this, but an empty text moves nothing.
    connect(edPAS, &QLineEdit::textChanged, this, [this](const QString& text) {
        runCommand("TFrameSetBloodPressure", "edPASChange", [&] {
            if (text.size() >= 3) edPAD->setFocus();
        });
    });
    connect(edPAD, &QLineEdit::textChanged, this, [this](const QString& text) {
        runCommand("TFrameSetBloodPressure", "edPADChange", [&] {
            if (text.size() >= 3) edComment->setFocus();
        });
    });
    connect(btAceptar, &QPushButton::clicked, this,
            [this] { runCommand("TFrameSetBloodPressure", "btAceptarClick", [this] { btAceptarClick(); }); });
    connect(btCancelar, &QPushButton::clicked, this,
            [this] { runCommand("TFrameSetBloodPressure", "btCancelarClick", [this] { btCancelarClick(); }); });
    adjustSize();
    // An explicit hide keeps the pane from appearing together with its parent.
    hide();
}

void TFrameSetBloodPressure::showForStage(const QString& stageLabel)
{
    // A reading still open is cancelled first, so its receiver gets an answer before the entries
    // are emptied for the new stage.
    if (isVisible()) btCancelarClick();
    edPAS->clear();
    edPAD->clear();
    edComment->clear();
    lblStage->setText(stageLabel);
    lbEndWaiting->hide();
    adjustSize();
    Traza::instancia()->imprimir(0, "Muestra frSetBloodPressure");
    show();
    raise();
    edPAS->setFocus();
}

void TFrameSetBloodPressure::showEndWaiting()
{
    lbEndWaiting->show();
    // The hidden notice took no room in the layout, so the pane has to grow to fit it.
    adjustSize();
}

void TFrameSetBloodPressure::keyPressEvent(QKeyEvent* event)
{
    if (isVisible() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Clicking the button, rather than calling the handler, keeps the key inside
            // runCommand like a mouse click. Returning without the base call leaves the event
            // accepted, so Enter or Esc does not go on to the parent window.
            btAceptar->click();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            btCancelar->click();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

void TFrameSetBloodPressure::btAceptarClick()
{
    Traza::instancia()->imprimir(0, "Click frSetBloodPressure.btAceptar");
    // The fields are set before the checks, so they count as a reading only once the signal is
    // emitted. 120/80 passes; an empty entry reads as 0 and is refused, as is 80/80. A refusal
    // keeps the pane open with the typed text.
    systolic = pressureOf(edPAS);
    diastolic = pressureOf(edPAD);
    if (systolic == 0 || diastolic == 0) {
        notifier().showMessage(translated("Las presiones ingresadas deben ser mayores a cero"),
                               MessageType::Information, MessageButtons::Ok);
        return;
    }
    if (diastolic >= systolic) {
        notifier().showMessage(translated("La presión sistólica debe ser mayor a la diastólica."),
                               MessageType::Information, MessageButtons::Ok);
        return;
    }
    // A directly connected receiver runs before the pane hides, and can still read the pressures
    // and the comment.
    emit bbPressureClick(this);
    hide();
}

void TFrameSetBloodPressure::btCancelarClick()
{
    Traza::instancia()->imprimir(0, "Click frSetBloodPressure.btCancelar");
    // The zeros and the empty comment must be in place before the signal, since they are what
    // marks the cancel.
    systolic = 0;
    diastolic = 0;
    edComment->clear();
    emit bbPressureClick(this);
    hide();
}

void TFrameSetBloodPressure::cancel()
{
    btCancelar->click();
}

QString TFrameSetBloodPressure::comment() const
{
    return edComment->text();
}

void TFrameSetBloodPressure::focusEntry()
{
    edPAS->setFocus();
}
