/*
 * Shows a table of captions beside editable replacement texts and stores those texts as user data
 * of the report. The keys vector runs parallel to the grid: FormShow fills both in one pass and
 * storeEntries pairs them again by index, so rows must not be sorted or removed in between.
 * setEdits has to be called before the dialog is shown. The values are written inside the study's
 * edit call, whose outcome decides whether the dialog closes.
 */
#include "ui/review/FormReportDataEditor.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Exception.h"
#include "platform/Translator.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/WidgetTranslation.h"

namespace {

constexpr const char* kUnit = "TFormReportDataEditor";
constexpr int kEcgProtocol = 2;

QLabel* hint(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TFormReportDataEditor::TFormReportDataEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormReportDataEditor");
    setWindowTitle("Modificación de datos del informe");
    grid = new QTableWidget(0, 2, this);
    grid->setObjectName("StringGrid1");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, 300);
    grid->setColumnWidth(1, 100);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->verticalHeader()->setMinimumSectionSize(18);
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Two columns, the frame on both sides and 20 spare pixels: a frame 1 pixel wide gives 422.
    grid->setMinimumWidth(300 + 100 + 2 * grid->frameWidth() + 20);

    const DialogButtons buttons = makeDialogButtons(this);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        // Starts as false and changes only when btOKClick returns, so a command cut short by an
        // exception does not close the dialog.
        bool saved = false;
        runCommand(kUnit, "btOKClick", [this, &saved] { saved = btOKClick(); });
        if (saved) accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        hint("Label1", "Puede ingresar cualquier texto o valor en aquellos campos que desea modificar.", this));
    layout->addWidget(
        hint("Label2", "Para utilizar el valor original obtenido por la aplicación deje el campo en blanco.", this));
    layout->addWidget(grid, 1);
    layout->addWidget(buttons.box);
    translateWidgets(this);
    resize(grid->minimumWidth() + 24, 320);
}

void TFormReportDataEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    runCommand(kUnit, "FormShow", [this] { FormShow(); });
}

void TFormReportDataEditor::FormShow()
{
    TErgoStudy* study = edits_ ? &edits_->getStudy() : nullptr;
    TErgoReportData* data = study ? study->getReportData() : nullptr;
    // Raised before the keys and rows are touched, when setEdits was not called or the study has
    // no report data.
    if (!data) throw Exception(translated("reportData no fue asignado"));
    // Both are emptied together, otherwise a second showing would append the same rows again and
    // break the match between keys and rows.
    keys.clear();
    grid->setRowCount(0);
    // A generic lambda, so it takes either key table whatever its container type.
    const auto fill = [&](const auto& table) {
        for (const TErgoReportData::UserDataKey& entry : table) {
            keys.push_back(entry.key);
            const int row = grid->rowCount();
            grid->setRowCount(row + 1);
            auto* label = new QTableWidgetItem(translatedText(entry.caption));
            // Without the editable flag the caption stays fixed, although the grid opens an editor
            // on every trigger.
            label->setFlags(Qt::ItemIsEnabled);
            // The column keeps its 300 pixels: a longer label is read whole in its tip.
            label->setToolTip(label->text());
            grid->setItem(row, 0, label);
            // Only a stored replacement is shown. A blank cell means that the computed value is in
            // use.
            grid->setItem(row, 1,
                          new QTableWidgetItem(data->hasUserData(entry.key) ? data->getUserData(entry.key) : ""));
        }
    };
    if (study->getProtocol()->getType() == kEcgProtocol)
        fill(TErgoReportData::ecgUserDataKeys());
    else
        fill(TErgoReportData::exerciseUserDataKeys());
}

bool TFormReportDataEditor::btOKClick()
{
    // The entries are stored within the edit, and the answer of tellEditOutcome goes back to the
    // OK handler, which keeps the dialog open on false.
    return tellEditOutcome(kUnit, edits_->edit(StudyAspect::ReportData, [this] { storeEntries(); }));
}

void TFormReportDataEditor::storeEntries()
{
    TErgoReportData* data = edits_->getStudy().getReportData();
    for (std::size_t row = 0; row < keys.size(); ++row) {
        const QTableWidgetItem* cell = grid->item(static_cast<int>(row), 1);
        // A cell without an item counts as blank. Spaces around the text are dropped, so "  120 "
        // is stored as "120" and a cell of spaces alone removes the replacement.
        const std::string value = cell ? cell->text().trimmed().toStdString() : std::string();
        if (value.empty())
            data->removeUserData(keys[row].c_str());
        else
            data->setUserData(keys[row].c_str(), value.c_str());
    }
}
