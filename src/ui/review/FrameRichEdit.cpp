/*
 * Puts an RTF editor under two rows of buttons and keeps buttons and text in step both ways. A
 * pick on a button or box runs through command to a handler, which merges one character or
 * paragraph property into the selection. Cursor moves, format changes and document state come back
 * through richEditTextSelectionChange and updateActions, which set the controls from the text, and
 * updatingFromSelection stops the font boxes from writing that answer into the text again.
 * loadText and richText carry the text in and out.
 */
#include "ui/review/FrameRichEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "reports/richtext/RtfReader.h"
#include "reports/richtext/RtfWriter.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"

namespace {

// The size box's range: any whole size the text control can show.
constexpr int kMinSize = 1;
constexpr int kMaxSize = 1638;
constexpr int kHeaderHeight = 25;
constexpr int kIconSize = 16;

// Kept in the alignment actions' data and given to owners by alignmentTag, so changing a number
// changes what owners read. The order is not that of the buttons, which is left, centred, right.
enum AlignmentTag { kLeft = 0, kRight = 1, kCentred = 2 };

Qt::Alignment alignmentOfTag(int tag)
{
    return tag == kRight ? Qt::AlignRight : tag == kCentred ? Qt::AlignHCenter : Qt::AlignLeft;
}

int tagOfAlignment(Qt::Alignment alignment)
{
    // Tested with & because an alignment may carry a vertical part too. Whatever is neither
    // centred nor right, justified text included, counts as left.
    if (alignment & Qt::AlignHCenter) return kCentred;
    if (alignment & (Qt::AlignRight | Qt::AlignTrailing)) return kRight;
    return kLeft;
}

// The toolbar's small pictures, drawn so that they look the same on every desktop.
QIcon letterIcon(const QString& letter, const std::function<void(QFont&)>& style)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font("Liberation Serif");
    font.setPixelSize(14);
    // The style has to come before setFont: the painter keeps its own copy of the font, so a later
    // change would not be drawn.
    style(font);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

// Draws four lines, at y 2, 6, 10 and 14. With bullets each runs from x 5 to 14 beside a 2 by 2
// square, and tag is not read.
QIcon linesIcon(int tag, bool bullets)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    const int widths[] = {14, 9, 14, 9};
    for (int row = 0; row < 4; ++row) {
        const int y = 2 + row * 4;
        if (bullets) {
            painter.fillRect(1, y - 1, 2, 2, Qt::black);
            painter.drawLine(5, y, 14, y);
            continue;
        }
        const int width = widths[row];
        // Only the 9-pixel rows move: right starts them at 15 - 9 = 6, centred at (16 - 9) / 2 =
        // 3, left at 1. The 14-pixel rows start at 1 in all three pictures.
        const int x = tag == kRight ? 15 - width : tag == kCentred ? (16 - width) / 2 : 1;
        painter.drawLine(x, y, x + width - 1, y);
    }
    return QIcon(pixmap);
}

QIcon colourIcon()
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font("Liberation Sans");
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, kIconSize, 12), Qt::AlignCenter, "A");
    painter.fillRect(1, 12, 14, 3, Qt::red);
    return QIcon(pixmap);
}

}  // namespace

