/*
 * Lets the user choose, copy, rename, delete and recolour the named colour sets, and shows the
 * result on two ECG previews. colorGroup points at the chosen set inside the database, so a colour
 * change acts on it directly. Showing the dialog takes a snapshot of the sets, opens the preview
 * files and loads the chosen set into four lists, one for each tab. Saving renews the snapshot,
 * and reject puts it back. Naming a set is a mode of its own, marked by the checked add or edit
 * button, in which the other controls are disabled.
 */
#include "ui/settings/FormColorCodeConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "classification/classes/RawFileBeatClassification.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"
#include "ui/common/ColorDialogs.h"
#include "ui/common/ColorSet.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/settings/SettingsDialog.h"

namespace {

constexpr const char* kUnit = "fColorCodeConfig";

QToolButton* toolButton(const char* name, QStyle::StandardPixmap glyph, const char* hint, QWidget* parent,
                        bool checkable = false)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setCheckable(checkable);
    setHint(button, hint);
    return button;
}

// Gives applyColours one form of call for both displays. It sets the colour without redrawing, so
// the caller must call updateGraphic afterwards.
void setColour(TLinearEcgDisplay* display, std::string_view name, TColor colour)
{
    display->setColorCode(name, colour);
}

}  // namespace

// openPreview passes this layout to openStudySignal for both previews, so it has to agree with the
// recording in demoColores.ecg.
Ergo::StudyData TFormColorCodeConfig::demoLayout()
{
    Ergo::StudyData data;
    data.ECGChannels = "13";
    data.ECGSamplingRate = "250";
    data.ECGResolution = "12";
    data.ECGGainMin = "-15.00";
    data.ECGGainMax = "15.00";
    return data;
}

// Draws the whole row itself, background included, so the base class's painting is not used. The
// swatch takes its colour from colourRole, which must be set on the item.
void ColorItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    painter->fillRect(rect, selected ? palette.highlight() : palette.base());
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    painter->setFont(option.font);
    // The name, clipped before the swatch so a long name never covers it.
    const QRect textRect(rect.left() + 4, rect.top() + 2, rect.width() - 4 - 25 - 4, rect.height() - 2);
    const QString text =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    // QRect built from two corners includes both. In a row 200 wide starting at 0, right() is 199,
    // so the swatch covers 175 to 198, and the text, 4 to 170, ends 4 pixels before it.
    const QRect swatch(QPoint(rect.right() + 1 - 25, rect.top() + 1), QPoint(rect.right() - 1, rect.bottom() - 1));
    painter->fillRect(swatch, displays::toQColor(index.data(colourRole).toInt()));
    // Outlined, so a swatch of the list's own background colour still shows.
    painter->setPen(palette.mid().color());
    // An outline one pixel wide is drawn one pixel beyond the rectangle's width and height, so the
    // rectangle is shrunk by one to stay on the swatch.
    painter->drawRect(swatch.adjusted(0, 0, -1, -1));
}

// The height depends on the font alone, never on the item. The lists are set to uniform item sizes
// and rely on rows being equally high.
QSize ColorItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width() + 30, option.fontMetrics.height() + 6};
}

