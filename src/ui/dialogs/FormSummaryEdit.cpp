/*
 * Edits the figures of one stage of a study: duration, load, METS, heart rate and pressures,
 * comment, and the ST level and slope of each listed lead. The values live in members that
 * FormShow writes into the fields at each show and FormClose checks and reads back on OK. The
 * protocol type and hasReading decide which fields are enabled, and FormClose reads by the same
 * conditions, so both methods must change together. When a save function was given to execSaving,
 * the dialog closes with OK only after it succeeds.
 */
#include "ui/dialogs/FormSummaryEdit.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "platform/NumberFormat.h"
#include "platform/NumberText.h"
#include "platform/qt/DisplayFormat.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/StageDuration.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/WorkingUnits.h"
#include "ui/settings/SettingsDialog.h"

namespace {

// Has to agree with the minute digits that the validator of edDuration lets the user type.
constexpr int durationMinuteDigits = 3;
// The two column widths are minimums, which fillGrid exceeds where a text needs more; the row
// height is exact and also gives the table its fixed height.
constexpr int labelColumnWidth = 64;
constexpr int leadColumnWidth = 32;
constexpr int rowHeight = 20;

// Returns the widget with its own type, so that naming it can be nested in the expression that
// creates it or adds it to the grid.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

QString shown(const char* format, double value)
{
    // Uses the display's decimal separator: 2.5 with "%.1f" reads "2,5" where that is a comma.
    return QString::fromStdString(numberformat::formatPrintf(displayformat::decimalSeparator(), format, value));
}

// "%.0f" of a reading's value; empty when there is none.
QString shownReading(double value)
{
    return value > 0 ? shown("%.0f", value) : QString();
}

void enableAll(bool enabled, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

std::optional<double> typedNumber(const QString& text)
{
    // Gives no value when the text cannot be read as a number; each caller decides whether that
    // means a refusal or a blank result.
    return numbertext::readDecimal(text.toStdString());
}

void refuse(QWidget* field, const char* message)
{
    // The message comes first and the focus after it, so the user returns to the field that needs
    // correcting.
    showRefusal(message);
    field->setFocus();
}

// A number of at least minimum, else refused; an empty field reads emptyValue when one is given.
std::optional<double> readField(QLineEdit* field, const char* message, double minimum, bool aboveMinimum,
                                std::optional<double> emptyValue = std::nullopt)
{
    // The empty case is settled before parsing, so a blank field passes only where the caller gave
    // a value for it. With minimum 0, a typed "0" is accepted for the speed, which asks for at
    // least the minimum, but refused for the heart rate, which must be above it.
    if (emptyValue && field->text().trimmed().isEmpty()) return emptyValue;
    const std::optional<double> value = typedNumber(field->text());
    if (value && (aboveMinimum ? *value > minimum : *value >= minimum)) return value;
    refuse(field, message);
    return std::nullopt;
}

QTableWidgetItem* fixedCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Enabled is the only flag left, so the cell can be neither edited nor selected.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(0xF0, 0xF0, 0xF0));
    return item;
}

}  // namespace