TFrameRichEdit::TFrameRichEdit(QWidget* owner)
    : QFrame(owner),
      pnTitle(new QLabel("Frases", this)),
      tbPhrase(new QToolBar(this)),
      tbFormat(new QToolBar(this)),
      cbFontName(new QComboBox(this)),
      edFontSize(new QSpinBox(this)),
      richEditText(new QTextEdit(this)),
      cdFuentes(new QColorDialog(this))
{
    setObjectName("TFrameRichEdit");
    pnTitle->setObjectName("pnTitle");
    tbPhrase->setObjectName("tbPhrase");
    tbFormat->setObjectName("tbFormat");
    cbFontName->setObjectName("cbFontName");
    edFontSize->setObjectName("edFontSize");
    richEditText->setObjectName("richEditText");
    cdFuentes->setObjectName("cdFuentes");

    pnTitle->setMinimumWidth(69);
    pnTitle->setFixedHeight(kHeaderHeight);
    pnTitle->setFrameShape(QFrame::Panel);
    pnTitle->setFrameShadow(QFrame::Raised);
    // Must run before the connections below and before updateActions: the actions are null until
    // it has made them, and updateActions uses them unchecked.
    buildToolBar();
    richEditText->document()->setDefaultFont(QFont("Tahoma", 8));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(pnTitle);
    header->addWidget(tbPhrase, 1);
    header->addStretch(0);  // keeps the title at the left when an owner hides the toolbar
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(tbFormat);
    layout->addWidget(richEditText, 1);

    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cbFontName->addItems(families);
    cbFontName->setCurrentIndex(cbFontName->findText("Times New Roman", Qt::MatchExactly));

    // activated fires for the user's pick and not for setCurrentIndex, so showing the text's font
    // in the box does not format the text. The size box's valueChanged makes no such difference
    // and needs the flag in edFontSizeChange.
    connect(cbFontName, &QComboBox::activated, this,
            [this] { command("cbFontNameChange", [this] { cbFontNameChange(); }); });
    connect(edFontSize, &QSpinBox::valueChanged, this,
            [this] { command("edFontSizeChange", [this] { edFontSizeChange(); }); });
    connect(richEditText, &QTextEdit::cursorPositionChanged, this,
            [this] { command("richEditTextSelectionChange", [this] { richEditTextSelectionChange(); }); });
    // The buttons depend on more than the cursor's place: on the selection for copy and cut, on
    // the caret's format after a style button, and on the document for save and undo. Each has its
    // own signal.
    connect(richEditText, &QTextEdit::selectionChanged, this, [this] { updateActions(); });
    connect(richEditText, &QTextEdit::currentCharFormatChanged, this, [this] { updateActions(); });
    // Tied to the document, not the control. loadText fills this same document, so the connections
    // hold from one load to the next.
    connect(richEditText->document(), &QTextDocument::modificationChanged, this, [this] { updateActions(); });
    connect(richEditText->document(), &QTextDocument::undoAvailable, this, [this] { updateActions(); });
    // The owner translates its window with this frame in it, after setting its own title.
    richEditText->document()->setModified(false);
    updateActions();
}

void TFrameRichEdit::setToolBarVisible(bool visible)
{
    tbPhrase->setVisible(visible);
    tbFormat->setVisible(visible);
}

QAction* TFrameRichEdit::addAction(const char* name, const QString& text, const QString& hint, bool checkable)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    if (!hint.isEmpty()) setHint(action, hint);
    return action;
}

