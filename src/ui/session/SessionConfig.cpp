/*
 * Builds the modal dialog in which the operator picks the leads that are cleared and the leads
 * each monitor column shows. Its working state is the check boxes themselves: showing the dialog
 * fills them from the manager and the monitors, and shortcuts and templates then only tick or
 * untick them. Nothing reaches the manager or the monitors until the apply button has checked the
 * choice and writes it in one pass. Boxes, flag arrays and monitor channels share the same lead
 * index from 0 to 12, so their order must stay the same throughout.
 */
#include "ui/session/SessionConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "displays/SignalMonitorDisplay.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "session/ErgoManager.h"
#include "storage/EcgHeader.h"
#include "study/ErgoDatabase.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/session/ClearedLeadsQuestion.h"

namespace {

constexpr const char* kUnit = "TSessionConfig";
// Index of the last of the 13 leads; it lies outside the ranges in kPresets, so presetLeads sets
// it separately.
constexpr int kCM5 = 12;

// The shortcut items, with the first and last lead each checks ("Todos" adds CM5 where it is offered).
struct Preset {
    const char* caption;
    int first;
    // Both ends are included, and a last below first checks no lead, as 0 and -1 do for "Ninguno".
    int last;
};
// A row's position is the item number the menus hand to presetLeads, and row 0 is the one that may
// add CM5, so reordering the rows changes what that rule applies to.
constexpr Preset kPresets[] = {
    {"Todos", 0, 11},
    {"I, II, III, aVR, aVL, AVF", 0, 5},
    {"I, II, III", 0, 2},
    {"aVR, aVL, aVF", 3, 5},
    {"V1, V2, V3, V4, V5, V6", 6, 11},
    {"V1, V2, V3", 6, 8},
    {"V4, V5, V6", 9, 11},
    {"Ninguno", 0, -1},
};

QPushButton* pushButton(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// The second monitor comes before the first in the arguments; both have the same type, so swapping
// them still compiles. The pointers are kept for the dialog's whole life and secondMonitor is
// already read here, so it must not be null.
TSessionConfig::TSessionConfig(QWidget* owner, TSignalMonitorDisplay* secondMonitor,
                               TSignalMonitorDisplay* firstMonitor, TErgoManager* manager)
    : QDialog(owner), secondMonitor_(secondMonitor), firstMonitor_(firstMonitor), manager_(manager)
{
    setObjectName("fSessionConfig");
    setWindowTitle(QString::fromUtf8("Configuración de pantalla"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border: nothing to gain from resizing it
    auto* groups = new QHBoxLayout;
    groups->addWidget(buildPanel(Cleared, "Canales deshabilitados", "pnlHabilitados", "ch_"));
    groups->addWidget(buildPanel(Column1, "Visor Columna 1", "pnlColumna1", "v1_"));
    groups->addWidget(buildPanel(Column2, "Visor Columna 2", "pnlColumna2", "v2_"));
    layout->addLayout(groups);

    sbTwoPanels = new QToolButton(this);
    sbTwoPanels->setObjectName("sbTwoPanels");
    sbTwoPanels->setText(QString::fromUtf8("Usar el visor de la columna 2"));
    sbTwoPanels->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbTwoPanels->setCheckable(true);
    // Starts checked to match the column 2 boxes, which are created enabled; no handler is
    // connected yet.
    sbTwoPanels->setChecked(true);
    layout->addWidget(sbTwoPanels);

    auto* templates = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8("Nombre del modelo:"), this);
    label->setObjectName("Label1");
    cbTemplates = new QComboBox(this);
    cbTemplates->setObjectName("cbTemplates");
    cbTemplates->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTemplates->setMinimumContentsLength(24);
    label->setBuddy(cbTemplates);
    templates->addWidget(label);
    templates->addWidget(cbTemplates, 1);
    layout->addLayout(templates);

    auto* buttons = new QHBoxLayout;
    // The template table is edited in the settings; these stay hidden here.
    QPushButton* hidden[] = {pushButton(this, "btNew", "Nuevo"), pushButton(this, "btOk", "Guardar"),
                             pushButton(this, "Button2", "Eliminar")};
    for (QPushButton* b : hidden) {
        buttons->addWidget(b);
        b->hide();
    }
    hidden[1]->setEnabled(false);
    hidden[2]->setEnabled(false);
    buttons->addStretch(1);
    Button1 = pushButton(this, "Button1", "Aplicar");
    Button1->setDefault(true);
    btCancel = pushButton(this, "btCancel", "&Cancelar");
    buttons->addWidget(Button1);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // Connected only once sbTwoPanels exists, because updateEnabled reads it. It listens to
    // toggled rather than clicked, so shortcuts, templates and FormShow also update the columns.
    for (int lead = 0; lead < kLeadCount; ++lead)
        connect(boxes_[Cleared][lead], &QCheckBox::toggled, this,
                [this, lead] { runCommand(kUnit, "ch_IClick", [this, lead] { updateEnabled(lead); }); });
    connect(sbTwoPanels, &QToolButton::toggled, this,
            [this] { runCommand(kUnit, "sbTwoPanelsClick", [this] { sbTwoPanelsClick(); }); });
    connect(cbTemplates, &QComboBox::activated, this,
            [this] { runCommand(kUnit, "cbTemplatesChange", [this] { cbTemplatesChange(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] {
        bool applied = false;
        // The dialog closes only if the command completes and the choice was applied; a refused
        // choice leaves it open with the boxes as they are.
        if (runCommand(kUnit, "Button1Click", [&] { applied = Button1Click(); }) && applied) accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    translateWidgets(this);
    // Set after the connections on purpose: when the second monitor is hidden this changes the
    // button, and the resulting toggle disables all of column 2.
    sbTwoPanels->setChecked(!secondMonitor_->isHidden());
}

QWidget* TSessionConfig::buildPanel(Panel panel, const char* group, const char* name, const char* prefix)
{
    auto* box = new QGroupBox(QString::fromUtf8(group), this);
    auto* layout = new QVBoxLayout(box);
    auto* boxes = new QFrame(box);
    boxes->setObjectName(name);
    auto* column = new QVBoxLayout(boxes);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (int lead = 0; lead < kLeadCount; ++lead) {
        auto* check = new QCheckBox(kStudyLeadNames[lead], boxes);
        check->setObjectName(QString(prefix) + kStudyLeadNames[lead]);
        column->addWidget(check);
        // The panel's enum value is the row in boxes_ and menus_, which lets the handlers address
        // a box by panel and lead.
        boxes_[panel][lead] = check;
    }
    layout->addWidget(boxes);

    auto* shortcuts = new QToolButton(box);
    shortcuts->setObjectName(QString("ToolButton%1").arg(panel + 1));
    shortcuts->setText(QString::fromUtf8("Atajos..."));
    shortcuts->setToolButtonStyle(Qt::ToolButtonTextOnly);
    shortcuts->setPopupMode(QToolButton::InstantPopup);
    QMenu* menu = new QMenu(shortcuts);
    menu->setObjectName(QString("PopupMenu%1").arg(panel + 1));
    for (int item = 0; item < std::ssize(kPresets); ++item)
        connect(menu->addAction(QString::fromUtf8(kPresets[item].caption)), &QAction::triggered, this,
                [this, item] { runCommand(kUnit, "V4V5V61Click", [this, item] { V4V5V61Click(item); }); });
    // An action carries just its item number, so the menu is noted before it opens for
    // V4V5V61Click to tell which panel was meant.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { openedMenu_ = menu; });
    shortcuts->setMenu(menu);
    menus_[panel] = menu;
    layout->addWidget(shortcuts, 0, Qt::AlignLeft);
    return box;
}

// Hiding leaves the check state alone, and the loops over all leads still read and write these
// boxes.
void TSessionConfig::setCM5Visible(bool visible)
{
    for (const auto& panel : boxes_)
        panel[kCM5]->setVisible(visible);
}

// Builds the flags from the item's inclusive range: item 4 sets leads 6 to 11. An item outside the
// table yields no leads, the same as "Ninguno".
TSessionConfig::LeadFlags TSessionConfig::presetLeads(int item, bool withCM5)
{
    LeadFlags flags{};
    if (item < 0 || item >= std::ssize(kPresets)) return flags;
    for (int lead = kPresets[item].first; lead <= kPresets[item].last; ++lead)
        flags[lead] = true;
    flags[kCM5] = item == 0 && withCM5;
    return flags;
}

void TSessionConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; reloading then would discard the operator's unapplied choices.
    if (!event->spontaneous()) runCommand(kUnit, "FormShow", [this] { FormShow(); });
}

void TSessionConfig::FormShow()
{
    LeadFlags cleared = manager_->getClearLeads(), first{}, second{};
    for (int lead = 0; lead < kLeadCount; ++lead) {
        first[lead] = firstMonitor_->getVisibleChannel(lead);
        second[lead] = secondMonitor_->getVisibleChannel(lead);
    }
    setChecked(Cleared, cleared);
    setChecked(Column1, first);
    setChecked(Column2, second);
    const QSignalBlocker quiet(cbTemplates);
    cbTemplates->clear();
    // Stays at -1, which leaves the list without a choice, when no template is marked; if several
    // are, the last wins. The mark only selects the name: the boxes keep the live state loaded
    // above.
    int selected = -1;
    const std::vector<Ergo::AcqTemplateData>& table = ergoDatabase->getAcqTemplateTable();
    for (int i = 0; i < std::ssize(table); ++i) {
        cbTemplates->addItem(translatedText(QString::fromStdString(table[i].name)));
        if (table[i].selected) selected = i;
    }
    cbTemplates->setCurrentIndex(selected);
}

// Also sets disabled boxes, and leaves enabling to the toggled signal of the cleared boxes, which
// Qt emits only for a box that really changes.
void TSessionConfig::setChecked(Panel panel, const LeadFlags& flags)
{
    for (int lead = 0; lead < kLeadCount; ++lead)
        boxes_[panel][lead]->setChecked(flags[lead]);
}

// A cleared lead reaches no monitor; the second column counts only while the second monitor is used.
void TSessionConfig::updateEnabled(int lead)
{
    const bool cleared = boxes_[Cleared][lead]->isChecked();
    // Disabling keeps the tick, so a lead that is cleared and then restored regains its earlier
    // column choice.
    boxes_[Column1][lead]->setEnabled(!cleared);
    boxes_[Column2][lead]->setEnabled(!cleared && sbTwoPanels->isChecked());
}

void TSessionConfig::sbTwoPanelsClick()
{
    for (int lead = 0; lead < kLeadCount; ++lead)
        updateEnabled(lead);
}

void TSessionConfig::V4V5V61Click(int item)
{
    // The position in menus_ is the Panel value, so the third menu, at index 2, fills Column2.
    const auto panel = std::find(menus_.begin(), menus_.end(), openedMenu_);
    if (panel == menus_.end()) return;
    // isHidden reports whether the box itself was hidden, where isVisible would also depend on its
    // parents being on screen.
    setChecked(static_cast<Panel>(panel - menus_.begin()), presetLeads(item, !boxes_[Cleared][kCM5]->isHidden()));
}

void TSessionConfig::cbTemplatesChange()
{
    const std::vector<Ergo::AcqTemplateData>& table = ergoDatabase->getAcqTemplateTable();
    const int index = cbTemplates->currentIndex();
    // The list's rows follow the table's order from FormShow, so the row serves as the table
    // index; no choice, or a row past the end, changes nothing.
    if (index < 0 || index >= std::ssize(table)) return;
    const Ergo::AcqTemplateData& chosen = table[index];
    setChecked(Cleared, chosen.ClearLead);
    setChecked(Column1, chosen.ShowLead_1);
    setChecked(Column2, chosen.ShowLead_2);
    // If this changes the button, its toggle recomputes column 2 for every lead, replacing what
    // the cleared boxes set under the old state.
    sbTwoPanels->setChecked(chosen.UseMonitor2);
}

bool TSessionConfig::Button1Click()
{
    LeadFlags cleared{}, first{}, second{};
    bool anyShown = false;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        cleared[lead] = boxes_[Cleared][lead]->isChecked();
        // A cleared lead's column box is disabled but may still be ticked, so the tick alone does
        // not count.
        first[lead] = boxes_[Column1][lead]->isChecked() && !cleared[lead];
        second[lead] = boxes_[Column2][lead]->isChecked() && !cleared[lead];
        // Column 2 choices are stored even while that monitor is unused, but do not count as
        // shown: with V1 ticked only there and the button off, second is true for V1, anyShown
        // stays false and the choice is refused.
        anyShown = anyShown || first[lead] || (second[lead] && sbTwoPanels->isChecked());
    }
    // Blank monitors would hide the patient's ECG for the rest of the test.
    if (!anyShown) {
        notifier().showMessage(translated("Elija al menos una derivación que mostrar en un visor."),
                               MessageType::Warning, MessageButtons::Ok, translated("Atención"));
        return false;
    }
    // Asked before the first write, so a refusal leaves the manager and both monitors untouched.
    if (!mayClearLeads(*manager_, cleared)) return false;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        manager_->setClearLead(lead, cleared[lead]);
        firstMonitor_->setVisibleChannel(lead, first[lead]);
        secondMonitor_->setVisibleChannel(lead, second[lead]);
    }
    secondMonitor_->setVisible(sbTwoPanels->isChecked());
    return true;
}