// Builds the widgets and connects them, but loads no sets and opens no files; that waits for
// FormShow. An empty demoFolder is replaced by a path beside the executable, which needs the
// application object to exist already.
TFormColorCodeConfig::TFormColorCodeConfig(QWidget* owner, std::string demoFolder)
    : QDialog(owner),
      demoFolder_(demoFolder.empty() ? QCoreApplication::applicationDirPath().toStdString() + "/DemoColores"
                                     : std::move(demoFolder))
{
    setObjectName("FormColorCodeConfig");
    setWindowTitle("Colores de latidos según tipo");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    cbGroupName = new QComboBox(this);
    cbGroupName->setObjectName("cbGroupName");
    // While a name is typed the box is editable, and Enter would otherwise insert the text as an
    // item. New names must enter through sbColorListClClick, which checks them first.
    cbGroupName->setInsertPolicy(QComboBox::NoInsert);
    cbGroupName->setMinimumContentsLength(24);
    // Together with the minimum length this keeps the box's width independent of the names in it,
    // so a long name does not stretch the dialog.
    cbGroupName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sbColorListOk = toolButton("sbColorListOk", QStyle::SP_DialogApplyButton, "Confirmar", this);
    sbColorListCl = toolButton("sbColorListCl", QStyle::SP_DialogCancelButton, "Descartar", this);
    sbColorListAdd = toolButton("sbColorListAdd", QStyle::SP_FileDialogNewFolder, "Nueva configuración", this, true);
    sbColorListEdit = toolButton("sbColorListEdit", QStyle::SP_FileDialogDetailedView, "Cambiar el nombre", this, true);
    SpeedButton3 = toolButton("SpeedButton3", QStyle::SP_TrashIcon, "Eliminar configuración", this);
    sbColorListOk->hide();
    sbColorListCl->hide();

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    const char* const tabs[pageCount] = {"Monitoreo", "Revisión", "Puntos", "Clasificación"};
    const char* const listNames[pageCount] = {"listColorsMonitor", "listColorsBase", "listColorsPoint",
                                              "listColorsClass"};
    // One delegate serves the four lists. A view does not take ownership of its delegate, so the
    // dialog is its parent and deletes it.
    auto* delegate = new ColorItemDelegate(this);
    // The tabs are added in the order of Page, so the index of a tab is also the index into
    // colorLists and the argument for pageList and pageDisplay.
    for (int page = 0; page < pageCount; ++page) {
        QListWidget* list = new QListWidget(PageControl);
        list->setObjectName(listNames[page]);
        list->setItemDelegate(delegate);
        list->setUniformItemSizes(true);
        colorLists[page] = list;
        PageControl->addTab(list, tabs[page]);
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this] { handle("listColorsBaseDblClick", [this] { changeColor(); }); });
    }
    btChangeColor = pushButton("btChangeColor", "Color...", this);
    auto* hint =
        boldLabel("Seleccione el color que desea modificar y presione <Color...> o haga doble click", this, true);
    auto* note = new QLabel("NOTA: Los cambios tomarán efecto la próxima vez que abra un estudio.", this);
    note->setWordWrap(true);

    auto* monitorBox = new QGroupBox("Monitoreo", this);
    ecgMonitor = new TLinearEcgDisplay(monitorBox);
    ecgMonitor->setObjectName("ecgMonitor");
    auto* reviewBox = new QGroupBox("Revisión", this);
    ecgReview = new TLinearEcgDisplay(reviewBox);
    ecgReview->setObjectName("ecgReview");
    for (auto [box, display] : {std::pair{monitorBox, ecgMonitor}, std::pair{reviewBox, ecgReview}}) {
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(display);
        display->setMinimumSize(320, 120);
    }

    btOK = pushButton("btOK", "Aceptar", this);
    btOK->setDefault(true);
    btCancel = pushButton("btCancel", "Cancelar", this);
    btApply = pushButton("btApply", "Aplicar", this);

    // activated fires for the user's choices and not for setCurrentIndex. Code that changes the
    // index therefore calls cbGroupNameChange itself when the lists have to follow.
    connect(cbGroupName, &QComboBox::activated, this,
            [this] { handle("cbGroupNameChange", [this] { cbGroupNameChange(); }); });
    connect(sbColorListAdd, &QToolButton::clicked, this,
            [this] { handle("sbColorListEditClick", [this] { sbColorListEditClick(sbColorListAdd); }); });
    connect(sbColorListEdit, &QToolButton::clicked, this,
            [this] { handle("sbColorListEditClick", [this] { sbColorListEditClick(sbColorListEdit); }); });
    connect(sbColorListOk, &QToolButton::clicked, this,
            [this] { handle("sbColorListClClick", [this] { sbColorListClClick(true); }); });
    connect(sbColorListCl, &QToolButton::clicked, this,
            [this] { handle("sbColorListClClick", [this] { sbColorListClClick(false); }); });
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { handle("SpeedButton3Click", [this] { SpeedButton3Click(); }); });
    connect(btChangeColor, &QPushButton::clicked, this,
            [this] { handle("btChangeColorClick", [this] { changeColor(); }); });
    connect(btOK, &QPushButton::clicked, this, [this] { handle("btOKClick", [this] { btOKClick(true); }); });
    connect(btApply, &QPushButton::clicked, this, [this] { handle("btOKClick", [this] { btOKClick(false); }); });
    // Connected without handle, because reject runs its own work as a command. Esc and the close
    // box arrive at the same method.
    connect(btCancel, &QPushButton::clicked, this, &TFormColorCodeConfig::reject);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Nombre:", this));
    nameRow->addWidget(cbGroupName, 1);
    for (QToolButton* button : {sbColorListOk, sbColorListCl, sbColorListAdd, sbColorListEdit, SpeedButton3})
        nameRow->addWidget(button);
    auto* left = new QVBoxLayout;
    left->addLayout(nameRow);
    left->addWidget(PageControl, 1);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(btChangeColor);
    colourRow->addStretch();
    left->addLayout(colourRow);
    left->addWidget(hint);
    left->addWidget(note);
    auto* right = new QVBoxLayout;
    right->addWidget(monitorBox, 1);
    right->addWidget(reviewBox, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addLayout(right, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    buttons->addWidget(btApply);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(900, 520);
    translateWidgets(this);
}

// The file members are destroyed right after this body, but the displays are child widgets and
// live on until the QWidget destructor. Without this step they would hold pointers to deleted
// objects in between. The order reverses the one in openPreview.
TFormColorCodeConfig::~TFormColorCodeConfig()
{
    // The displays let go of the preview's files before the files are deleted.
    for (TLinearEcgDisplay* display : {ecgMonitor, ecgReview}) {
        display->setBeatClassification(nullptr);
        display->setBeatList(nullptr);
        display->setSignal(nullptr);
    }
}

void TFormColorCodeConfig::handle(const char* operation, const std::function<void()>& body)
{
    runCommand("TFormColorCodeConfig", operation, body);
}

void TFormColorCodeConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    handle("FormShow", [this] { FormShow(); });
}

