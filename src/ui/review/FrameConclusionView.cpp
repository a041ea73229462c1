/*
 * Edits the study's conclusion as rich text beside a tree of phrase groups, whose chosen phrase is
 * previewed and can be inserted by double click or drag. The flag entered governs the life cycle:
 * being shown or gaining the focus enters the pane, which restores the preferences and loads the
 * conclusion, while losing the focus or being hidden leaves it, which settles unsaved changes and
 * stores the preferences. Insertion copies the preview's document, so the preview must follow the
 * tree's current node. The phrase tree is a shared model that outlives the pane, with groups at
 * the top level and phrases as their children.
 */
#include "ui/review/FrameConclusionView.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItem>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <charconv>

#include "displays/ColorTable.h"
#include "displays/VisibleColour.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/RegistryIniFile.h"
#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/review/FormPhraseEdit.h"
#include "ui/review/FrameRichEdit.h"
#include "ui/review/PhraseLibrary.h"

namespace {

// restorePreferences and storePreferences share this key and section, so the value names and their
// formats must agree in both.
constexpr const char* kRegistryKey = "Software\\Ulvetta\\Ostreline Zozodazavu";
constexpr const char* kSection = "FormConclusionEdit";
constexpr const char* kDragFormat = "application/x-ostreline-phrase";

// A phrase tree's drag names its tree, so that an editor takes the drags of its own pane's tree only.
QByteArray dragMark(const QTreeView* tree)
{
    // The address only serves as an identity: it is compared as bytes and never turned back into a
    // pointer.
    return QByteArray::number(reinterpret_cast<quintptr>(tree));
}

bool fromPhraseTree(const QDropEvent& event, const QTreeView* tree)
{
    // The format tells a phrase drag from other drags; the mark then tells this pane's tree from
    // another pane's.
    return event.mimeData()->hasFormat(kDragFormat) && event.mimeData()->data(kDragFormat) == dragMark(tree);
}

void trace(const std::string& text)
{
    Traza::instancia()->imprimir(0, text);
}

MessageAnswer notice(const std::string& text, MessageButtons buttons = MessageButtons::Ok)
{
    // A plain Ok notice is shown as an error, and any other set of buttons as a question.
    return notifier().showMessage(text, buttons == MessageButtons::Ok ? MessageType::Error : MessageType::Confirmation,
                                  buttons, translated("Atención"));
}

// A stored text colour this close to the editor's background (white or yellow on white) would hide the conclusion.
bool readableOn(const QColor& colour, const QColor& background)
{
    // Two equal colours have a ratio of 1, so white text on a white background falls below the
    // limit.
    constexpr double kLeastContrast = 1.5;
    return displays::contrastRatio(colour.rgb(), background.rgb()) >= kLeastContrast;
}

// Whether widget is the pane or inside it.
bool inside(const QWidget* pane, const QWidget* widget)
{
    // isAncestorOf is false for the widget itself, hence the separate comparison. It also stays
    // within one window, so a dialog owned by the pane does not count as inside it. A null widget
    // is never inside.
    return widget && (widget == pane || pane->isAncestorOf(widget));
}

// Whether the focus on widget is still the pane's: on a control of it, or on a window that holds it, which takes
// the focus when a control that takes none (a toolbar button) is clicked.
bool focusInPane(const QWidget* pane, const QWidget* widget)
{
    return inside(pane, widget) || (widget && widget->isAncestorOf(pane));
}

}  // namespace

