/*
 * Lets the user edit a list of strings in a dialog. The constructor fills a list widget from the
 * caller's list, the handlers change that widget alone, and btOKClick writes its rows back.
 * editing_ says whether the text field holds a new entry, a changed one or neither, and
 * acEditUpdate derives the state of the controls from it and from the current row. Signals
 * therefore run their handler first and acEditUpdate after it, mostly through handle.
 */
#include "ui/settings/FormAuxConfig.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/StringList.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/settings/SettingsDialog.h"

namespace {

// The text is stored but not drawn, because the button style is icon only. The icon comes from the
// parent's style, so parent must not be null.
QToolButton* glyphButton(const char* name, const char* text, QStyle::StandardPixmap glyph, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

}  // namespace

TFormAuxConfig::TFormAuxConfig(QWidget* owner, const QString& title, StringList& list) : QDialog(owner), list_(list)
{
    setObjectName("FormAuxConfig");
    lAuxName = new QLabel(this);
    lAuxName->setObjectName("lAuxName");
    QFont bold = lAuxName->font();
    bold.setBold(true);
    lAuxName->setFont(bold);
    lbAuxTable = new QListWidget(this);
    lbAuxTable->setObjectName("lbAuxTable");
    for (const std::string& entry : list_)
        lbAuxTable->addItem(QString::fromStdString(entry));
    edAuxItem = new QLineEdit(this);
    edAuxItem->setObjectName("edAuxItem");
    edAuxItem->setEnabled(false);
    sbCheck = glyphButton("sbCheck", "", QStyle::SP_DialogApplyButton, this);
    setHint(sbCheck, "Confirmar");
    sbCancel = glyphButton("sbCancel", "", QStyle::SP_DialogCancelButton, this);
    setHint(sbCancel, "Descartar");
    SpeedButton1 = glyphButton("SpeedButton1", ">", QStyle::SP_ArrowUp, this);
    SpeedButton2 = glyphButton("SpeedButton2", "<", QStyle::SP_ArrowDown, this);
    acAdd = new QAction("Agregar", this);
    acAdd->setObjectName("acAdd");
    acEdit = new QAction("Editar", this);
    acEdit->setObjectName("acEdit");
    btAdd = pushButton("btAdd", "Agregar", this);
    btEdit = pushButton("btEdit", "Editar", this);
    btDelete = pushButton("btDelete", "Eliminar", this);
    btOK = pushButton("btOK", "&Aceptar", this);
    btOK->setDefault(true);
    btCancel = pushButton("btCancel", "Cancelar", this);

    // The buttons only trigger the actions, so the work hangs on the action whichever way it is
    // triggered.
    connect(btAdd, &QPushButton::clicked, acAdd, &QAction::trigger);
    connect(btEdit, &QPushButton::clicked, acEdit, &QAction::trigger);
    // Both actions call acEditUpdate themselves: handle takes handlers without arguments, and
    // acEditExecute needs the mode.
    connect(acAdd, &QAction::triggered, this, [this] {
        runCommand("TFormAuxConfig", "acEditExecute", [this] { acEditExecute(Editing::adding); });
        acEditUpdate();
    });
    connect(acEdit, &QAction::triggered, this, [this] {
        runCommand("TFormAuxConfig", "acEditExecute", [this] { acEditExecute(Editing::editing); });
        acEditUpdate();
    });
    connect(lbAuxTable, &QListWidget::itemClicked, this,
            [this] { handle("lbAuxTableClick", &TFormAuxConfig::lbAuxTableClick); });
    // This fires for row changes made in code too, so acEditUpdate can run in the middle of a
    // handler, while editing_ still has its earlier value.
    connect(lbAuxTable, &QListWidget::currentRowChanged, this, [this] { acEditUpdate(); });
    connect(sbCheck, &QToolButton::clicked, this, [this] { handle("sbCheckClick", &TFormAuxConfig::sbCheckClick); });
    connect(sbCancel, &QToolButton::clicked, this, [this] { handle("sbCancelClick", &TFormAuxConfig::sbCancelClick); });
    connect(btDelete, &QPushButton::clicked, this, [this] { handle("btDeleteClick", &TFormAuxConfig::btDeleteClick); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        runCommand("TFormAuxConfig", "SpeedButton1Click", [this] { moveSelected(-1); });
        acEditUpdate();
    });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        runCommand("TFormAuxConfig", "SpeedButton2Click", [this] { moveSelected(1); });
        acEditUpdate();
    });
    connect(btOK, &QPushButton::clicked, this, [this] { handle("btOKClick", &TFormAuxConfig::btOKClick); });
    connect(btCancel, &QPushButton::clicked, this,
            [this] { runCommand("TFormAuxConfig", "btCancelClick", [this] { reject(); }); });

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(edAuxItem, 1);
    editRow->addWidget(sbCheck);
    editRow->addWidget(sbCancel);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(SpeedButton1);
    moves->addWidget(SpeedButton2);
    moves->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lbAuxTable, 1);
    listRow->addLayout(moves);
    auto* commands = new QHBoxLayout;
    commands->addWidget(btAdd);
    commands->addWidget(btEdit);
    commands->addWidget(btDelete);
    commands->addStretch();
    commands->addWidget(btOK);
    commands->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lAuxName);
    layout->addLayout(editRow);
    layout->addLayout(listRow, 1);
    layout->addLayout(commands);
    resize(460, 360);
    translateWidgets(this);
    // The title is the caller's, already in the language shown.
    setWindowTitle(title);
    lAuxName->setText(title);
    acEditUpdate();
}

