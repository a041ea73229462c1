/*
 * Builds a modal dialog around a title line and a rich text editor. The phrase pointer must be set
 * before the dialog is shown, since showEvent loads the text from it. Both buttons and the Enter
 * key end in the usual dialog slots, and accept refuses to close while the title or the text is
 * missing. The phrase is not written back here; titleEdit and editor give access to what was
 * typed.
 */
#include "ui/review/FormPhraseEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/review/FrameRichEdit.h"

TFormPhraseEdit::TFormPhraseEdit(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      edPhraseTitle(new QLineEdit(this)),
      frmEdit(new TFrameRichEdit(this)),
      btAccept(new QPushButton("Aceptar", this)),
      btCancel(new QPushButton("Cancelar", this))
{
    setObjectName("TFormPhraseEdit");
    setWindowTitle("Frase predefinida");
    setModal(true);
    edPhraseTitle->setObjectName("edPhraseTitle");
    frmEdit->setObjectName("frmEdit");
    btAccept->setObjectName("btAccept");
    btCancel->setObjectName("btCancel");
    frmEdit->titlePanel()->setText("Frase");
    frmEdit->saveAction()->setVisible(false);
    btAccept->setDefault(true);

    auto* title = new QLabel("Título", this);
    title->setBuddy(edPhraseTitle);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btAccept);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(edPhraseTitle);
    layout->addWidget(frmEdit, 1);
    layout->addLayout(buttons);
    resize(840, 380);  // the editor's whole toolbar in view

    connect(btAccept, &QPushButton::clicked, this, &TFormPhraseEdit::accept);
    connect(btCancel, &QPushButton::clicked, this, &TFormPhraseEdit::reject);
    // Once every text is in place: the dialog, its editor's title and toolbar hints alike.
    translateWidgets(this);
}

void TFormPhraseEdit::showEvent(QShowEvent* event)
{
    // Runs at each showing and replaces whatever the editor held. The bytes pointed to must still
    // exist at this moment; a null pointer loads an empty text.
    frmEdit->loadText(phraseStream ? phraseStream->toStdString() : std::string());
    // Typing then continues after the existing phrase.
    frmEdit->textControl()->moveCursor(QTextCursor::End);
    QDialog::showEvent(event);
}

void TFormPhraseEdit::accept()
{
    // The title is tested first, so when both are missing only its message appears. Returning
    // without QDialog::accept keeps the dialog open with its contents.
    const char* missing = nullptr;
    if (edPhraseTitle->text().isEmpty())
        missing = "Debe ingresar un título a la frase.";
    else if (frmEdit->textControl()->document()->isEmpty())
        missing = "Debe ingresar un texto a la frase.";
    if (missing) {
        notifier().showMessage(translated(missing), MessageType::Warning, MessageButtons::Ok, translated("Atención"));
        return;
    }
    QDialog::accept();
}