// Makes the actions, then gives them data, icons and places, and connects them last. The handlers
// hang on triggered, which setChecked does not raise, so updateActions can move the buttons
// without running them.
void TFrameRichEdit::buildToolBar()
{
    for (QToolBar* bar : {tbPhrase, tbFormat}) {
        bar->setIconSize(QSize(kIconSize, kIconSize));
        bar->setFixedHeight(kHeaderHeight);
    }
    ActionSave = addAction("ActionSave", "Guardar", {}, false);
    ActionCopy = addAction("ActionCopy", "Copiar", {}, false);
    ActionCut = addAction("ActionCut", "Cortar", {}, false);
    ActionPaste = addAction("ActionPaste", "Pegar", {}, false);
    ActionUndo = addAction("ActionUndo", "Deshacer", {}, false);
    ActionBold = addAction("ActionBold", "Negrita", {}, true);
    ActionItalic = addAction("ActionItalic", "Itálica", {}, true);
    ActionUnderline = addAction("ActionUnderline", "Subrayado", {}, true);
    ActionLeftAlign = addAction("ActionLeftAlign", "Alinear a izquierda", "Alinear a izquierda", true);
    ActionCenterAlign = addAction("ActionCenterAlign", "Centrar", "Centrar", true);
    ActionRightAlign = addAction("ActionRightAlign", "Alinear a derecha", "Alinear a derecha", true);
    ActionBullets = addAction("ActionBullets", "Tópicos", "Tópicos", true);
    ActionColor = addAction("ActionColor", "Paleta de colores", "Color de fuente", false);
    // Set before the icons are drawn, because linesIcon gets its tag from here;
    // ActionLeftAlignExecute and updateActions read it later.
    ActionLeftAlign->setData(kLeft);
    ActionCenterAlign->setData(kCentred);
    ActionRightAlign->setData(kRight);
    // Each styled letter is the first of its command's name in the interface's language (N, I, S; B, I, U).
    ActionBold->setIcon(letterIcon(translatedText("Negrita").left(1), [](QFont& f) { f.setBold(true); }));
    ActionItalic->setIcon(letterIcon(translatedText("Itálica").left(1), [](QFont& f) { f.setItalic(true); }));
    ActionUnderline->setIcon(letterIcon(translatedText("Subrayado").left(1), [](QFont& f) { f.setUnderline(true); }));
    for (QAction* a : {ActionLeftAlign, ActionCenterAlign, ActionRightAlign})
        a->setIcon(linesIcon(a->data().toInt(), false));
    ActionBullets->setIcon(linesIcon(kLeft, true));
    ActionColor->setIcon(colourIcon());
    auto* alignments = new QActionGroup(this);
    for (QAction* a : {ActionLeftAlign, ActionCenterAlign, ActionRightAlign})
        alignments->addAction(a);

    cbFontName->setFixedWidth(173);
    setHint(cbFontName, "Fuente|Elegir la fuente");
    edFontSize->setRange(kMinSize, kMaxSize);
    edFontSize->setValue(8);
    setHint(edFontSize, "Tamaño de la fuente|Elegir el tamaño de la fuente");

    tbPhrase->addAction(ActionSave);
    tbPhrase->addSeparator();
    for (QAction* a : {ActionCopy, ActionCut, ActionPaste, ActionUndo})
        tbPhrase->addAction(a);
    tbFormat->addWidget(cbFontName);
    tbFormat->addSeparator();
    tbFormat->addWidget(edFontSize);
    tbFormat->addSeparator();
    for (QAction* a : {ActionBold, ActionItalic, ActionUnderline})
        tbFormat->addAction(a);
    tbFormat->addSeparator();
    for (QAction* a : {ActionLeftAlign, ActionCenterAlign, ActionRightAlign})
        tbFormat->addAction(a);
    tbFormat->addSeparator();
    tbFormat->addAction(ActionBullets);
    tbFormat->addAction(ActionColor);
    const std::pair<QAction*, const char*> buttons[] = {{ActionBold, "tbPhraseBold"},
                                                        {ActionItalic, "tbPhraseItalic"},
                                                        {ActionUnderline, "tbPhraseUnderline"},
                                                        {ActionBullets, "btBullets"}};
    // widgetForAction finds a button only once the action is on that bar, so this has to follow
    // the addAction calls.
    for (const auto& [action, name] : buttons)
        tbFormat->widgetForAction(action)->setObjectName(name);
    for (QAction* a : {ActionBold, ActionItalic, ActionUnderline, ActionLeftAlign, ActionCenterAlign, ActionRightAlign,
                       ActionBullets, ActionColor})
        if (auto* button = qobject_cast<QToolButton*>(tbFormat->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // The connection is looked up at each click, so an owner may connect after construction. With
    // one connected the frame only emits, and the text stays modified, with the save button on,
    // until ActionSaveExecute is called.
    connect(ActionSave, &QAction::triggered, this, [this] {
        command("ActionSaveExecute", [this] {
            if (isSignalConnected(QMetaMethod::fromSignal(&TFrameRichEdit::save)))
                emit save(this);
            else
                ActionSaveExecute();
        });
    });
    connect(ActionCopy, &QAction::triggered, this,
            [this] { command("ActionCopyExecute", [this] { richEditText->copy(); }); });
    connect(ActionCut, &QAction::triggered, this,
            [this] { command("ActionCutExecute", [this] { richEditText->cut(); }); });
    connect(ActionPaste, &QAction::triggered, this,
            [this] { command("ActionPasteExecute", [this] { richEditText->paste(); }); });
    connect(ActionUndo, &QAction::triggered, this,
            [this] { command("ActionUndoExecute", [this] { richEditText->undo(); }); });
    connect(ActionBold, &QAction::triggered, this,
            [this] { command("ActionBoldExecute", [this] { ActionBoldExecute(); }); });
    connect(ActionItalic, &QAction::triggered, this,
            [this] { command("ActionItalicExecute", [this] { ActionItalicExecute(); }); });
    connect(ActionUnderline, &QAction::triggered, this,
            [this] { command("ActionUnderlineExecute", [this] { ActionUnderlineExecute(); }); });
    // One handler and one operation name serve all three. The action is captured by value, since
    // the loop variable is gone when the click comes.
    for (QAction* a : {ActionLeftAlign, ActionCenterAlign, ActionRightAlign})
        connect(a, &QAction::triggered, this,
                [this, a] { command("ActionLeftAlignExecute", [this, a] { ActionLeftAlignExecute(a); }); });
    connect(ActionBullets, &QAction::triggered, this,
            [this] { command("ActionBulletsExecute", [this] { ActionBulletsExecute(); }); });
    connect(ActionColor, &QAction::triggered, this,
            [this] { command("ActionColorExecute", [this] { ActionColorExecute(); }); });
}

void TFrameRichEdit::command(const char* operation, const std::function<void()>& body)
{
    runCommand("TFrameRichEdit", operation, body);
}

// Reads the button, which updateActions sets from the text: a selection that is only partly bold
// gives false.
bool TFrameRichEdit::boldDown() const
{
    return ActionBold->isChecked();
}
bool TFrameRichEdit::italicDown() const
{
    return ActionItalic->isChecked();
}
bool TFrameRichEdit::underlineDown() const
{
    return ActionUnderline->isChecked();
}

// Asks the text rather than the buttons, and so does not depend on updateActions having run.
int TFrameRichEdit::alignmentTag() const
{
    return tagOfAlignment(richEditText->alignment());
}

// The order matters: undo goes off before the read, an empty text gets its format while it is
// still off, and the modified flag is cleared after both, because both change the document.
void TFrameRichEdit::loadText(const std::string& text)
{
    QTextDocument* document = richEditText->document();
    // Undo starts from the loaded text: one undo must not empty it.
    document->setUndoRedoEnabled(false);
    RtfReader::read(text, *document);
    if (document->isEmpty()) formatNewText();
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    updateActions();
}

// Works on the first paragraph, the only one an empty text has. It relies on loadText having
// turned undo off; otherwise the format would be a step the user could undo.
void TFrameRichEdit::formatNewText()
{
    QTextCursor cursor(richEditText->document());
    QTextBlockFormat paragraph;
    paragraph.setAlignment(newTextAlignment);
    cursor.mergeBlockFormat(paragraph);
    // Text without a colour of its own is saved as black whatever the control shows it in: a colour other than
    // the control's goes into the text.
    if (chosenColour == richEditText->palette().color(QPalette::Text)) return;
    // Goes on the empty paragraph itself, as there are no characters yet to carry it; text typed
    // there takes it.
    QTextCharFormat typed;
    typed.setForeground(chosenColour);
    cursor.mergeBlockCharFormat(typed);
}

std::string TFrameRichEdit::richText() const
{
    return RtfWriter::write(*richEditText->document());
}

bool TFrameRichEdit::isModified() const
{
    return richEditText->document()->isModified();
}

void TFrameRichEdit::ActionSaveExecute()
{
    Traza::instancia()->imprimir(0, "Se modifican las conclusiones del estudio");
    richEditText->document()->setModified(false);
    updateActions();
}

// Goes from the paragraph holding the start to the last one beginning before the end, tests each
// run of equal format the selection overlaps, and stops at the first that fails. A selection
// without characters, such as a lone paragraph break, passes.
bool TFrameRichEdit::selectionAll(const std::function<bool(const QTextCharFormat&)>& test) const
{
    const QTextCursor cursor = richEditText->textCursor();
    // At a caret, the format the next typed text takes, which a style button may have just changed.
    if (!cursor.hasSelection()) return test(richEditText->currentCharFormat());
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock block = richEditText->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // With a selection from 5 to 9, a run at 0 of length 5 ends at 5 and is skipped; one
            // at 8 of length 4 is tested, though only its first character is selected.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end) continue;
            if (!test(fragment.charFormat())) return false;
        }
    }
    return true;
}