// The child widgets are created in the initialiser list because buildPhraseList, called from the
// body, already fills the tool buttons, the menu and the tree.
TFrameConclusionView::TFrameConclusionView(QWidget* owner, TErgoStudy* study)
    : TFrameStudyView(owner, study),
      frmConclusionEdit(new TFrameRichEdit(this)),
      frmPhraseEdit(new TFrameRichEdit(this)),
      tvPhrases(new QTreeView(this)),
      ToolButton1(new QToolButton(this)),
      ToolButton2(new QToolButton(this)),
      ToolButton3(new QToolButton(this)),
      pmPhrases(new QMenu(this))
{
    setObjectName("TFrameConclusionView");
    frmConclusionEdit->setObjectName("frmConclusionEdit");
    frmPhraseEdit->setObjectName("frmPhraseEdit");
    tvPhrases->setObjectName("tvPhrases");
    pmPhrases->setObjectName("pmPhrases");
    frmConclusionEdit->titlePanel()->setText("Conclusiones");
    frmConclusionEdit->setMinimumHeight(100);
    frmPhraseEdit->setToolBarVisible(false);
    frmPhraseEdit->textControl()->setEnabled(false);
    frmPhraseEdit->titlePanel()->setText(" Previsualización de la frase");
    frmPhraseEdit->titlePanel()->setFixedWidth(500);
    frmPhraseEdit->titlePanel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The preview is read, not edited: its disabled text keeps the normal colours.
    QPalette preview = frmPhraseEdit->textControl()->palette();
    // A disabled control paints with the palette's Disabled group, so the active colours are
    // copied into that group.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
        preview.setColor(QPalette::Disabled, role, preview.color(QPalette::Active, role));
    frmPhraseEdit->textControl()->setPalette(preview);

    auto* editors = new QSplitter(Qt::Vertical, this);
    editors->setChildrenCollapsible(false);
    editors->addWidget(frmConclusionEdit);
    editors->addWidget(frmPhraseEdit);
    editors->setStretchFactor(0, 1);
    editors->setSizes({235, 155});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(buildPhraseList());
    layout->addWidget(editors, 1);
    resize(709, 390);

    PhraseLibrary& library = phraseLibrary();
    // The library is shared, so only the first pane to need it loads it; later panes see the same
    // phrases, with their changes.
    if (!library.isLoaded()) library.loadPhrases();
    // Must precede the connection to selectionModel() below: setModel gives the tree a new
    // selection model, and a connection made earlier would listen to the old one.
    tvPhrases->setModel(&library);

    connect(frmConclusionEdit, &TFrameRichEdit::save, this, [this] {
        runCommand("TFrameConclusionView", "frmConclusionEditActionSaveExecute",
                   [this] { frmConclusionEditActionSaveExecute(); });
    });
    connect(tvPhrases->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { runCommand("TFrameConclusionView", "tvPhrasesChange", [this] { tvPhrasesChange(); }); });
    connect(tvPhrases, &QTreeView::doubleClicked, this,
            [this] { runCommand("TFrameConclusionView", "tvPhrasesDblClick", [this] { insertSelectedPhrase(); }); });
    connect(tvPhrases, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        runCommand("TFrameConclusionView", "tvPhrasesContextPopup", [this, at] { tvPhrasesContextPopup(at); });
    });
    // This signal reports every focus change of the application, so focusChanged has to sort out
    // those that concern the pane.
    connect(qApp, &QApplication::focusChanged, this, &TFrameConclusionView::focusChanged);
    // Mouse and drag events reach the viewport of a scroll area, not the control around it, so the
    // filters are installed there.
    frmConclusionEdit->textControl()->viewport()->installEventFilter(this);
    frmConclusionEdit->textControl()->setAcceptDrops(true);
    tvPhrases->viewport()->installEventFilter(this);
    translateWidgets(this);
    // Nothing is selected yet, so this disables the commands that need a group or a phrase.
    updateActions();
}

// Nothing is saved here; unsaved text must have been settled through leave or leaveSaving before.
// The focus signal is cut first, because the focus can move while the children are being
// destroyed.
TFrameConclusionView::~TFrameConclusionView()
{
    // The library outlives the pane: the tree lets go of it first.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    tvPhrases->setModel(nullptr);
}

// The name serves both as the action's object name and as the command's name in runCommand. Only
// its pointer is captured, so it must be a string literal.
QAction* TFrameConclusionView::addAction(const char* name, const QString& text, void (TFrameConclusionView::*handler)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, name, handler] {
        runCommand("TFrameConclusionView", name, [this, handler] { (this->*handler)(); });
    });
    return action;
}

