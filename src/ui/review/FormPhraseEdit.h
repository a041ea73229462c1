#pragma once
// The dialog in which a phrase of the library is written: its title and its
// formatted text. It accepts only a phrase with both, whichever way it is
// accepted (the button, the Enter key).

#include <QDialog>

class QLineEdit;
class QPushButton;
class TFrameRichEdit;

class TFormPhraseEdit : public QDialog {
    Q_OBJECT

public:
    explicit TFormPhraseEdit(QWidget* owner);

    // The phrase the editor shows when the dialog opens (the node's own, not owned); none: an empty editor.
    void setPhraseStream(const QByteArray* phrase) { phraseStream = phrase; }

    QLineEdit* titleEdit() const { return edPhraseTitle; }
    TFrameRichEdit* editor() const { return frmEdit; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edPhraseTitle;
    TFrameRichEdit* frmEdit;
    QPushButton* btAccept;
    QPushButton* btCancel;
    const QByteArray* phraseStream = nullptr;
};