// The update comes after the handler because it reads the editing_ and current row that the
// handler leaves behind.
void TFormAuxConfig::handle(const char* operation, void (TFormAuxConfig::*handler)())
{
    runCommand("TFormAuxConfig", operation, [this, handler] { (this->*handler)(); });
    acEditUpdate();
}

// Runs at each showing, so FormShow selects the first row again when the dialog is reopened.
// Without a parent the position is left alone.
void TFormAuxConfig::showEvent(QShowEvent* event)
{
    // Centred on its owner's window, the main window.
    if (const QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
    handle("FormShow", &TFormAuxConfig::FormShow);
}

// Selecting row 0 also brings its text into the field, through currentRowChanged and acEditUpdate.
// An empty list keeps row -1, which leaves acEdit disabled.
void TFormAuxConfig::FormShow()
{
    if (lbAuxTable->count() > 0) lbAuxTable->setCurrentRow(0);
    lbAuxTable->setFocus();
}

// Delete and the arrows stay enabled with no row selected; their handlers return without a change
// in that case.
void TFormAuxConfig::acEditUpdate()
{
    const bool editing = editing_ != Editing::none;
    const bool selected = lbAuxTable->currentRow() >= 0;
    acAdd->setEnabled(!editing);
    // Only an entry that is there can be edited.
    acEdit->setEnabled(!editing && selected);
    btAdd->setEnabled(acAdd->isEnabled());
    btEdit->setEnabled(acEdit->isEnabled());
    btDelete->setEnabled(!editing);
    sbCheck->setEnabled(editing);
    sbCancel->setEnabled(editing);
    lbAuxTable->setEnabled(!editing);
    SpeedButton1->setEnabled(!editing);
    SpeedButton2->setEnabled(!editing);
    edAuxItem->setEnabled(editing);
    // Without the condition, the update that follows acAdd would put the selected entry's text
    // back into the field acEditExecute has just cleared.
    if (!editing) edAuxItem->setText(selected ? lbAuxTable->currentItem()->text() : QString());
}

void TFormAuxConfig::lbAuxTableClick()
{
    if (lbAuxTable->currentRow() < 0 && lbAuxTable->count() > 0) lbAuxTable->setCurrentRow(0);
}

void TFormAuxConfig::acEditExecute(Editing editing)
{
    editing_ = editing;
    // A disabled widget cannot take the focus, and acEditUpdate enables the field only after this
    // handler, so it is enabled here first.
    edAuxItem->setEnabled(true);
    if (editing == Editing::adding) edAuxItem->clear();
    edAuxItem->setFocus();
}

// Adding appends a row, while editing overwrites the current one. The current row cannot be
// changed by hand in between, because acEditUpdate disables the list.
void TFormAuxConfig::sbCheckClick()
{
    if (editing_ == Editing::adding) {
        lbAuxTable->addItem(edAuxItem->text());
        // The new entry becomes the current one: with 3 entries before, it lands in row 3 and the
        // count is 4.
        lbAuxTable->setCurrentRow(lbAuxTable->count() - 1);
    } else if (QListWidgetItem* item = lbAuxTable->currentItem()) {
        item->setText(edAuxItem->text());
    }
    editing_ = Editing::none;
    lbAuxTable->setFocus();
}

// The typed text needs no clearing here: once editing_ is none, the next acEditUpdate replaces it
// with the selected entry's text.
void TFormAuxConfig::sbCancelClick()
{
    editing_ = Editing::none;
    lbAuxTable->setFocus();
}

void TFormAuxConfig::btDeleteClick()
{
    const int row = lbAuxTable->currentRow();
    if (row < 0) return;
    delete lbAuxTable->takeItem(row);
    // Taking an item out makes Qt choose another current row. Clearing it means a second click on
    // Delete removes nothing until the user selects an entry.
    lbAuxTable->setCurrentRow(-1);
}

// step is -1 for up and 1 for down. A move past either end, or with no row selected, does nothing.
void TFormAuxConfig::moveSelected(int step)
{
    const int row = lbAuxTable->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= lbAuxTable->count()) return;
    // The target is a position in the list after the removal. Moving row 3 of 5 down gives 4: four
    // items remain, and inserting at 4 appends.
    lbAuxTable->insertItem(to, lbAuxTable->takeItem(row));
    lbAuxTable->setCurrentRow(to);
}

void TFormAuxConfig::btOKClick()
{
    // An entry still being typed is kept, as its confirm button would keep it.
    if (editing_ != Editing::none) sbCheckClick();
    // The pending entry has to be in the widget before this point, or the copy made below would
    // miss it.
    list_.clear();
    for (int row = 0; row < lbAuxTable->count(); ++row)
        list_.add(lbAuxTable->item(row)->text().toStdString());
    accept();
}
