/*
 * Keeps the list of report headings, with the list widget as the working copy between the fields
 * and the database. Accepting an edit, deleting and choosing a default follow one path: take the
 * headings with rows(), change that vector, put it back with setRows() and call save(), which
 * stores what the list then holds. The institution settings go along only when the change touches
 * the heading they come from. setRows() destroys the list's items, so the handlers go on with a
 * row number afterwards. editing_ decides which controls work, and adding tells btOKClick()
 * whether to append or replace.
 */
#include "ui/settings/FormInstitutionDataConfig.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "platform/qt/PictureLoader.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/settings/SettingsDialog.h"

namespace {

// The selected text lies under this role beside the name, outside the visible texts. setRows() and
// rows() carry it unchanged, while isDefault() and HeadingRowDelegate look for exactly "true".
constexpr int kSelectedRole = Qt::UserRole;
// The one-pixel box frame takes two pixels from each measure. So 102 x 102 leaves 100 x 100 for
// the logo, and 127 x 42 leaves 125 x 40 for the signature, half of the 250 x 80 named beside it.
const QSize kLogoSize(102, 102);
const QSize kSignSize(127, 42);
constexpr const char* kPictureFilter = "Imágenes (*.jpg *.jpeg *.png *.bmp);;Todos los archivos (*)";

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

bool printsSign(const std::string& printSign)
{
    // Older tables wrote "true"; this dialog writes "1".
    return printSign == "1" || QString::fromStdString(printSign).compare("true", Qt::CaseInsensitive) == 0;
}

// A null item counts as not default, so callers may pass currentItem() as it comes.
bool isDefault(const QTreeWidgetItem* item)
{
    return item && item->data(TFormInstitutionDataConfig::colName, kSelectedRole).toString() == "true";
}

QLineEdit* lineEdit(const char* name, QWidget* parent, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}

// A preview box of the Part's size with its picture stretched over it; the picture is hidden when
// there is none, the box stays.
QLabel* previewBox(const char* name, QSize size, QWidget* parent, QFrame*& box)
{
    box = new QFrame(parent);
    box->setFrameShape(QFrame::Box);
    box->setFixedSize(size);
    auto* picture = new QLabel(box);
    picture->setObjectName(name);
    picture->setScaledContents(true);
    // The box has no layout, so the picture is placed by hand. contentsRect() gives the inside of
    // the frame only once the frame shape and the fixed size are set.
    picture->setGeometry(box->contentsRect());
    picture->hide();
    return picture;
}

// The memo's lines, whatever line ends were pasted into it.
QStringList memoLines(const QPlainTextEdit* memo)
{
    QString text = memo->toPlainText();
    // The pair must go before the single '\r'. In the other order "A\r\nB" would become "A\n\nB"
    // and gain an empty line between the two.
    text.replace("\r\n", "\n").replace('\r', '\n');
    return text.split('\n');
}

std::string memoLine(const QPlainTextEdit* memo, int line)
{
    const QStringList lines = memoLines(memo);
    return line < lines.size() ? lines[line].toStdString() : std::string();
}

void traceAndShow(const Exception& failure)
{
    Traza::instancia()->imprimir("fInstitutionDataConfig.Error al guardar los rótulos: " + failure.message());
    notifier().showMessage(failure.message(), MessageType::Error, MessageButtons::Ok);
}

}  // namespace

// The order matters to btDelClick(), which reaches printSign as the last pair. The selected flag
// is left out, as it belongs to the table alone.
std::vector<std::pair<std::string, std::string>> headingSettings(const Ergo::HeadingData& heading)
{
    return {{"institution/name", heading.name},          {"institution/department", heading.department},
            {"institution/data[0]", heading.data0},      {"institution/data[1]", heading.data1},
            {"institution/logo", heading.logo},          {"institution/sign", heading.sign},
            {"institution/printSign", heading.printSign}};
}

void HeadingRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills the option from the model, font included, so the weight is set after it
    // or it would be overwritten.
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the name column holds the flag, so each cell asks its sibling there. That way the whole
    // row turns bold and not just the name.
    const bool bold =
        index.siblingAtColumn(TFormInstitutionDataConfig::colName).data(kSelectedRole).toString() == "true";
    option->font.setBold(bold);
}

TFormInstitutionDataConfig::TFormInstitutionDataConfig(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormInstitutionDataConfig");
    setWindowTitle("Datos institucionales");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The list panel.
    auto* caption = boldLabel("Datos del membrete del informe", this);
    lvHeadings = new QTreeWidget(this);
    lvHeadings->setObjectName("lvHeadings");
    lvHeadings->setRootIsDecorated(false);
    lvHeadings->setSelectionMode(QAbstractItemView::SingleSelection);
    lvHeadings->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHeadings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These labels follow the order of the Column enum, which setRows() and rows() use to place
    // and read the texts.
    lvHeadings->setHeaderLabels({"Nombre de la institución", "Departamento / servicio / responsable",
                                 "Datos adicionales (línea 1)", "Datos adicionales (Línea 2)", "Logo", "Sign",
                                 "default"});
    for (int column = colName; column <= colData1; ++column)
        lvHeadings->setColumnWidth(column, 200);
    // The hidden columns still carry the logo, the signature and the print flag. rows() reads them
    // back from there, so removing one would lose that value at the next save.
    for (int column = colLogo; column < columnCount; ++column)
        lvHeadings->setColumnHidden(column, true);
    headingDelegate = new HeadingRowDelegate(lvHeadings);
    lvHeadings->setItemDelegate(headingDelegate);
    // Six rows at least, so a long list is browsed without scrolling at every step.
    lvHeadings->setMinimumHeight(lvHeadings->fontMetrics().height() * 8);
    btAdd = pushButton("btAdd", "Agregar", this);
    btEdit = pushButton("btEdit", "Editar", this);
    btDel = pushButton("btDel", "Eliminar", this);
    btDefault = pushButton("btDefault", "Predeterminado", this);

    // The edit panel.
    edName = lineEdit("edName", this);
    edDepartment = lineEdit("edDepartment", this);
    memoData = new QPlainTextEdit(this);
    memoData->setObjectName("memoData");
    memoData->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoData->setFixedHeight(memoData->fontMetrics().lineSpacing() * 2 + 2 * memoData->frameWidth() + 12);
    // Read-only even while editing, as is edSign: a path comes in through choosePicture(), which
    // refreshes the preview at the same time.
    edLogo = lineEdit("edLogo", this, true);
    Button1 = new QToolButton(this);
    Button1->setObjectName("Button1");
    Button1->setText("...");
    QFrame* logoBox = nullptr;
    imgLogo = previewBox("imgLogo", kLogoSize, this, logoBox);
    edSign = lineEdit("edSign", this, true);
    Button2 = new QToolButton(this);
    Button2->setObjectName("Button2");
    Button2->setText("...");
    QFrame* signBox = nullptr;
    imgSign = previewBox("imgSign", kSignSize, this, signBox);
    cbPrintSign = new QCheckBox("Imprimir rúbrica", this);
    cbPrintSign->setObjectName("cbPrintSign");
    btOK = pushButton("btOK", "Aceptar", this);
    btCancel = pushButton("btCancel", "Cancelar", this);
    btClose = pushButton("btClose", "Cerrar", this);

    connect(lvHeadings, &QTreeWidget::itemSelectionChanged, this,
            [this] { handle("lvHeadingsSelectItem", &TFormInstitutionDataConfig::lvHeadingsSelectItem); });
    connect(btAdd, &QPushButton::clicked, this,
            [this] { handle("btAddClick", &TFormInstitutionDataConfig::btAddClick); });
    connect(btEdit, &QPushButton::clicked, this,
            [this] { handle("btEditClick", &TFormInstitutionDataConfig::btEditClick); });
    connect(btDel, &QPushButton::clicked, this,
            [this] { handle("btDelClick", &TFormInstitutionDataConfig::btDelClick); });
    connect(btDefault, &QPushButton::clicked, this,
            [this] { handle("btDefaultClick", &TFormInstitutionDataConfig::btDefaultClick); });
    connect(btOK, &QPushButton::clicked, this, [this] { handle("btOKClick", &TFormInstitutionDataConfig::btOKClick); });
    connect(btCancel, &QPushButton::clicked, this,
            [this] { handle("btCancelClick", &TFormInstitutionDataConfig::btCancelClick); });
    // Close needs no handler of its own. It leaves without saving, since the table is written by
    // save() alone.
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(memoData, &QPlainTextEdit::textChanged, this,
            [this] { handle("memoDataChange", &TFormInstitutionDataConfig::memoDataChange); });
    connect(Button1, &QToolButton::clicked, this,
            [this] { handle("Button1Click", &TFormInstitutionDataConfig::Button1Click); });
    connect(Button2, &QToolButton::clicked, this,
            [this] { handle("Button2Click", &TFormInstitutionDataConfig::Button2Click); });

    auto* toolbar = new QHBoxLayout;
    for (QPushButton* button : {btAdd, btEdit, btDel, btDefault})
        toolbar->addWidget(button);
    toolbar->addStretch();
    auto* listPanel = new QVBoxLayout;
    listPanel->addWidget(caption);
    listPanel->addWidget(lvHeadings, 1);
    listPanel->addLayout(toolbar);

    auto* fields = new QGridLayout;
    int row = 0;
    fields->addWidget(new QLabel("Nombre de la institución", this), row++, 0, 1, 3);
    fields->addWidget(edName, row++, 0, 1, 3);
    fields->addWidget(new QLabel("Departamento / servicio / responsable", this), row++, 0, 1, 3);
    fields->addWidget(edDepartment, row++, 0, 1, 3);
    fields->addWidget(new QLabel("Datos adicionales (dirección, teléfono, etc) - hasta 2 líneas", this), row++, 0, 1,
                      3);
    fields->addWidget(memoData, row++, 0, 1, 3);
    // The two pictures side by side, each with its path above its preview, so the list keeps its height.
    auto pictureBlock = [this](const char* label, QLineEdit* path, QToolButton* button, QFrame* box, const char* hint) {
        auto* pathRow = new QHBoxLayout;
        pathRow->addWidget(path, 1);
        pathRow->addWidget(button);
        auto* previewRow = new QHBoxLayout;
        previewRow->addWidget(box);
        previewRow->addWidget(new QLabel(hint, this), 0, Qt::AlignBottom);
        previewRow->addStretch();
        auto* block = new QVBoxLayout;
        block->addWidget(new QLabel(label, this));
        block->addLayout(pathRow);
        block->addLayout(previewRow);
        block->addStretch();
        return block;
    };
    auto* pictures = new QHBoxLayout;
    pictures->addLayout(
        pictureBlock("Logo de la institución - archivo de imagen", edLogo, Button1, logoBox, "100 x 100 ppp"), 1);
    pictures->addSpacing(16);
    pictures->addLayout(
        pictureBlock("Rúbrica del informe - archivo de imagen", edSign, Button2, signBox, "250 x 80 ppp"), 1);
    fields->addLayout(pictures, row++, 0, 1, 3);
    fields->setColumnStretch(0, 1);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(cbPrintSign);
    editButtons->addStretch();
    editButtons->addWidget(btOK);
    editButtons->addWidget(btCancel);
    fields->addLayout(editButtons, row, 0, 1, 3);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listPanel, 1);
    layout->addLayout(fields);
    layout->addLayout(closeRow);
    resize(860, 580);
    // Comes after the widgets have been made and placed, so that none of their texts is missed.
    translateWidgets(this);
}