// Goes by the text and not by the button, which Qt has already flipped. Bold comes off only when
// the whole selection has it, so a partly bold selection turns all bold first and normal at the
// second press. Italic and underline follow the same rule.
void TFrameRichEdit::ActionBoldExecute()
{
    QTextCharFormat format;
    format.setFontWeight(selectionAll([](const QTextCharFormat& f) { return f.font().bold(); }) ? QFont::Normal
                                                                                                : QFont::Bold);
    richEditText->mergeCurrentCharFormat(format);
    updateActions();
}

void TFrameRichEdit::ActionItalicExecute()
{
    QTextCharFormat format;
    format.setFontItalic(!selectionAll([](const QTextCharFormat& f) { return f.fontItalic(); }));
    richEditText->mergeCurrentCharFormat(format);
    updateActions();
}

void TFrameRichEdit::ActionUnderlineExecute()
{
    QTextCharFormat format;
    format.setFontUnderline(!selectionAll([](const QTextCharFormat& f) { return f.fontUnderline(); }));
    richEditText->mergeCurrentCharFormat(format);
    updateActions();
}

void TFrameRichEdit::ActionLeftAlignExecute(QAction* sender)
{
    richEditText->setAlignment(alignmentOfTag(sender->data().toInt()));
    updateActions();
}