// Runs at each showing and rebuilds the names from the database, so sets that changed while the
// dialog was closed are picked up.
void TFormColorCodeConfig::FormShow()
{
    cbGroupName->clear();
    for (const char* name = ergoDatabase->getFirstColorGroupName(); name != nullptr;
         name = ergoDatabase->getNextColorGroupName())
        cbGroupName->addItem(QString::fromStdString(name));
    const int chosen = cbGroupName->findText(QString::fromStdString(ergoDatabase->readConfig("colorGroup/name")),
                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored name that matches no set, compared with case, falls back to the first one. If there
    // are no sets the box stays without a current item.
    cbGroupName->setCurrentIndex(chosen >= 0 ? chosen : 0);
    // The snapshot has to be taken before the user can change anything, since reject returns to
    // exactly this state.
    keepAsSaved();
    // The files are opened once and kept for later showings. After a failed attempt there is no
    // signal, so the next showing tries again.
    if (!monitorFiles_.signal) openPreview();
    cbGroupNameChange();
}

// Copies the sets by value. Pointers would follow the user's changes, because colorGroup edits the
// database's own sets.
void TFormColorCodeConfig::keepAsSaved()
{
    savedGroups_.clear();
    for (const char* name = ergoDatabase->getFirstColorGroupName(); name != nullptr;
         name = ergoDatabase->getNextColorGroupName())
        if (const Ergo::EcgColorData* group = ergoDatabase->getColorGroup(std::string(name).c_str()))
            savedGroups_.push_back(*group);
    savedName_ = ergoDatabase->readConfig("colorGroup/name");
}

void TFormColorCodeConfig::openPreview()
{
    const Ergo::StudyData layout = demoLayout();
    const std::string signalPath = demoFolder_ + "/demoColores.ecg";
    const std::string beatsPath = demoFolder_ + "/demoColores.beats";
    const std::string classPath = demoFolder_ + "/demoColores.class";
    try {
        // Each display gets a signal and a beat list of its own, opened from the same two paths.
        // Only the review preview gets a classification.
        for (PreviewFiles* files : {&monitorFiles_, &reviewFiles_}) {
            files->signal.reset(ergoDatabase->openStudySignal(signalPath.c_str(), layout));
            files->beats.reset(ergoDatabase->openBeatList(files->signal.get(), beatsPath.c_str()));
        }
        reviewFiles_.classification.reset(ergoDatabase->openBeatClassification(
            reviewFiles_.signal.get(), reviewFiles_.beats.get(), classPath.c_str()));
    } catch (const Exception& failure) {
        // Without the recording the previews stay empty; the rest of the dialog works.
        Traza::instancia()->imprimir(std::string(kUnit) +
                                     ".Vista previa sin grabación de demostración: " + failure.message());
        // Both previews are emptied together. If the review beats fail to open, the monitor files
        // that did open are dropped as well, so no display is given half a set.
        monitorFiles_ = {};
        reviewFiles_ = {};
        return;
    }
    for (auto [display, files] : {std::pair{ecgMonitor, &monitorFiles_}, std::pair{ecgReview, &reviewFiles_}}) {
        display->setSignal(files->signal.get());
        display->setBeatList(files->beats.get());
        if (files->classification) display->setBeatClassification(files->classification.get());
        display->setStartTime(0);
        display->setViewTime(3);
        display->setHeightUnit(1.0);
        // Channels 1 to 12 are hidden and channel 0 is left as it is, so the small strip is not
        // shared by the 13 channels that demoLayout declares.
        for (int channel = 1; channel < 13; ++channel)
            display->setVisibleChannel(channel, false);
    }
}

// Reloads the four lists and both previews from the set named in the box. The lists are cleared
// before the lookup, so a name without a set leaves them empty and colorGroup null. An exception
// is written to the log and goes no further.
void TFormColorCodeConfig::cbGroupNameChange()
{
    // In naming mode the box holds text being typed, not the name of a chosen set, so looking it
    // up would lose the current set.
    if (sbColorListAdd->isChecked() || sbColorListEdit->isChecked()) return;
    try {
        for (QListWidget* list : colorLists)
            list->clear();
        colorGroup = ergoDatabase->getColorGroup(cbGroupName->currentText().toStdString().c_str());
        if (!colorGroup) return;
        for (int page = 0; page < pageCount; ++page) {
            const StringList& entries = *pageList(page);
            for (std::size_t i = 0; i < entries.count(); ++i) {
                const std::string name = entries.name(i);
                if (name.empty()) continue;
                auto* item = new QListWidgetItem(QString::fromStdString(translated(name)), colorLists[page]);
                const std::optional<std::int64_t> colour = numbertext::parseInt(entries.valueFromIndex(i));
                // A value that does not parse as a number becomes colour 0, so the entry is still
                // listed and can be given a new colour.
                item->setData(ColorItemDelegate::colourRole, static_cast<int>(colour.value_or(0)));
                // Entries without a name are skipped, so a row and its entry can differ. With
                // entry 1 unnamed, entry 2 sits in row 1, and changeColor needs the 2 to write to
                // the right place.
                item->setData(ColorItemDelegate::entryRole, static_cast<int>(i));
                // The item's text is translated, but the displays and the stored entry use the
                // original name, so it is kept beside the text.
                item->setData(ColorItemDelegate::nameRole, QString::fromStdString(name));
            }
        }
        applyColours();
    } catch (const std::exception& e) {
        Traza::instancia()->imprimir(std::string(kUnit) + ".cbGroupNameChange: " + e.what());
    }
}

// Three of the lists colour the review display and the fourth the monitor display. Each display is
// redrawn once, after its last colour is set.
void TFormColorCodeConfig::applyColours()
{
    if (!colorGroup) return;
    const ColorCodeSetter review = [this](std::string_view name, TColor c) { setColour(ecgReview, name, c); };
    applyColorList(colorGroup->colorBase, {review});
    applyColorList(colorGroup->colorPoint, {review});
    applyColorList(colorGroup->colorClass, {review});
    applyColorList(colorGroup->colorMonitor,
                   {[this](std::string_view name, TColor c) { setColour(ecgMonitor, name, c); }});
    ecgReview->updateGraphic();
    ecgMonitor->updateGraphic();
}

// Returns the list inside the current set, not a copy, so writing to it changes the set. It is
// null without a set, and callers check colorGroup before using the result.
StringList* TFormColorCodeConfig::pageList(int page) const
{
    if (!colorGroup) return nullptr;
    switch (page) {
        case pageMonitor:
            return &colorGroup->colorMonitor;
        case pageBase:
            return &colorGroup->colorBase;
        case pagePoint:
            return &colorGroup->colorPoint;
        default:
            return &colorGroup->colorClass;
    }
}

TLinearEcgDisplay* TFormColorCodeConfig::pageDisplay(int page) const
{
    return page == pageMonitor ? ecgMonitor : ecgReview;
}

// Recolours the selected entry of the open tab. The new colour goes to the set, the item and one
// display, so the three agree without a full reload. Cancelling the colour dialog changes nothing.
void TFormColorCodeConfig::changeColor()
{
    const int page = PageControl->currentIndex();
    QListWidget* list = colorLists[page];
    QListWidgetItem* item = list->currentItem();
    // A list can have a current item that is not selected. Requiring both avoids recolouring an
    // entry the user does not see marked.
    if (!item || !item->isSelected() || !colorGroup) return;
    const std::optional<TColor> chosen = colorDialogs().chooseColor(item->data(ColorItemDelegate::colourRole).toInt());
    if (!chosen) return;
    const std::string name = item->data(ColorItemDelegate::nameRole).toString().toStdString();
    const auto entry = static_cast<std::size_t>(item->data(ColorItemDelegate::entryRole).toInt());
    // The entry is stored again as name=value with the colour in decimal: colour 255 for a name X
    // gives X=255, which cbGroupNameChange reads back with parseInt.
    pageList(page)->setEntry(entry, name + "=" + numbertext::formatC("%i", *chosen));
    item->setData(ColorItemDelegate::colourRole, *chosen);
    list->viewport()->update();
    TLinearEcgDisplay* display = pageDisplay(page);
    display->setColorCode(name, *chosen);
    display->updateGraphic();
}

// pressed is the button that started the naming. It is enabled again after the loop so a second
// click on it can cancel; it is null when the mode ends.
void TFormColorCodeConfig::setNamingControls(bool naming, QToolButton* pressed)
{
    for (QWidget* control : std::initializer_list<QWidget*>{PageControl, btChangeColor, btOK, btCancel, btApply,
                                                            SpeedButton3, sbColorListAdd, sbColorListEdit})
        control->setEnabled(!naming);
    if (pressed) pressed->setEnabled(true);
    sbColorListOk->setVisible(naming);
    sbColorListCl->setVisible(naming);
}

// A checkable button switches its state before clicked is emitted, so isChecked already tells what
// this click has done.
void TFormColorCodeConfig::sbColorListEditClick(QToolButton* button)
{
    if (!button->isChecked()) {
        // A second click on the pressed button cancels the naming.
        sbColorListClClick(false);
        return;
    }
    // Both values are taken before the text can change. editIndex is where the box returns on
    // cancelling, and originalName is the set that adding copies.
    editIndex = cbGroupName->currentIndex();
    originalName = cbGroupName->currentText().toStdString();
    cbGroupName->setEditable(true);
    // Making the box editable creates a new line edit each time, so its object name has to be set
    // each time too.
    cbGroupName->lineEdit()->setObjectName("cbGroupNameEdit");
    if (button == sbColorListAdd) cbGroupName->setEditText({});
    cbGroupName->setFocus();
    setNamingControls(true, button);
}

// Returns the message to show, or an empty string when the name is accepted. Outer spaces and
// capitals are ignored in the comparison, so " noche " clashes with "Noche". ownIndex lets a set
// being renamed keep its name or change just its capitals; -1 matches no item, so adding checks
// against them all.
std::string TFormColorCodeConfig::nameRefusal(const QString& typed, int ownIndex) const
{
    const QString name = typed.trimmed();
    if (name.isEmpty()) return "Debe ingresar un nombre válido";
    for (int i = 0; i < cbGroupName->count(); ++i)
        if (i != ownIndex && cbGroupName->itemText(i).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return "Ya existe una configuración de colores con ese nombre";
    return {};
}

// Ends the naming, whether confirmed or cancelled. The two states are read at the start because
// the buttons are unchecked further down, before the last line needs to know which case it was.
void TFormColorCodeConfig::sbColorListClClick(bool accept)
{
    const bool renaming = sbColorListEdit->isChecked();
    const bool adding = sbColorListAdd->isChecked();
    if (accept && (renaming || adding)) {
        const QString typed = cbGroupName->currentText();
        if (const std::string refused = nameRefusal(typed, renaming ? editIndex : -1); !refused.empty()) {
            showRefusal(refused);
            cbGroupName->setFocus();
            // A refused name leaves the naming mode on with the typed text in place, so the user
            // can correct it.
            return;
        }
        if (renaming) {
            cbGroupName->setItemText(editIndex, typed);
            if (colorGroup) colorGroup->name = typed.toStdString();
        } else {
            ergoDatabase->copyColorGroup(originalName.c_str(), typed.toStdString().c_str());
            cbGroupName->addItem(typed);
            // The copy goes to the end of the box and becomes the set to return to. With 3 sets it
            // gets index 3, while cancelling would go back to the index the user started from.
            editIndex = cbGroupName->count() - 1;
        }
    }
    // This removes the line edit and the typed text with it. Setting the index afterwards shows
    // the confirmed name, or the earlier one on cancelling.
    cbGroupName->setEditable(false);
    cbGroupName->setCurrentIndex(editIndex);
    sbColorListAdd->setChecked(false);
    sbColorListEdit->setChecked(false);
    setNamingControls(false, nullptr);
    cbGroupName->setFocus();
    // The buttons must be unchecked by now, or cbGroupNameChange would return at once. Renaming
    // needs no reload, since colorGroup still points at the same set with the same colours.
    if (accept && adding) cbGroupNameChange();
}

void TFormColorCodeConfig::SpeedButton3Click()
{
    if (notifier().showMessage(translated("¿Desea eliminar esta configuración de colores?"), MessageType::Confirmation,
                               MessageButtons::YesNo, translated("Atención")) != MessageAnswer::Yes)
        return;
    // The last remaining set is kept, even when the user has answered yes.
    if (cbGroupName->count() <= 1) return;
    const int position = cbGroupName->currentIndex();
    ergoDatabase->deleteColorGroup(cbGroupName->currentText().toStdString().c_str());
    // The pointer referred to the set just deleted. It stays null until cbGroupNameChange looks up
    // the next one.
    colorGroup = nullptr;
    cbGroupName->removeItem(position);
    // The set that moves into the gap is chosen, or the new last one at the end. Deleting position
    // 2 of 3 gives the smaller of 2 and 1, so 1.
    cbGroupName->setCurrentIndex(std::min(position, cbGroupName->count() - 1));
    try {
        // The choice is written at once, so that the configuration does not go on naming a deleted
        // set. reject writes the earlier name back if the user cancels.
        ergoDatabase->writeConfig("colorGroup/name", cbGroupName->currentText().toStdString().c_str());
    } catch (const Exception& failure) {
        Traza::instancia()->imprimir(std::string(kUnit) +
                                     ".Error al guardar la configuración de colores: " + failure.message());
        notifier().showMessage(failure.message(), MessageType::Error, MessageButtons::Ok);
    }
    cbGroupNameChange();
}

// Serves both OK and Apply, which differ only in whether the dialog closes.
void TFormColorCodeConfig::btOKClick(bool close)
{
    try {
        ergoDatabase->saveColorTable();
        ergoDatabase->writeConfig("colorGroup/name", cbGroupName->currentText().toStdString().c_str());
    } catch (const Exception& failure) {
        Traza::instancia()->imprimir(std::string(kUnit) +
                                     ".Error al guardar la configuración de colores: " + failure.message());
        notifier().showMessage(failure.message(), MessageType::Error, MessageButtons::Ok);
        // After a failure the dialog stays open and the snapshot is not renewed, so cancelling
        // still returns to the state of the last successful save.
        return;
    }
    // From here on, cancelling goes back to what was just saved and no longer to the state at the
    // opening.
    keepAsSaved();
    cbGroupName->setFocus();
    if (close) accept();
}

void TFormColorCodeConfig::reject()
{
    runCommand("TFormColorCodeConfig", "btCancelClick", [this] {
        // Nothing the user rejected stays: the sets and the chosen name go back to the last saved ones.
        if (savedGroups_.empty()) return;  // never shown: nothing changed
        // The set it points at is about to be replaced, so the pointer is dropped first.
        colorGroup = nullptr;
        ergoDatabase->replaceColorGroups(savedGroups_);
        // The stored name can differ because SpeedButton3Click writes it on deleting. When it does
        // not, nothing is written.
        if (ergoDatabase->readConfig("colorGroup/name") != savedName_)
            ergoDatabase->writeConfig("colorGroup/name", savedName_.c_str());
    });
    // The early return above leaves just the lambda, so the dialog closes even when there was
    // nothing to put back.
    QDialog::reject();
}