// Single way into the handlers: runCommand() gets the class name, the operation name and the call.
// A new button should be connected through here too, with its handler's name as the operation.
void TFormInstitutionDataConfig::handle(const char* operation, void (TFormInstitutionDataConfig::*handler)())
{
    runCommand("TFormInstitutionDataConfig", operation, [this, handler] { (this->*handler)(); });
}

void TFormInstitutionDataConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    handle("FormShow", &TFormInstitutionDataConfig::FormShow);
}

void TFormInstitutionDataConfig::FormShow()
{
    // setRows() selects nothing, so the first row is chosen here, and its selection signal fills
    // the fields. An empty list sends no such signal, hence the explicit blank fill.
    setRows(ergoDatabase->getHeadingTable());
    if (lvHeadings->topLevelItemCount() > 0)
        lvHeadings->setCurrentItem(lvHeadings->topLevelItem(0));
    else
        fillFields(nullptr);
    setEditMode(false);
}

std::vector<Ergo::HeadingData> TFormInstitutionDataConfig::rows() const
{
    std::vector<Ergo::HeadingData> headings;
    for (int i = 0; i < lvHeadings->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvHeadings->topLevelItem(i);
        auto text = [item](int column) { return item->text(column).toStdString(); };
        // The values go by position and follow the order of HeadingData, where logo, sign and
        // printSign come before the two data lines. The columns are ordered differently, so
        // neither list can be copied from the other.
        headings.push_back({text(colName), text(colDepartment), text(colLogo), text(colSign), text(colPrintSign),
                            text(colData0), text(colData1),
                            item->data(colName, kSelectedRole).toString().toStdString()});
    }
    return headings;
}