QWidget* TFrameConclusionView::buildPhraseList()
{
    acAddNode = addAction("acAddNode", "Agregar Grupo", &TFrameConclusionView::acAddNodeExecute);
    acEditNode = addAction("acEditNode", "Renombrar Grupo", &TFrameConclusionView::acEditNodeExecute);
    acDelNode = addAction("acDelNode", "Eliminar Grupo", &TFrameConclusionView::acDelNodeExecute);
    acAddItem = addAction("acAddItem", "Agregar Frase", &TFrameConclusionView::acAddItemExecute);
    acEditItem = addAction("acEditItem", "Renombrar Frase", &TFrameConclusionView::acEditItemExecute);
    acDelItem = addAction("acDelItem", "Eliminar Frase", &TFrameConclusionView::acDelItemExecute);
    acNodeMoveDown = addAction("acNodeMoveDown", "Bajar", &TFrameConclusionView::acNodeMoveDownExecute);
    acNodeMoveUp = addAction("acNodeMoveUp", "Subir", &TFrameConclusionView::acNodeMoveUpExecute);
    setHint(acNodeMoveDown, "Bajar|Baja la frase un lugar dentro de su grupo");
    setHint(acNodeMoveUp, "Subir|Sube el elemento un lugar");
    acNodeMoveDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    acNodeMoveUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    for (QAction* a : {acAddNode, acEditNode, acDelNode})
        pmPhrases->addAction(a);
    pmPhrases->addSeparator();
    pmPhrases->addAction(acAddItem);
    // The menu item of the phrase's renaming edits its text too.
    QAction* editItem = pmPhrases->addAction("Editar Frase");
    editItem->setObjectName("miEditItem");
    // The menu item has its own text but no handler: it triggers acEditItem, and the next
    // connection copies that action's enabled state to it.
    connect(editItem, &QAction::triggered, acEditItem, &QAction::trigger);
    connect(acEditItem, &QAction::changed, editItem,
            [this, editItem] { editItem->setEnabled(acEditItem->isEnabled()); });
    pmPhrases->addAction(acDelItem);
    // ToolButton1 opens the menu without passing through tvPhrasesContextPopup, so the commands
    // are brought up to date whenever the menu shows.
    connect(pmPhrases, &QMenu::aboutToShow, this, [this] { updateActions(); });

    ToolButton1->setObjectName("ToolButton1");
    ToolButton2->setObjectName("ToolButton2");
    ToolButton3->setObjectName("ToolButton3");
    ToolButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ToolButton1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolButton1->setMenu(pmPhrases);
    ToolButton1->setPopupMode(QToolButton::InstantPopup);
    setHint(ToolButton1, "Frases|Agrega, renombra y elimina grupos y frases");
    // As default actions they lend the buttons their icon, hint and enabled state, so
    // updateActions need not touch the buttons.
    ToolButton2->setDefaultAction(acNodeMoveDown);
    ToolButton3->setDefaultAction(acNodeMoveUp);
    for (QToolButton* b : {ToolButton1, ToolButton2, ToolButton3})
        b->setAutoRaise(true);
    ToolButton2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolButton3->setToolButtonStyle(Qt::ToolButtonIconOnly);

    tvPhrases->setHeaderHidden(true);
    tvPhrases->setAutoExpandDelay(300);
    // A double click inserts the phrase, so it must neither open or close a branch nor start the
    // renaming, which is why the triggers below leave it out.
    tvPhrases->setExpandsOnDoubleClick(false);
    tvPhrases->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // With this policy the tree emits customContextMenuRequested, which the constructor connects
    // to tvPhrasesContextPopup.
    tvPhrases->setContextMenuPolicy(Qt::CustomContextMenu);
    tvPhrases->setSelectionMode(QAbstractItemView::SingleSelection);
    tvPhrases->setDragDropMode(QAbstractItemView::NoDragDrop);  // the pane starts its own drags

    auto* caption = new QLabel("Lista de frases", this);
    caption->setObjectName("lbPhrases");
    auto* header = new QHBoxLayout;
    header->setContentsMargins(2, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(caption, 1);
    for (QToolButton* b : {ToolButton1, ToolButton2, ToolButton3})
        header->addWidget(b);
    auto* list = new QWidget(this);
    list->setObjectName("pnPhrases");
    list->setFixedWidth(185);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(tvPhrases, 1);
    return list;
}

// Asks before saving changes, whereas leaveSaving saves them without a question. Both do nothing
// when the pane is not entered, so calling either one twice is harmless.
void TFrameConclusionView::leave()
{
    if (entered) FrameExit();
}

void TFrameConclusionView::leaveSaving()
{
    if (entered) FrameExit(false);
}

// The tree's commands in this class never call this themselves, so whoever owns the pane decides
// when the library is saved.
void TFrameConclusionView::savePhrases()
{
    phraseLibrary().savePhrases();
}

// When the window is restored after being minimised, entered is still true, so the conclusion is
// not loaded again over the text being edited.
void TFrameConclusionView::showEvent(QShowEvent* event)
{
    TFrameStudyView::showEvent(event);
    if (!entered) runCommand("TFrameConclusionView", "FrameEnter", [this] { FrameEnter(); });
}

// Counts as leaving only when the program hides an entered pane in a window that stays visible, as
// on a change of page, with the focus still here. Minimising the window sends a spontaneous event
// and so asks nothing.
void TFrameConclusionView::hideEvent(QHideEvent* event)
{
    // Hidden with its window (a dialog's or the window's own closing) is not leaving.
    if (entered && !event->spontaneous() && window()->isVisible() && focusInPane(this, QApplication::focusWidget()))
        runCommand("TFrameConclusionView", "FrameExit", [this] { FrameExit(); });
    TFrameStudyView::hideEvent(event);
}

// Entering needs the focus on the pane or a control in it, while staying also allows a window or
// container around it. Leaving further requires that the focus came from the pane or from nowhere,
// old being null when the application has just regained it.
void TFrameConclusionView::focusChanged(QWidget* old, QWidget* now)
{
    if (!now || now->window() != window()) return;  // a dialog or another window: the pane is not left
    if (inside(this, now) && !entered)
        runCommand("TFrameConclusionView", "FrameEnter", [this] { FrameEnter(); });
    else if (!focusInPane(this, now) && entered && (focusInPane(this, old) || old == nullptr))
        runCommand("TFrameConclusionView", "FrameExit", [this] { FrameExit(); });
}

void TFrameConclusionView::FrameEnter()
{
    // Set first because loadConclusion moves the focus into the editor; focusChanged then finds
    // the pane already entered and does not start a second entry.
    entered = true;
    trace("Muestra el formulario para editar conclusiones");
    restorePreferences();
    loadConclusion();
}

void TFrameConclusionView::FrameExit(bool askFirst)
{
    // Cleared first, so that no focus change caused by the question below can start a second exit.
    entered = false;
    // The save action's enabled state is the mark of unsaved changes.
    if (frmConclusionEdit->saveAction()->isEnabled()) {
        if (!askFirst) {
            frmConclusionEditActionSaveExecute();
        } else if (notice(translated("La conclusión ha sido modificada. ¿Desea guardar los cambios?"),
                          MessageButtons::YesNo) == MessageAnswer::Yes) {
            trace("Cierra el formulario para editar conclusiones - Aceptar");
            frmConclusionEditActionSaveExecute();
        } else {
            // Refusing to save discards the edits: the editor goes back to the study's text.
            loadConclusion();
        }
    }
    // Runs whatever became of the text, so the font and alignment are kept even when the changes
    // are refused.
    storePreferences();
}

void TFrameConclusionView::restorePreferences()
{
    const RegistryIniFile settings(kRegistryKey);
    // With no font position stored, none of the preferences is applied and the editor keeps its
    // own.
    if (settings.ReadInteger(kSection, "Font", 0) == 0) return;
    // Found by object name, so both names must match those TFrameRichEdit gives its controls;
    // storePreferences relies on the same two.
    auto* fonts = frmConclusionEdit->findChild<QComboBox*>("cbFontName");
    auto* size = frmConclusionEdit->findChild<QSpinBox*>("edFontSize");
    QTextEdit* text = frmConclusionEdit->textControl();
    QFont font = text->document()->defaultFont();
    // Each preference applies on its own: one that does not read leaves the others to apply.
    const int position = settings.ReadInteger(kSection, "Font", 0);
    // The font is stored as a position in the list, so one beyond the fonts available now is
    // skipped.
    if (position >= 0 && position < fonts->count()) {
        fonts->setCurrentIndex(position);
        font.setFamilies({fonts->itemText(position)});
    }
    const std::string sizeText = settings.ReadString(kSection, "Size", "11");
    int points = 0;
    const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), points);
    // The whole text must be a number in the spin box's range: "11" gives 11, while "11pt" stops
    // before its end and "" gives an error, and both leave the size alone. Checking the range here
    // keeps the font and the box equal, since the box would clamp the value by itself.
    if (error == std::errc() && end == sizeText.data() + sizeText.size() && points >= size->minimum() &&
        points <= size->maximum()) {
        font.setPointSize(points);
        // Blocks the spin box's signals until the end of this block, so showing the size does not
        // act like a change made by the user.
        const QSignalBlocker quiet(size);
        size->setValue(points);
    }
    font.setBold(settings.ReadInteger(kSection, "Bold", 0) != 0);
    font.setItalic(settings.ReadInteger(kSection, "Italic", 0) != 0);
    font.setUnderline(settings.ReadInteger(kSection, "Underline", 0) != 0);
    text->document()->setDefaultFont(font);
    const int colour = settings.ReadInteger(kSection, "Color", 0);
    // A number outside the colour range is ignored; one inside it that can hardly be seen on the
    // editor's background is replaced by black.
    if (colour >= 0 && colour <= displays::maxColor) {
        const QColor stored = displays::toQColor(colour);
        frmConclusionEdit->setFontColour(readableOn(stored, text->palette().color(QPalette::Base)) ? stored
                                                                                                   : Qt::black);
    }
    // A missing value means left. Centre is the fallback for any text other than the left and
    // right names, not only for "taCenter".
    const std::string alignment = settings.ReadString(kSection, "Alignment", "taLeftJustify");
    frmConclusionEdit->setNewTextAlignment(alignment == "taLeftJustify"    ? Qt::AlignLeft
                                           : alignment == "taRightJustify" ? Qt::AlignRight
                                                                           : Qt::AlignHCenter);
}