// Unlike bold, this follows the button: Qt flips it before triggered, so isChecked is the state
// asked for. Whole paragraphs are treated, the last one even if the selection stops at its very
// first position.
void TFrameRichEdit::ActionBulletsExecute()
{
    QTextCursor cursor = richEditText->textCursor();
    const QTextDocument* document = richEditText->document();
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    const bool down = ActionBullets->isChecked();
    // Makes the whole command one undo step, however many paragraphs it changes.
    cursor.beginEditBlock();
    QTextList* bullets = nullptr;
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
        QTextList* list = block.textList();
        // The first paragraph without a list starts one and later ones join it. A paragraph
        // already in a list keeps it, and those after it join that one: with plain, listed, plain,
        // the third joins the second's list.
        if (down && !list) {
            if (bullets) {
                bullets->add(block);
            } else {
                QTextCursor at(block);
                bullets = at.createList(QTextListFormat::ListDisc);
            }
        } else if (down) {
            bullets = list;
        } else if (list) {
            list->remove(block);
            // Removal leaves the list's indent on the paragraph, so it is set to 0. The format is
            // read after the removal, because an earlier copy would still name the list and
            // setting it would put the paragraph back.
            QTextCursor at(block);
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            at.setBlockFormat(format);
        }
        if (block == last) break;
    }
    cursor.endEditBlock();
    updateActions();
}

// Opens on the colour at the cursor. Cancelling leaves the text and chosenColour alone; accepting
// sets chosenColour even with nothing selected, and formatNewText uses it at the next empty load.
void TFrameRichEdit::ActionColorExecute()
{
    cdFuentes->setCurrentColor(richEditText->textCursor().charFormat().foreground().color());
    if (cdFuentes->exec() != QDialog::Accepted) return;
    chosenColour = cdFuentes->currentColor();
    QTextCharFormat format;
    format.setForeground(chosenColour);
    richEditText->mergeCurrentCharFormat(format);
}

void TFrameRichEdit::cbFontNameChange()
{
    // An index below 0 is the blank shown for mixed or unlisted fonts, not a font to apply.
    if (updatingFromSelection || cbFontName->currentIndex() < 0) return;
    QTextCharFormat format;
    format.setFontFamilies({cbFontName->currentText()});
    richEditText->mergeCurrentCharFormat(format);
}

void TFrameRichEdit::edFontSizeChange()
{
    // Without this, moving the cursor could reformat text: the box shows whole sizes only, so a
    // 10.5 point selection, shown as 11, would become 11.
    if (updatingFromSelection) return;
    QTextCharFormat format;
    format.setFontPointSize(edFontSize->value());
    richEditText->mergeCurrentCharFormat(format);
}

void TFrameRichEdit::richEditTextSelectionChange()
{
    updatingFromSelection = true;
    // resolve takes what the text does not state from the document's default font, so unformatted
    // text shows the font it is drawn in.
    const QFont font = richEditText->textCursor().charFormat().font().resolve(richEditText->document()->defaultFont());
    // A font sized in pixels reports -1 points, which the clamp turns into 1.
    edFontSize->setValue(std::clamp(qRound(font.pointSizeF()), kMinSize, kMaxSize));
    const QString family = font.family();
    const bool oneFamily = selectionAll([&](const QTextCharFormat& f) {
        return f.font().resolve(richEditText->document()->defaultFont()).family() == family;
    });
    // Blank when the selection mixes families or the family is not in the list. The size box has
    // no blank and shows the size at the cursor.
    cbFontName->setCurrentIndex(oneFamily ? cbFontName->findText(family, Qt::MatchExactly) : -1);
    updatingFromSelection = false;
    updateActions();
}

// Reads the text and changes only the buttons, so it can be called after any change, repeated
// calls included. Paste is not touched here, and the bullet button looks at the cursor's paragraph
// alone, not at the whole selection.
void TFrameRichEdit::updateActions()
{
    const QTextCursor cursor = richEditText->textCursor();
    const QTextDocument* document = richEditText->document();
    ActionSave->setEnabled(document->isModified());
    ActionCopy->setEnabled(cursor.hasSelection());
    ActionCut->setEnabled(cursor.hasSelection());
    ActionUndo->setEnabled(document->isUndoAvailable());
    ActionBold->setChecked(selectionAll([](const QTextCharFormat& f) { return f.font().bold(); }));
    ActionItalic->setChecked(selectionAll([](const QTextCharFormat& f) { return f.fontItalic(); }));
    ActionUnderline->setChecked(selectionAll([](const QTextCharFormat& f) { return f.fontUnderline(); }));
    const int tag = tagOfAlignment(richEditText->alignment());
    for (QAction* a : {ActionLeftAlign, ActionCenterAlign, ActionRightAlign})
        a->setChecked(a->data().toInt() == tag);
    ActionBullets->setChecked(cursor.currentList() != nullptr);
}