void TFormInstitutionDataConfig::setRows(const std::vector<Ergo::HeadingData>& headings)
{
    // Without the blocker, clear() would report a changed selection and run lvHeadingsSelectItem()
    // halfway through the rebuild. The callers choose the current row afterwards, and any item
    // pointer taken before this call is dead.
    const QSignalBlocker blocker(lvHeadings);
    lvHeadings->clear();
    for (const Ergo::HeadingData& heading : headings) {
        auto* item = new QTreeWidgetItem(lvHeadings);
        // Indexed by Column, so the entries must stay in the enum's order: texts[2] is data0
        // because colData0 is 2.
        const std::string* texts[] = {&heading.name, &heading.department, &heading.data0,    &heading.data1,
                                      &heading.logo, &heading.sign,       &heading.printSign};
        for (int column = colName; column < columnCount; ++column)
            item->setText(column, qtext(*texts[column]));
        item->setData(colName, kSelectedRole, qtext(heading.selected));
    }
}

void TFormInstitutionDataConfig::lvHeadingsSelectItem()
{
    QTreeWidgetItem* item = lvHeadings->currentItem();
    // An item can be current without being selected. The fields then keep what they show and only
    // the buttons follow.
    if (!item || !item->isSelected()) {
        updateButtons();
        return;
    }
    const std::vector<Ergo::HeadingData> headings = rows();
    // rows() lists the items from top to bottom, so an item's index in the list is also its index
    // in the vector.
    fillFields(&headings[static_cast<std::size_t>(lvHeadings->indexOfTopLevelItem(item))]);
    updateButtons();
}

void TFormInstitutionDataConfig::fillFields(const Ergo::HeadingData* heading)
{
    // A null heading is shown as an empty one: blank fields, the signature box unticked and both
    // previews hidden.
    const Ergo::HeadingData empty;
    const Ergo::HeadingData& shown = heading ? *heading : empty;
    edName->setText(qtext(shown.name));
    edDepartment->setText(qtext(shown.department));
    {
        // Filling the memo is not typing, so memoDataChange() must not run for it. Empty data
        // lines are left out, so a heading without further data gives an empty memo and not a
        // blank line.
        const QSignalBlocker blocker(memoData);
        QStringList lines;
        if (!shown.data0.empty()) lines << qtext(shown.data0);
        if (!shown.data1.empty()) lines << qtext(shown.data1);
        memoData->setPlainText(lines.join('\n'));
        memoData->moveCursor(QTextCursor::Start);
    }
    edLogo->setText(qtext(shown.logo));
    edSign->setText(qtext(shown.sign));
    cbPrintSign->setChecked(printsSign(shown.printSign));
    showPicture(imgLogo, edLogo);
    showPicture(imgSign, edSign);
}