void TFrameConclusionView::storePreferences()
{
    const auto* fonts = frmConclusionEdit->findChild<QComboBox*>("cbFontName");
    const auto* size = frmConclusionEdit->findChild<QSpinBox*>("edFontSize");
    const QColor colour = frmConclusionEdit->fontColour();
    // Tag 2 is stored as centre, 1 as right and anything else as left, in the words
    // restorePreferences compares.
    const int tag = frmConclusionEdit->alignmentTag();
    const auto flag = [](bool down) { return RegistryValue::dword(down ? 1 : 0); };
    try {
        // The colour is packed with red in the lowest byte: red 255, green 128 and blue 0 give 255
        // + 128 * 256 = 33023. It must stay in step with the conversion used when restoring.
        RegistryIniFile(kRegistryKey)
            .WriteValues(kSection, {{"Font", RegistryValue::dword(static_cast<std::uint32_t>(fonts->currentIndex()))},
                                    {"Size", RegistryValue::string(std::to_string(size->value()))},
                                    {"Bold", flag(frmConclusionEdit->boldDown())},
                                    {"Italic", flag(frmConclusionEdit->italicDown())},
                                    {"Underline", flag(frmConclusionEdit->underlineDown())},
                                    {"Alignment", RegistryValue::string(tag == 2   ? "taCenter"
                                                                        : tag == 1 ? "taRightJustify"
                                                                                   : "taLeftJustify")},
                                    {"Color", RegistryValue::dword(static_cast<std::uint32_t>(
                                                  colour.red() | (colour.green() << 8) | (colour.blue() << 16)))}});
    } catch (const Exception& e) {
        // A failed write is traced and shown but goes no further, so leaving the pane still
        // completes.
        const std::string shown =
            filledIn(translated("No se pudo guardar la configuración de la ventana: %s"), {e.message()});
        trace(shown);
        notice(shown);
    }
}