TFormSummaryEdit::TFormSummaryEdit(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormSummaryEdit");
    setWindowTitle("Modificar datos de etapa");
    setModal(true);
    // CustomizeWindowHint turns off the default title bar, and the two hints after it bring back
    // just the title and the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one line to the grid and moves the shared row counter on, so the order of the calls is
    // the order on screen. It returns the edit for assignment to its member; units may be null, as
    // for METS.
    auto addRow = [&](QLabel* label, QLineEdit* edit, QLabel* units) {
        edit->setMaximumWidth(90);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        if (units) grid->addWidget(units, row, 2);
        ++row;
        return edit;
    };
    edDuration = named(new QLineEdit, "edDuration");
    // Whole minutes, up to three digits, so a stage of an hour or more is shown and stored whole.
    edDuration->setValidator(new QRegularExpressionValidator(QRegularExpression(" *[0-9]{0,3}:?[0-9]{0,2} *"), this));
    // Three digits, a colon and two digits make six characters, which leaves two for blanks. The
    // validator only limits typing and would let an empty field through; parseStageDuration
    // decides when OK is pressed.
    edDuration->setMaxLength(8);
    addRow(new QLabel("Duración"), edDuration, new QLabel("min."));
    lbWorkload = named(new QLabel("Carga de trabajo"), "lbWorkload");
    lbWorkloadUnits = named(new QLabel("***"), "lbWorkloadUnits");
    edWorkload = addRow(lbWorkload, named(new QLineEdit, "edWorkload"), lbWorkloadUnits);
    lbSpeed = named(new QLabel("Velocidad"), "lbSpeed");
    lbSpeedUnits = named(new QLabel("***"), "lbSpeedUnits");
    edSpeed = addRow(lbSpeed, named(new QLineEdit, "edSpeed"), lbSpeedUnits);
    lbIncline = named(new QLabel("Inclinación"), "lbIncline");
    lbInclineUnits = named(new QLabel("***"), "lbInclineUnits");
    edIncline = addRow(lbIncline, named(new QLineEdit, "edIncline"), lbInclineUnits);
    edMETS = addRow(new QLabel("METS"), named(new QLineEdit, "edMETS"), nullptr);
    // One validator serves the three fields. It keeps out signs and decimal separators but allows
    // an empty text, which readReading then refuses.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    edBPM = addRow(new QLabel("FC"), named(new QLineEdit, "edBPM"), new QLabel("ppm"));
    edSysBP = addRow(new QLabel("PAS"), named(new QLineEdit, "edSysBP"), new QLabel("mmHg"));
    edDiaBP = addRow(new QLabel("PAD"), named(new QLineEdit, "edDiaBP"), new QLabel("mmHg"));
    for (QLineEdit* edit : {edBPM, edSysBP, edDiaBP})
        edit->setValidator(digits);
    edDP = addRow(new QLabel("DP"), named(new QLineEdit, "edDP"), nullptr);
    // The user cannot type here: the text comes from FormShow or from edBPMChange.
    edDP->setEnabled(false);
    edComment = named(new QLineEdit, "edComment");
    grid->addWidget(new QLabel("Comentario"), row, 0);
    grid->addWidget(edComment, row, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    // The rows hold the lead name, the level and the slope. The single column is for the captions;
    // fillGrid adds one for each lead.
    gridST = named(new QTableWidget(3, 1), "gridST");
    gridST->horizontalHeader()->hide();
    gridST->verticalHeader()->hide();
    gridST->verticalHeader()->setDefaultSectionSize(rowHeight);
    gridST->horizontalHeader()->setMinimumSectionSize(leadColumnWidth);
    gridST->horizontalHeader()->setDefaultSectionSize(leadColumnWidth);
    gridST->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridST->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Three rows of 20 pixels make 60, plus the frame above and below. The scroll bars are off, so
    // the height must fit the rows exactly.
    gridST->setFixedHeight(3 * rowHeight + 2 * gridST->frameWidth());
    lbFilterWarning = named(new QLabel("IMPORTANTE: Tenga en cuenta que modificar manualmente la duración de la "
                                       "etapa puede generar incoherencias con otros resultados del estudio."),
                            "lbFilterWarning");
    QFont bold = lbFilterWarning->font();
    bold.setBold(true);
    lbFilterWarning->setFont(bold);
    lbFilterWarning->setAlignment(Qt::AlignCenter);
    lbFilterWarning->setWordWrap(true);

    btOK = named(new QPushButton("Aceptar"), "btOK");
    btOK->setDefault(true);
    btCancel = named(new QPushButton("Cancelar"), "btCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel("Nivel y pendiente ST"));
    layout->addWidget(gridST);
    layout->addWidget(lbFilterWarning);
    layout->addLayout(buttons);
    lbFilterWarning->setMinimumWidth(420);
    // The dialog keeps to the size its contents ask for, so it follows the grid when fillGrid
    // changes its width, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Reacts to text set by code as well as to typing, so filling the fields in FormShow also
    // recalculates the product.
    connect(edBPM, &QLineEdit::textChanged, this, [this] { edBPMChange(); });
    connect(edSysBP, &QLineEdit::textChanged, this, [this] { edBPMChange(); });
    // textEdited, not textChanged: the filling on show is no change of the user's.
    connect(edDuration, &QLineEdit::textEdited, this, [this] { durationChanged = true; });
    connect(btOK, &QPushButton::clicked, this, [this] {
        runCommand("TFormSummaryEdit", "FormClose", [this] {
            // The order matters: the save runs only once the entries are accepted, and the dialog
            // closes only if the save returns true. Otherwise it stays open for another try.
            if (FormClose() && (!saveOnOk_ || saveOnOk_())) accept();
        });
    });
    connect(btCancel, &QPushButton::clicked, this,
            [this] { runCommand("TFormSummaryEdit", "btCancelClick", [this] { reject(); }); });
    translateWidgets(this);
}

int TFormSummaryEdit::execSaving(const std::function<bool()>& save)
{
    saveOnOk_ = save;
    // Forgets the save function however exec ends, an exception included, so that a later plain
    // exec does not call it.
    const auto forget = qScopeGuard([this] { saveOnOk_ = nullptr; });
    return exec();
}

void TFormSummaryEdit::showEvent(QShowEvent* event)
{
    // The fields are filled before QDialog handles the event, so the grid already has its final
    // width by then.
    runCommand("TFormSummaryEdit", "FormShow", [this] { FormShow(); });
    QDialog::showEvent(event);
}

void TFormSummaryEdit::FormShow()
{
    // Read at each show, so the captions follow the units currently set in the database.
    const WorkingUnits units = readWorkingUnits(*ergoDatabase);
    lbSpeedUnits->setText(QString::fromStdString(units.speed));
    lbInclineUnits->setText(QString::fromStdString(units.incline));
    lbWorkloadUnits->setText(QString::fromStdString(units.workload));
    edDuration->setText(QString::fromStdString(formatStageDuration(duration)));
    // Clears what an earlier show may have left; the setText above does not emit textEdited and so
    // does not set it.
    durationChanged = false;

    // For a protocol of neither type the speed, incline and workload stay blank and disabled, and
    // FormClose leaves their members alone.
    const bool treadmill = protocolType == TErgoProtocol::TREADMILL;
    const bool ergometer = protocolType == TErgoProtocol::ERGOMETER;
    edSpeed->setText(treadmill ? shown("%.1f", speed) : QString());
    edIncline->setText(treadmill ? shown("%.1f", incline) : QString());
    edWorkload->setText(ergometer ? shown("%.1f", workload) : QString());
    enableAll(ergometer, {edWorkload, lbWorkload, lbWorkloadUnits});
    enableAll(treadmill, {edSpeed, lbSpeed, lbSpeedUnits, edIncline, lbIncline, lbInclineUnits});

    // Zero is shown as an empty field, and FormClose reads an empty field back as zero.
    edMETS->setText(mets > 0 ? shown("%.1f", mets) : QString());
    edBPM->setText(hasReading ? shownReading(heartRate) : QString());
    edSysBP->setText(hasReading ? shownReading(systolic) : QString());
    edDiaBP->setText(hasReading ? shownReading(diastolic) : QString());
    // Has to come after the heart rate and the systolic pressure: setting those runs edBPMChange,
    // which would replace the stored product with a calculated one.
    edDP->setText(hasReading ? shownReading(doubleProduct) : QString());
    // Without a reading these fields are blank and locked, and FormClose skips readReading, so the
    // blanks are never taken for entries.
    enableAll(hasReading, {edBPM, edSysBP, edDiaBP});
    edComment->setText(comment);
    fillGrid();
    edDuration->setFocus();
}

void TFormSummaryEdit::fillGrid()
{
    gridST->clear();
    // Column 0 holds the captions, so column c belongs to leads[c - 1]. FormShow calls this at
    // each show, and the number of leads may differ from the last time.
    gridST->setColumnCount(1 + static_cast<int>(leads.size()));
    gridST->setItem(0, 0, fixedCell(QString()));
    gridST->setItem(1, 0, fixedCell(translatedText("Nivel")));
    gridST->setItem(2, 0, fixedCell(translatedText("Pendiente")));
    for (int column = 1; column < gridST->columnCount(); ++column) {
        const int lead = leads[static_cast<std::size_t>(column - 1)];
        // The heading stays blank without a signal or when the signal has no such channel; the
        // lead's level and slope are shown all the same.
        const bool named = signal && lead < signal->getChannelCount() && signal->getChannel(lead);
        gridST->setItem(0, column, fixedCell(named ? QString::fromUtf8(signal->getChannel(lead)->getName()) : ""));
        // The ST arrays are indexed by lead number, not by column. With leads {1, 6}, column 2
        // shows stLevel[6], and readGrid must map back in the same way.
        gridST->setItem(1, column, new QTableWidgetItem(shown("%.1f", stLevel[static_cast<std::size_t>(lead)])));
        gridST->setItem(2, column, new QTableWidgetItem(shown("%.1f", stSlope[static_cast<std::size_t>(lead)])));
    }
    // Wide enough for every value and caption, and the grid as wide as its columns: nothing shown cut.
    gridST->resizeColumnsToContents();
    // Starts with the frame on both sides and then adds each column's final width, since there is
    // no horizontal scroll bar to reach a column that does not fit.
    int width = 2 * gridST->frameWidth();
    for (int column = 0; column < gridST->columnCount(); ++column) {
        const int least = column == 0 ? labelColumnWidth : leadColumnWidth;
        gridST->setColumnWidth(column, std::max(gridST->columnWidth(column), least));
        width += gridST->columnWidth(column);
    }
    gridST->setFixedWidth(width);
}

void TFormSummaryEdit::edBPMChange()
{
    // The double product is heart rate times systolic pressure: 150 and 180 give 27000. While
    // either field holds no number the product is blank, not zero.
    const std::optional<double> rate = typedNumber(edBPM->text());
    const std::optional<double> pressure = typedNumber(edSysBP->text());
    edDP->setText(rate && pressure ? shown("%.0f", *rate * *pressure) : QString());
}

// Checks the entries from top to bottom and stops at the first one refused, with the message shown
// and false returned, which keeps the dialog open. True means that all of them are in the members,
// ready for the save.
bool TFormSummaryEdit::FormClose()
{
    const std::optional<int> seconds = parseStageDuration(edDuration->text().toStdString(), durationMinuteDigits);
    if (!seconds) {
        refuse(edDuration, "Debe ingresar un valor válido para la duración");
        return false;
    }
    duration = *seconds;
    // Clearing the flag before tracing gives one trace line for each manual change: if a later
    // field is refused and OK is pressed again, the line is not repeated unless the duration was
    // edited in between.
    if (durationChanged) {
        durationChanged = false;
        Traza::instancia()->imprimir(0, "Se modifico la duracion de una etapa manualmente.");
    }

    // Both figures are checked before either is stored, so a refused incline does not leave a new
    // speed beside the old incline. Zero is accepted for both.
    if (protocolType == TErgoProtocol::TREADMILL) {
        const auto newSpeed = readField(edSpeed, "Debe ingresar un valor válido para la velocidad", 0, false);
        if (!newSpeed) return false;
        const auto newIncline = readField(edIncline, "Debe ingresar un valor válido para la inclinación", 0, false);
        if (!newIncline) return false;
        speed = *newSpeed;
        incline = *newIncline;
    } else if (protocolType == TErgoProtocol::ERGOMETER) {
        const auto newWorkload =
            readField(edWorkload, "Debe ingresar un valor válido para la carga de trabajo", 0, false);
        if (!newWorkload) return false;
        workload = *newWorkload;
    }
    // An empty field is taken as 0, the value FormShow displays as blank.
    const auto newMets = readField(edMETS, "Debe ingresar un valor válido para los METS", 0, false, 0.0);
    if (!newMets) return false;
    mets = *newMets;
    if (hasReading && !readReading()) return false;
    if (!readGrid()) return false;

    // Reached only when every check has passed, so a refused OK leaves no such line in the trace.
    Traza::instancia()->imprimir(0, "Se modifica etapa desde fSummaryEdit");
    comment = edComment->text();
    return true;
}

// Takes the heart rate, pressures and product together: the members are assigned only after the
// last check, so a refusal leaves the previous reading whole.
bool TFormSummaryEdit::readReading()
{
    const auto rate = readField(edBPM, "Debe ingresar un valor válido para la frecuencia cardíaca", 0, true);
    if (!rate) return false;
    const auto sys = readField(edSysBP, "Debe ingresar un valor válido para la presión arterial sistólica", 0, true);
    if (!sys) return false;
    const auto dia = readField(edDiaBP, "Debe ingresar un valor válido para la presión arterial diastólica", 0, true);
    if (!dia) return false;
    // Equal pressures are refused too: 120 over 120 does not pass, 121 over 120 does.
    if (*sys <= *dia) {
        refuse(edSysBP, "La presión sistólica debe ser mayor a la diastólica");
        return false;
    }
    // Read from the disabled field, so what is stored is the product as displayed, rounded to a
    // whole number; a blank counts as 0.
    const auto product = readField(edDP, "Debe ingresar un valor válido para el doble producto", 0, false, 0.0);
    if (!product) return false;
    heartRate = *rate;
    systolic = *sys;
    diastolic = *dia;
    doubleProduct = *product;
    return true;
}

bool TFormSummaryEdit::readGrid()
{
    // Works on copies that replace the members only when every cell holds a number, so one bad
    // cell changes nothing. Starting from the current values also keeps those of leads that are
    // not in the grid.
    std::array<double, leadCount> levels = stLevel;
    std::array<double, leadCount> slopes = stSlope;
    for (int column = 1; column < gridST->columnCount(); ++column) {
        const auto lead = static_cast<std::size_t>(leads[static_cast<std::size_t>(column - 1)]);
        for (int row : {1, 2}) {
            const QTableWidgetItem* cell = gridST->item(row, column);
            // A cell without an item is read as empty text. No minimum applies here, unlike the
            // other fields, so levels and slopes may be negative.
            const std::optional<double> value = typedNumber(cell ? cell->text() : QString());
            if (!value) {
                showRefusal(row == 1 ? "Debe ingresar un valor válido para el nivel ST"
                                     : "Debe ingresar un valor válido para la pendiente ST");
                // Moves to the refused cell, so the user sees which lead and which row the message
                // is about.
                gridST->setCurrentCell(row, column);
                gridST->setFocus();
                return false;
            }
            (row == 1 ? levels : slopes)[lead] = *value;
        }
    }
    stLevel = levels;
    stSlope = slopes;
    return true;
}
