// The rich-text editor frame: its action states as the text and the
// selection change, the style and paragraph commands on the selection, and
// the font list following the caret without writing back.

#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

#include "support/ModalRunner.h"
#include "support/TraceInTempFolder.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/review/FrameRichEdit.h"

namespace frame_rich_edit_test {

namespace {

// Each test gets a new fixture and with it a new parentless frame, so text, formats and undo steps
// do not carry over. Tests trigger the named actions and read the result from the document or the
// frame's state.
class FrameRichEditTest : public ::testing::Test {
protected:
    QAction* action(const char* name) { return frame.findChild<QAction*>(name); }
    QTextEdit* text() { return frame.textControl(); }

    // Selects [from, to) of the text.
    void select(int from, int to)
    {
        // The first setPosition moves anchor and caret together; KeepAnchor then leaves the anchor
        // behind. The cursor is a copy, so the editor sees none of this until setTextCursor hands
        // it over.
        QTextCursor cursor(text()->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        text()->setTextCursor(cursor);
    }

    void caretAt(int position) { select(position, position); }

    // charFormat describes the character before the cursor, hence the one added: boldAt(0) reads
    // at cursor position 1, which is character 0. The cursor is a separate one, so the selection
    // under test stays as it is.
    bool boldAt(int position)
    {
        QTextCursor cursor(text()->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat().font().bold();
    }

    TFrameRichEdit frame{nullptr};
};

TEST_F(FrameRichEditTest, ClipboardActionsFollowTheSelection)
{
    text()->setPlainText("texto de prueba");
    caretAt(3);
    EXPECT_FALSE(action("ActionCopy")->isEnabled());
    EXPECT_FALSE(action("ActionCut")->isEnabled());
    EXPECT_TRUE(action("ActionPaste")->isEnabled());
    // The range is "texto" without the blank after it, which is why the text left by the cut
    // starts with a space.
    select(0, 5);
    EXPECT_TRUE(action("ActionCopy")->isEnabled());
    EXPECT_TRUE(action("ActionCut")->isEnabled());
    action("ActionCut")->trigger();
    EXPECT_EQ(text()->toPlainText(), " de prueba");
    EXPECT_TRUE(action("ActionUndo")->isEnabled());
    action("ActionUndo")->trigger();
    EXPECT_EQ(text()->toPlainText(), "texto de prueba");
}

TEST_F(FrameRichEditTest, SaveIsEnabledByAChangeAndDisabledByEverySave)
{
    EXPECT_FALSE(action("ActionSave")->isEnabled());
    frame.show();
    text()->setFocus();
    QTest::keyClicks(text(), "a");
    EXPECT_TRUE(action("ActionSave")->isEnabled());
    EXPECT_TRUE(frame.isModified());
    action("ActionSave")->trigger();  // nobody connected save: the frame's own step
    EXPECT_FALSE(action("ActionSave")->isEnabled());
    EXPECT_NE(TraceInTempFolder::tracedText().find("Se modifican las conclusiones del estudio"), std::string::npos);

    // An owner that stores the text gets the signal and decides when the text counts as saved.
    QSignalSpy saves(&frame, &TFrameRichEdit::save);
    QTest::keyClicks(text(), "b");
    // The spy is itself a connection to save, so the frame now has an owner: the same action that
    // cleared Save above leaves it enabled until ActionSaveExecute is called.
    action("ActionSave")->trigger();
    ASSERT_EQ(saves.count(), 1);
    EXPECT_EQ(saves.at(0).at(0).value<TFrameRichEdit*>(), &frame);
    EXPECT_TRUE(action("ActionSave")->isEnabled());
    frame.ActionSaveExecute();
    EXPECT_FALSE(action("ActionSave")->isEnabled());

    frame.loadText("{\\rtf1 cargado\\par}");
    EXPECT_FALSE(action("ActionSave")->isEnabled());
}

TEST_F(FrameRichEditTest, StyleButtonsToggleTheWholeSelection)
{
    frame.loadText("{\\rtf1 \\b todo\\b0  mitad {\\b negr}ita\\par}");
    struct Case {
        const char* what;
        int from, to;
        bool checkedBefore;
        bool boldAfter;
    };
    // The ranges do not overlap, so one case cannot alter the start of the next. [10, 16) holds a
    // blank, the bold "negr" and a plain "i": mixed counts as not bold, so the trigger sets bold
    // on all of it.
    const Case cases[] = {
        {"an all-bold selection loses bold", 0, 4, true, false},
        {"a selection half bold gets bold", 10, 16, false, true},
        {"a selection without bold gets bold", 5, 9, false, true},
    };
    for (const Case& c : cases) {
        select(c.from, c.to);
        EXPECT_EQ(frame.boldDown(), c.checkedBefore) << c.what;
        action("ActionBold")->trigger();
        for (int i = c.from; i < c.to; ++i)
            EXPECT_EQ(boldAt(i), c.boldAfter) << c.what << " at " << i;
        EXPECT_EQ(frame.boldDown(), c.boldAfter) << c.what;
    }
    select(0, 4);
    action("ActionItalic")->trigger();
    action("ActionUnderline")->trigger();
    EXPECT_TRUE(frame.italicDown());
    EXPECT_TRUE(frame.underlineDown());
    caretAt(2);
    EXPECT_TRUE(frame.italicDown());
    caretAt(7);
    EXPECT_FALSE(frame.italicDown());
    // At a caret the button shows the style the next typed text takes.
    action("ActionItalic")->trigger();
    EXPECT_TRUE(frame.italicDown());
}

TEST_F(FrameRichEditTest, AlignmentFollowsTheTagOfTheButton)
{
    frame.loadText("{\\rtf1 uno\\par dos\\par}");
    caretAt(1);
    // With left last, its button has a right-aligned paragraph to change; the paragraphs start out
    // left aligned, so in first place it would prove nothing.
    const std::pair<const char*, Qt::Alignment> cases[] = {{"ActionCenterAlign", Qt::AlignHCenter},
                                                           {"ActionRightAlign", Qt::AlignRight},
                                                           {"ActionLeftAlign", Qt::AlignLeft}};
    for (const auto& [name, alignment] : cases) {
        action(name)->trigger();
        EXPECT_EQ(text()->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, alignment)
            << name;
        EXPECT_EQ(text()->document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        for (const char* other : {"ActionCenterAlign", "ActionRightAlign", "ActionLeftAlign"})
            EXPECT_EQ(action(other)->isChecked(), std::string(other) == name) << name << " " << other;
    }
    // The tags count 0 left, 1 right, 2 centre, while Qt's flags are 1, 2 and 4, so a tag cannot
    // serve as an alignment directly.
    EXPECT_EQ(action("ActionLeftAlign")->data().toInt(), 0);
    EXPECT_EQ(action("ActionRightAlign")->data().toInt(), 1);
    EXPECT_EQ(action("ActionCenterAlign")->data().toInt(), 2);
}

TEST_F(FrameRichEditTest, BulletsGoOnAndOffOnTheSelectedParagraphs)
{
    frame.loadText("{\\rtf1 uno\\par dos\\par tres\\par}");
    // Positions 0 to 2 are "uno", 3 is the paragraph break and 4 to 6 are "dos": a partly selected
    // paragraph still gets its bullet.
    select(1, 5);  // the first two paragraphs
    action("ActionBullets")->trigger();
    const QTextDocument* document = text()->document();
    ASSERT_NE(document->findBlockByNumber(0).textList(), nullptr);
    EXPECT_EQ(document->findBlockByNumber(0).textList()->format().style(), QTextListFormat::ListDisc);
    // Both blocks share one QTextList object, so they form a single list and not two of one item
    // each.
    EXPECT_EQ(document->findBlockByNumber(1).textList(), document->findBlockByNumber(0).textList());
    EXPECT_EQ(document->findBlockByNumber(2).textList(), nullptr);
    EXPECT_TRUE(action("ActionBullets")->isChecked());
    action("ActionBullets")->trigger();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(document->findBlockByNumber(i).textList(), nullptr) << i;
    EXPECT_FALSE(action("ActionBullets")->isChecked());
    EXPECT_EQ(text()->toPlainText(), "uno\ndos\ntres");
}

TEST_F(FrameRichEditTest, FontListFollowsTheCaretWithoutWritingBack)
{
    auto* fonts = frame.findChild<QComboBox*>("cbFontName");
    auto* size = frame.findChild<QSpinBox*>("edFontSize");
    // RTF sizes are half points: fs20 is 10 and fs28 is 14. "uno " takes positions 0 to 3 and
    // "dos" 4 to 6, so caret 7 is the end of the text and has the format of "dos".
    frame.loadText(
        "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Fuente Que No Existe;}}"
        "\\f0\\fs20 uno \\f1\\fs28 dos\\par}");
    // Moving the caret changes both controls, and a control's change can also format the text; the
    // comparison below shows that following the caret leaves the RTF as it was.
    const std::string before = frame.richText();
    caretAt(2);
    EXPECT_EQ(fonts->currentText(), "Liberation Sans");
    EXPECT_EQ(size->value(), 10);
    caretAt(7);
    EXPECT_EQ(fonts->currentIndex(), -1);  // a font that is not installed
    EXPECT_EQ(size->value(), 14);
    select(0, 7);
    EXPECT_EQ(fonts->currentIndex(), -1);  // mixed fonts
    EXPECT_EQ(frame.richText(), before);
    EXPECT_FALSE(frame.isModified());

    // A size typed or a font chosen applies to the selection.
    select(0, 3);
    size->setValue(18);
    fonts->setCurrentIndex(fonts->findText("DejaVu Sans"));
    // setCurrentIndex does not emit activated, the signal of a user's pick, so the test emits it.
    // Where the font is missing, findText gives -1 and the family check is skipped.
    emit fonts->activated(fonts->currentIndex());
    QTextCursor cursor(text()->document());
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontPointSize(), 18);
    if (fonts->currentIndex() >= 0) {
        EXPECT_EQ(cursor.charFormat().font().family(), "DejaVu Sans");
    }
    EXPECT_EQ(size->minimum(), 1);
    EXPECT_EQ(size->maximum(), 1638);
}

TEST_F(FrameRichEditTest, TimesNewRomanIsChosenOnlyWhereTheSystemHasIt)
{
    const auto* fonts = frame.findChild<QComboBox*>("cbFontName");
    // The result depends on the machine: with the font installed it is preselected, without it the
    // list has no choice at all, not a substitute.
    if (QFontDatabase::families().contains("Times New Roman"))
        EXPECT_EQ(fonts->currentText(), "Times New Roman");
    else
        EXPECT_EQ(fonts->currentIndex(), -1);
    EXPECT_GT(fonts->count(), 0);
    for (int i = 1; i < fonts->count(); ++i)
        EXPECT_LE(fonts->itemText(i - 1).compare(fonts->itemText(i), Qt::CaseInsensitive), 0);
}

TEST_F(FrameRichEditTest, ColourDialogStartsAtTheSelectionsColour)
{
    // The colour table's first entry is empty, the default colour, so cf1 picks the second one,
    // the green.
    frame.loadText("{\\rtf1{\\colortbl ;\\red0\\green128\\blue0;}\\cf1 verde\\cf0  negro\\par}");
    select(0, 5);
    QColor shown;
    // The runner has to stand before the trigger, which returns only after the modal dialog is
    // closed. The colour is read before it is changed, so shown holds what the dialog opened with.
    ModalRunner<QColorDialog> runner([&](QColorDialog& dialog) {
        shown = dialog.currentColor();
        dialog.setCurrentColor(QColor(0, 0, 255));
        dialog.accept();
    });
    action("ActionColor")->trigger();
    EXPECT_TRUE(runner.answered());
    EXPECT_EQ(shown, QColor(0, 128, 0));
    QTextCursor cursor(text()->document());
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 0, 255));
}

TEST_F(FrameRichEditTest, ControlsKeepTheirNames)
{
    for (const char* name : {"pnTitle", "tbPhrase", "cbFontName", "edFontSize", "richEditText", "cdFuentes",
                             "tbPhraseBold", "tbPhraseItalic", "tbPhraseUnderline", "btBullets"})
        EXPECT_NE(frame.findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(frame.findChild<QWidget*>("cbFontName")->width(), 173);
    translateWidgets(&frame);  // as every owner does with its window
    // Spanish, as the rest of the interface; the English catalogue gives "Font" and "Choose the font".
    EXPECT_EQ(frame.findChild<QWidget*>("cbFontName")->toolTip(), "Fuente");
    EXPECT_EQ(frame.findChild<QWidget*>("cbFontName")->statusTip(), "Elegir la fuente");
    // QFont::family gives the family asked for, not the one the system substitutes, so this does
    // not need Tahoma installed.
    EXPECT_EQ(text()->document()->defaultFont().family(), "Tahoma");
    EXPECT_EQ(text()->document()->defaultFont().pointSize(), 8);
}

}  // namespace

}  // namespace frame_rich_edit_test