// Replaces whatever the editor holds, so call it only once unsaved changes have been settled. The
// cursor goes to the end, ready for the user to continue the text.
void TFrameConclusionView::loadConclusion()
{
    frmConclusionEdit->loadText(study->getInfo("conclusion"));
    QTextEdit* text = frmConclusionEdit->textControl();
    text->moveCursor(QTextCursor::End);
    frmConclusionEdit->titlePanel()->setText(translatedText("Conclusiones"));
    text->setFocus();
}

void TFrameConclusionView::frmConclusionEditActionSaveExecute()
{
    const std::string rtf = frmConclusionEdit->richText();
    // The change runs inside edit, which returns the reason of a failure as text; an empty text
    // means success.
    const std::string told = edits().edit(StudyAspect::Conclusion, [&] { study->setInfo("conclusion", rtf.c_str()); });
    if (!told.empty()) {
        // The edits stay marked as changed, so they can be saved again and leaving still asks.
        trace("No se pudo guardar la conclusión del estudio: " + told);
        notice(told);
        return;
    }
    // Reached only after the study has taken the text, so the editor's own part of saving never
    // follows a failure.
    frmConclusionEdit->ActionSaveExecute();
}

// Goes by the tree's current index and gives null when there is none, which callers have to check.
QStandardItem* TFrameConclusionView::selectedNode() const
{
    return phraseLibrary().itemFromIndex(tvPhrases->currentIndex());
}

