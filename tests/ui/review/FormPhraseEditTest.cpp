// The phrase dialog: it opens on the phrase it is given and accepts only a
// phrase with a title and a text, however it is accepted.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "support/ScriptedNotifier.h"
#include "support/TraceInTempFolder.h"
#include "ui/review/FormPhraseEdit.h"
#include "ui/review/FrameRichEdit.h"

namespace form_phrase_edit_test {

namespace {

// Fills the phrase dialog through its widgets, presses the button or Enter, and then reads its
// visibility, its result and the state of its rich text editor. A phrase to open on goes in
// through setPhraseStream before show, as RTF bytes, and comes back as plain text from the editor.
// Each test builds its own dialog, so no result or text passes from one to another.
TEST(FormPhraseEditTest, AcceptsOnlyAPhraseWithTitleAndTextHoweverAccepted)
{
    enum class How { Button, EnterInTitle };
    struct Case {
        const char* what;
        QString title, text;
        How how;
        const char* box;  // none: the dialog closes accepted
    };
    const Case cases[] = {
        {"no title, by the button", "", "texto", How::Button, "Debe ingresar un título a la frase."},
        {"no title, by Enter in the title", "", "texto", How::EnterInTitle, "Debe ingresar un título a la frase."},
        {"no text, by the button", "Título", "", How::Button, "Debe ingresar un texto a la frase."},
        {"no text, by Enter in the title", "Título", "", How::EnterInTitle, "Debe ingresar un texto a la frase."},
        {"both, by Enter in the title", "Título", "texto", How::EnterInTitle, nullptr},
        {"both, by the button", "Título", "texto", How::Button, nullptr},
    };
    for (const Case& c : cases) {
        TFormPhraseEdit dialog(nullptr);
        dialog.show();
        dialog.titleEdit()->setText(c.title);
        dialog.editor()->textControl()->setPlainText(c.text);
        // The box comes up while the click or key is being handled, so its answer has to be
        // scripted before the dialog is accepted.
        ScriptedNotifier boxes;
        if (c.box) boxes.expect({c.box, MessageButtons::Ok, MessageAnswer::Ok, "Atención"});
        if (c.how == How::Button) {
            QTest::mouseClick(dialog.findChild<QPushButton*>("btAccept"), Qt::LeftButton);
        } else {
            dialog.titleEdit()->setFocus();
            QTest::keyClick(dialog.titleEdit(), Qt::Key_Return);
        }
        EXPECT_EQ(dialog.isVisible(), c.box != nullptr) << c.what;
        // Rejected is 0, which a QDialog also holds before it is finished, so the result alone
        // cannot tell a refused dialog from a closed one; the visibility check above does.
        EXPECT_EQ(dialog.result(), c.box ? QDialog::Rejected : QDialog::Accepted) << c.what;
    }
}

TEST(FormPhraseEditTest, OpensOnThePhraseGivenAsDesigned)
{
    TFormPhraseEdit dialog(nullptr);
    const QByteArray phrase("{\\rtf1 Prueba \\b positiva\\b0\\par}");
    dialog.setPhraseStream(&phrase);
    dialog.show();
    const TFrameRichEdit* editor = dialog.editor();
    EXPECT_EQ(editor->textControl()->toPlainText(), "Prueba positiva");
    EXPECT_FALSE(editor->isModified());
    // "Prueba", a space and "positiva" make 6 + 1 + 8 = 15 characters; the closing \par adds none.
    EXPECT_EQ(editor->textControl()->textCursor().position(), 15);  // the caret at the end
    EXPECT_EQ(dialog.windowTitle(), "Frase predefinida");
    EXPECT_EQ(editor->titlePanel()->text(), "Frase");
    EXPECT_FALSE(editor->saveAction()->isVisible());
    // The mask joins both hints, so one of them being set is enough to fail.
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    // Hides the dialog, because show() on a visible one would not show it anew.
    dialog.reject();
    // Shown again without a phrase: an empty editor.
    dialog.setPhraseStream(nullptr);
    dialog.show();
    EXPECT_TRUE(editor->textControl()->document()->isEmpty());
}

TEST(FormPhraseEditTest, OpensWithNothingToUndo)
{
    TFormPhraseEdit dialog(nullptr);
    const QByteArray phrase("{\\rtf1 Prueba \\b positiva\\b0\\par}");
    dialog.setPhraseStream(&phrase);
    dialog.show();
    TFrameRichEdit* editor = dialog.editor();
    auto* undo = editor->findChild<QAction*>("ActionUndo");
    // Loading the phrase must not count as an edit: an undo step left by it would let the user
    // empty the editor.
    EXPECT_FALSE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(editor->textControl()->toPlainText(), "Prueba positiva");
    EXPECT_FALSE(editor->isModified());
    dialog.reject();
}

}  // namespace

}  // namespace form_phrase_edit_test