void TFormInstitutionDataConfig::showPicture(QLabel* preview, const QLineEdit* path)
{
    // The preview's parent is the box made by previewBox(), whose size does not change. An empty
    // image, as when no picture could be had, hides the label and leaves the frame in place.
    const QImage picture = loadPicture(path->text().toStdString(), preview->parentWidget()->size());
    preview->setPixmap(QPixmap::fromImage(picture));
    preview->setVisible(!picture.isNull());
}

void TFormInstitutionDataConfig::setEditMode(bool on)
{
    // Set before updateButtons(), which reads it to decide whether the row commands may be used.
    editing_ = on;
    for (QWidget* field : std::initializer_list<QWidget*>{edName, edDepartment, memoData, edLogo, Button1, edSign,
                                                          Button2, cbPrintSign, btOK, btCancel})
        field->setEnabled(on);
    lvHeadings->setEnabled(!on);
    btAdd->setEnabled(!on);
    updateButtons();
    // Focus moves last, because a disabled widget does not accept it and the target has only just
    // been enabled.
    if (on)
        edName->setFocus();
    else
        lvHeadings->setFocus();
}

void TFormInstitutionDataConfig::updateButtons()
{
    const QTreeWidgetItem* item = lvHeadings->currentItem();
    // Edit, delete and default act on a selected row, and none of them may run while the fields
    // hold unsaved text.
    const bool selected = !editing_ && item && item->isSelected();
    btEdit->setEnabled(selected);
    btDel->setEnabled(selected);
    btDefault->setEnabled(selected);
}

void TFormInstitutionDataConfig::btAddClick()
{
    // The list keeps its selection while a new heading is typed, so btCancelClick() can return to
    // the heading shown before.
    fillFields(nullptr);
    setEditMode(true);
    adding = true;
}

void TFormInstitutionDataConfig::btEditClick()
{
    setEditMode(true);
    adding = false;
}

void TFormInstitutionDataConfig::btCancelClick()
{
    QTreeWidgetItem* item = lvHeadings->currentItem();
    if (item && item->isSelected()) {
        // Nothing typed reaches the list before btOKClick(), so filling the fields from the
        // selected row again is enough to undo the edit.
        const std::vector<Ergo::HeadingData> headings = rows();
        fillFields(&headings[static_cast<std::size_t>(lvHeadings->indexOfTopLevelItem(item))]);
    } else {
        fillFields(nullptr);
    }
    setEditMode(false);
}

// No field shows the selected flag, so the caller supplies it. The print flag comes out as "1" or
// "0", which turns an older "true" into "1" once the heading is saved again.
Ergo::HeadingData TFormInstitutionDataConfig::headingFromFields(const std::string& selected) const
{
    return {edName->text().toStdString(),
            edDepartment->text().toStdString(),
            edLogo->text().toStdString(),
            edSign->text().toStdString(),
            cbPrintSign->isChecked() ? "1" : "0",
            memoLine(memoData, 0),
            memoLine(memoData, 1),
            selected};
}