// Changing the current index also runs tvPhrasesChange, so the commands and the preview follow. A
// null node clears the current one.
void TFrameConclusionView::select(QStandardItem* node)
{
    tvPhrases->setCurrentIndex(node ? node->index() : QModelIndex());
}

// Without the write commands the conclusion can be read but not typed in. insertSelectedPhrase
// tests the same condition itself, because double clicks do not pass through these settings.
void TFrameConclusionView::writeCommandsChanged()
{
    frmConclusionEdit->setToolBarVisible(writeCommandsEnabled());
    frmConclusionEdit->textControl()->setReadOnly(!writeCommandsEnabled());
    frmConclusionEdit->textControl()->setAcceptDrops(writeCommandsEnabled());
}

// Takes the phrase from the preview's document rather than from the node, which works because
// showSelectedPhrase keeps the preview in step. A group, having no phrase, inserts nothing.
void TFrameConclusionView::insertSelectedPhrase()
{
    if (!PhraseLibrary::carriesPhrase(selectedNode()) || !writeCommandsEnabled()) return;
    try {
        const QTextDocumentFragment phrase(frmPhraseEdit->textControl()->document());
        // textCursor() returns a copy, but inserting through it changes the document all the same;
        // selected text is replaced.
        frmConclusionEdit->textControl()->textCursor().insertFragment(phrase);
    } catch (const std::exception&) {
        notice(translated("Error al copiar texto"));
    }
}

void TFrameConclusionView::tvPhrasesChange()
{
    // Comes before the preview, so the commands are right even when the phrase cannot be shown.
    updateActions();
    try {
        showSelectedPhrase();
    } catch (const std::exception&) {
        notice(translated("Error al copiar texto"));
    }
}

void TFrameConclusionView::showSelectedPhrase()
{
    const QStandardItem* node = selectedNode();
    // For a group or no node the preview is disabled and emptied, so an earlier phrase does not
    // linger in it.
    const bool phrase = PhraseLibrary::carriesPhrase(node);
    frmPhraseEdit->setEnabled(phrase);
    frmPhraseEdit->loadText(phrase ? node->data(PhraseLibrary::PhraseRole).toByteArray().toStdString() : std::string());
}

void TFrameConclusionView::tvPhrasesContextPopup(const QPoint& at)
{
    const QModelIndex under = tvPhrases->indexAt(at);
    // A right click chooses the node under the mouse first, so the menu acts on what was clicked;
    // on empty space the current node stays.
    if (under.isValid()) tvPhrases->setCurrentIndex(under);
    updateActions();
    // The position is relative to the viewport, not to the tree, so the viewport has to map it.
    pmPhrases->popup(tvPhrases->viewport()->mapToGlobal(at));
}

// The level in the tree tells the kinds apart: a node without a parent is a group, one with a
// parent is a phrase. With no node both flags are false, and only adding a group stays possible.
void TFrameConclusionView::updateActions()
{
    const QStandardItem* node = selectedNode();
    const bool group = node && !node->parent();
    const bool phrase = node && node->parent();
    for (QAction* a : {acEditNode, acDelNode, acAddItem})
        a->setEnabled(group);
    for (QAction* a : {acEditItem, acDelItem, acNodeMoveDown, acNodeMoveUp})
        a->setEnabled(phrase);
}

TFormPhraseEdit& TFrameConclusionView::phraseDialog()
{
    // Created at the first use and then kept; the pane is its parent and deletes it.
    if (!formPhraseEdit) formPhraseEdit = new TFormPhraseEdit(this);
    return *formPhraseEdit;
}

// Opens the dialog on the node's title and text. Accepting it writes only the title; the caller
// must then call storeEditedPhrase for the text, while the dialog still holds it. Cancelling
// leaves the node as it was.
bool TFrameConclusionView::runPhraseDialog(QStandardItem* node)
{
    TFormPhraseEdit& dialog = phraseDialog();
    const QByteArray phrase = node->data(PhraseLibrary::PhraseRole).toByteArray();
    dialog.setPhraseStream(&phrase);
    dialog.titleEdit()->setText(node->text());
    dialog.editor()->setEnabled(true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The dialog was given the address of a local array, so it is withdrawn before the array goes
    // out of scope.
    dialog.setPhraseStream(nullptr);
    if (accepted) node->setText(dialog.titleEdit()->text());
    return accepted;
}

void TFrameConclusionView::storeEditedPhrase()
{
    // The editor's rich text whole: no terminating byte to drop, as this writer adds none.
    QStandardItem* node = selectedNode();
    // Writes to the tree's current node, not to the one the dialog was opened for, so the edited
    // phrase must still be the current one.
    if (node) node->setData(QByteArray::fromStdString(phraseDialog().editor()->richText()), PhraseLibrary::PhraseRole);
}

void TFrameConclusionView::acAddNodeExecute()
{
    // A null parent makes the new node a group. It gets its name in place, since the editor opens
    // on it at once.
    QStandardItem* node = phraseLibrary().addNode(nullptr);
    select(node);
    tvPhrases->edit(node->index());
}

void TFrameConclusionView::acEditNodeExecute()
{
    if (const QStandardItem* node = selectedNode()) tvPhrases->edit(node->index());
}

void TFrameConclusionView::acDelNodeExecute()
{
    const QStandardItem* node = selectedNode();
    if (!node || node->parent()) return;
    if (notice(translated("¿Desea eliminar el grupo y sus frases?"), MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // Removing the row deletes the group's phrases with it, hence the question before.
    phraseLibrary().removeRow(node->row());
}

void TFrameConclusionView::acAddItemExecute()
{
    QStandardItem* group = selectedNode();
    if (!group || group->parent()) return;
    // The phrase joins the tree before the dialog opens, because storeEditedPhrase needs it to be
    // the current node.
    QStandardItem* node = phraseLibrary().addNode(group);
    tvPhrases->expand(group->index());
    select(node);
    try {
        if (runPhraseDialog(node)) {
            storeEditedPhrase();
            // The node was selected while still empty, and storing its text does not change the
            // selection, so the preview has to be refreshed by hand.
            showSelectedPhrase();
            return;
        }
    } catch (const std::exception&) {
        notice(translated("Error al copiar texto"));
    }
    // Reached after a cancelled dialog and after an error alike, so no half-made phrase stays in
    // the group.
    group->removeRow(node->row());
}

void TFrameConclusionView::acEditItemExecute()
{
    QStandardItem* node = selectedNode();
    if (!node || !node->parent() || !runPhraseDialog(node)) return;
    try {
        storeEditedPhrase();
    } catch (const std::exception&) {
        notice(translated("Error al guardar frase."));
    }
    // Also runs after a failed store, so the preview shows what the node really holds.
    showSelectedPhrase();
}

void TFrameConclusionView::acDelItemExecute()
{
    QStandardItem* node = selectedNode();
    // A phrase goes without a question, unlike a group with all its phrases.
    if (node && node->parent()) node->parent()->removeRow(node->row());
}

void TFrameConclusionView::acNodeMoveDownExecute()
{
    // Only past a phrase of the same group: the last phrase of a group stays its last.
    QStandardItem* node = selectedNode();
    if (!node || !node->parent() || node->row() + 1 >= node->parent()->rowCount()) return;
    QStandardItem* parent = node->parent();
    // Lifts the following phrase above this one instead of moving this one, so the selected node
    // never leaves the model and stays current. With the node at row 1, row 2 is taken out and put
    // back at row 1, which leaves the node at row 2.
    parent->insertRow(node->row(), parent->takeRow(node->row() + 1));
}

void TFrameConclusionView::acNodeMoveUpExecute()
{
    QStandardItem* node = selectedNode();
    if (!node || node->row() == 0) return;
    // Qt gives a top-level item a null parent, so the model's invisible root stands in for it.
    QStandardItem* parent = node->parent() ? node->parent() : phraseLibrary().invisibleRootItem();
    // Kept before the move, as an item that has been taken out no longer has a row.
    const int row = node->row();
    parent->insertRow(row - 1, parent->takeRow(row));
    // Taking the node out moved the tree's current index elsewhere, so the node is selected again
    // at its new place: from row 2 it is now at row 1.
    select(parent->child(row - 1));
}

// Starts the phrase drags on the tree's viewport and receives them on the conclusion's. Returning
// true ends an event here, while false lets the watched control handle it as usual.
bool TFrameConclusionView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvPhrases->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only the position is noted. The press still reaches the tree, which makes the
            // pressed node current, so that the later move drags that one.
            if (mouse->button() == Qt::LeftButton) dragStart = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A drag begins only past the platform's start distance, so a slightly shaky click
            // remains a click.
            if ((mouse->buttons() & Qt::LeftButton) && selectedNode() &&
                (mouse->position().toPoint() - dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                auto* drag = new QDrag(tvPhrases);
                auto* data = new QMimeData;
                data->setData(kDragFormat, dragMark(tvPhrases));
                drag->setMimeData(data);
                // Blocks until the drop or its cancelling. The data carries only the tree's mark;
                // which phrase is meant is read from the current node at the drop.
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
        return false;
    }
    if (watched == frmConclusionEdit->textControl()->viewport()) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // frmConclusionEditrichEditTextDragOver: only this pane's tree's drags, which the text control
                // itself would refuse (they carry no text).
                auto* drag = static_cast<QDropEvent*>(event);
                if (fromPhraseTree(*drag, tvPhrases))
                    drag->acceptProposedAction();
                else
                    drag->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                // A foreign drop is swallowed, so the text control never inserts its content.
                if (!fromPhraseTree(*drop, tvPhrases)) return true;
                runCommand("TFrameConclusionView", "frmConclusionEditrichEditTextDragDrop", [this, drop] {
                    QTextEdit* text = frmConclusionEdit->textControl();
                    // Moves the cursor to where the phrase was dropped, since insertSelectedPhrase
                    // inserts at the cursor. A dragged group comes this far but inserts nothing.
                    text->setTextCursor(text->cursorForPosition(drop->position().toPoint()));
                    insertSelectedPhrase();
                });
                drop->acceptProposedAction();
                return true;
            }
            default:
                return false;
        }
    }
    return TFrameStudyView::eventFilter(watched, event);
}

// The tree itself stays. Inserting keeps working with the preview hidden, because its document
// still follows the selection.
void TFrameConclusionView::setPhraseToolsVisible(bool visible)
{
    for (QWidget* tool : std::initializer_list<QWidget*>{frmPhraseEdit, ToolButton1, ToolButton2, ToolButton3})
        tool->setVisible(visible);
}