std::string TFormInstitutionDataConfig::nameRefusal(int row) const
{
    const QString name = edName->text().trimmed();
    if (name.isEmpty()) return "Debe ingresar un nombre válido";
    // Skips the heading's own row, so it may keep its name; with row -1 no row is skipped. Both
    // sides are compared trimmed and without regard to capitals: " clínica sur " is refused when
    // another row holds "Clínica Sur".
    for (int i = 0; i < lvHeadings->topLevelItemCount(); ++i)
        if (i != row && lvHeadings->topLevelItem(i)->text(colName).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return "Ya existe un rótulo con ese nombre";
    return {};
}

void TFormInstitutionDataConfig::btOKClick()
{
    QTreeWidgetItem* item = lvHeadings->currentItem();
    // -1 stands for a new heading. An edit without a current item also gets -1, and the next line
    // then leaves without doing anything.
    const int row = adding || !item ? -1 : lvHeadings->indexOfTopLevelItem(item);
    if (!adding && row < 0) return;
    if (const std::string refused = nameRefusal(row); !refused.empty()) {
        showRefusal(refused);
        edName->setFocus();
        return;
    }
    std::vector<Ergo::HeadingData> headings = rows();
    // A second copy, because headings is changed below and save() needs the untouched list to put
    // back after a failure.
    const std::vector<Ergo::HeadingData> before = headings;
    std::vector<std::pair<std::string, std::string>> settings;
    if (adding) {
        // A new heading is never the default at first, so no settings are written for it.
        headings.push_back(headingFromFields("false"));
    } else {
        Ergo::HeadingData& edited = headings[static_cast<std::size_t>(row)];
        // The settings follow the heading they came from: the default one, or the one they name.
        if (isDefault(item) || edited.name == ergoDatabase->readConfig("institution/name"))
            settings = headingSettings(headingFromFields(edited.selected));
        // Replaced only now, since the test above needs the old name: renaming "A" to "B" while
        // the settings name "A" must still update them. The selected flag is carried over, so an
        // edit does not change which heading is the default.
        edited = headingFromFields(edited.selected);
    }
    // save() takes the table from the list, so the new rows must be in it first.
    setRows(headings);
    if (!save(before, settings)) {
        // save() has rebuilt the old list without a current item. NoUpdate makes the row current
        // without selecting it, so no selection signal refills the fields: the typed text stays,
        // and a second OK still finds its row.
        lvHeadings->setCurrentItem(row >= 0 ? lvHeadings->topLevelItem(row) : nullptr, 0,
                                   QItemSelectionModel::NoUpdate);
        return;
    }
    // A new heading was appended, so it is the last row: with three headings before, the list now
    // has four and row 3 is shown.
    const int shown = adding ? lvHeadings->topLevelItemCount() - 1 : row;
    setEditMode(false);
    lvHeadings->setCurrentItem(lvHeadings->topLevelItem(shown));
    // Shows the row as it was stored, and sets the buttons now that editing has ended.
    lvHeadingsSelectItem();
}

bool TFormInstitutionDataConfig::save(const std::vector<Ergo::HeadingData>& before,
                                      const std::vector<std::pair<std::string, std::string>>& settings)
{
    // A reference to the database's own table, the one saveHeadings() stores, so assigning to it
    // changes the table in memory. tableBefore has to be a copy for the same reason.
    std::vector<Ergo::HeadingData>& table = ergoDatabase->getHeadingTable();
    const std::vector<Ergo::HeadingData> tableBefore = table;
    std::vector<std::pair<std::string, std::string>> settingsBefore;
    // The old values are read before anything is written, as they are the only source for putting
    // the settings back.
    for (const auto& [key, value] : settings)
        settingsBefore.push_back({key, ergoDatabase->readConfig(key.c_str())});
    bool settingsWritten = false;
    try {
        // The settings go first and the table second. If the table then fails, settingsWritten
        // tells the handler that there are settings to undo; if the settings themselves fail, that
        // step is skipped.
        if (!settings.empty()) {
            ergoDatabase->writeConfigs(settings);
            settingsWritten = true;
        }
        table = rows();
        ergoDatabase->saveHeadings();
        return true;
    } catch (const Exception& failure) {
        // Memory and list go back before the message is shown, so the dialog behind it already
        // displays the old headings.
        table = tableBefore;
        setRows(before);
        if (settingsWritten) {
            try {
                ergoDatabase->writeConfigs(settingsBefore);
            } catch (const Exception& second) {
                // A failure while undoing is only traced. The user is told of the first one, which
                // is why the save did not happen.
                Traza::instancia()->imprimir("fInstitutionDataConfig.Error al guardar los rótulos: " +
                                             second.message());
            }
        }
        traceAndShow(failure);
        return false;
    }
}

void TFormInstitutionDataConfig::btDelClick()
{
    QTreeWidgetItem* item = lvHeadings->currentItem();
    if (!item || !item->isSelected()) return;
    if (notifier().showMessage(translated("¿Desea eliminar este rótulo?"), MessageType::Confirmation,
                               MessageButtons::YesNo, translated("Atención")) != MessageAnswer::Yes)
        return;
    std::vector<Ergo::HeadingData> headings = rows();
    const std::vector<Ergo::HeadingData> before = headings;
    const int row = lvHeadings->indexOfTopLevelItem(item);
    std::vector<std::pair<std::string, std::string>> settings;
    // Without its default heading the reports have nothing to print, so the seven settings are
    // emptied, with the print flag, last in the list, set to "0". Deleting another heading leaves
    // the settings alone.
    if (isDefault(item)) {
        settings = headingSettings({});
        settings.back().second = "0";
    }
    headings.erase(headings.begin() + row);
    setRows(headings);
    if (!save(before, settings)) {
        // The old list is back, so the same number finds the same heading, and selecting it
        // refills the fields.
        lvHeadings->setCurrentItem(lvHeadings->topLevelItem(row));
        return;
    }
    // No row is selected after a deletion. The fields are cleared to match, and updateButtons()
    // switches the row commands off until another is chosen.
    fillFields(nullptr);
    lvHeadings->setFocus();
    updateButtons();
}

void TFormInstitutionDataConfig::btDefaultClick()
{
    QTreeWidgetItem* item = lvHeadings->currentItem();
    if (!item || !item->isSelected()) return;
    const int row = lvHeadings->indexOfTopLevelItem(item);
    std::vector<Ergo::HeadingData> headings = rows();
    const std::vector<Ergo::HeadingData> before = headings;
    // Every row is written, which leaves exactly one default: choosing row 1 of three gives
    // "false", "true", "false".
    for (std::size_t i = 0; i < headings.size(); ++i)
        headings[i].selected = static_cast<int>(i) == row ? "true" : "false";
    setRows(headings);
    // Outside editing the fields show the selected row, so they can supply the settings. The
    // answer is not needed: after success or failure the list has the same rows in the same order,
    // and the same one is chosen again.
    save(before, headingSettings(headingFromFields("true")));
    // The fields already show this heading, so the selection signal is held back; the repaint then
    // brings the bold type to the new default row.
    const QSignalBlocker blocker(lvHeadings);
    lvHeadings->setCurrentItem(lvHeadings->topLevelItem(row));
    lvHeadings->viewport()->update();
}

void TFormInstitutionDataConfig::memoDataChange()
{
    const QStringList lines = memoLines(memoData);
    // Up to two lines pass untouched, which keeps the cursor where the user is typing.
    if (lines.size() <= 2 && !memoData->toPlainText().contains('\r')) return;
    // setPlainText() would send textChanged again and call this handler from within itself.
    // Pasting "A\nB\nC" leaves "A\nB", with the cursor at the end.
    const QSignalBlocker blocker(memoData);
    memoData->setPlainText(lines.mid(0, 2).join('\n'));
    memoData->moveCursor(QTextCursor::End);
}

void TFormInstitutionDataConfig::choosePicture(QLineEdit* path, QLabel* preview, const char* title)
{
    const std::string current = path->text().toStdString();
    // The file dialog starts from the present picture only if that file is still there; otherwise
    // it gets an empty start.
    const bool exists = !current.empty() && QFileInfo(path->text()).isFile();
    const std::optional<std::string> chosen =
        fileDialogs().openFileName(translated(title), translated(kPictureFilter), exists ? current : std::string());
    // No choice means the dialog was cancelled, so path and preview stay as they are.
    if (!chosen) return;
    path->setText(qtext(*chosen));
    showPicture(preview, path);
}

void TFormInstitutionDataConfig::Button1Click()
{
    choosePicture(edLogo, imgLogo, "Logo de la institución");
}

void TFormInstitutionDataConfig::Button2Click()
{
    choosePicture(edSign, imgSign, "Rúbrica del informe");
}
