/*
 * Builds the dialog of report options, fills its controls from the report data and writes them
 * back on OK. setEdits must come before the dialog is shown, as it supplies both the edits and the
 * report data. Each showing runs FormShow, which reads the options; btOKClick validates, stores
 * them in a single edit and then copies the standard ones to the database as defaults. Options are
 * texts found by key, and the same keys are spelled in FormShow and storeOptions, so a key has to
 * change in both.
 */
#include "ui/review/FormReportOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/WidgetTranslation.h"

namespace {

constexpr const char* kUnit = "TFormReportOptions";
// A lead's position here is the number stored in the report, in "printLead(n)" and in the channel
// and rhythm indices. Reordering the names would change the meaning of reports already stored.
const char* const kLeads[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "CM5"};
// CM5 comes last, so leaving it out of a list does not shift the positions of the other leads.
constexpr int kCM5 = 12;

QCheckBox* check(const char* name, const char* caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QRadioButton* radio(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QGroupBox* group(const char* name, const char* caption, QWidget* parent, std::initializer_list<QWidget*> members)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    for (QWidget* member : members) {
        // The members were created as children of the dialog. As children of the box they are
        // found by setErgoOptionsEnabled, and radio buttons in the same box exclude each other.
        member->setParent(box);
        layout->addWidget(member);
    }
    return box;
}

// A whole number as the options store it; nullopt when the text is none.
std::optional<std::int64_t> wholeNumber(const char* text)
{
    return numbertext::parseInt(text);
}

// Replaces the first point, or the first comma when there is no point: with a comma as separator
// "1.5" becomes "1,5", while "2" comes back unchanged.
std::string withSeparator(std::string text, const std::string& separator)
{
    for (const char point : {'.', ','})
        if (const std::size_t at = text.find(point); at != std::string::npos) return text.replace(at, 1, separator);
    return text;
}

}  // namespace

// Only the controls are built here; the stored options are read when the dialog is shown. The
// database is kept by reference and must outlive the dialog.
TFormReportOptions::TFormReportOptions(QWidget* parent, TErgoDatabase& database)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), database_(database)
{
    setObjectName("FormReportOptions");
    setWindowTitle("Opciones avanzadas de informe");

    checkProtocolTable = check("checkProtocolTable", "General del estudio", this);
    checkSTLevelTable = check("checkSTLevelTable", "Nivel ST por etapa", this);
    checkSTSlopeTable = check("checkSTSlopeTable", "Pendiente ST por etapa", this);
    groupTables =
        group("groupTables", "Imprimir tablas", this, {checkProtocolTable, checkSTLevelTable, checkSTSlopeTable});
    checkProtocolGraphic = check("checkProtocolGraphic", "Generales del estudio", this);
    checkSTLevelGraphic = check("checkSTLevelGraphic", "Nivel ST", this);
    checkSTSlopeGraphic = check("checkSTSlopeGraphic", "Pendiente ST", this);
    checkAveragedBeats = check("checkAveragedBeats", "Latidos promediados por etapa", this);
    groupGraphics = group("groupGraphics", "Imprimir gráficos", this,
                          {checkProtocolGraphic, checkSTLevelGraphic, checkSTSlopeGraphic, checkAveragedBeats});
    radioEventStart = radio("radioEventStart", "Imprimir solamente el comienzo (una sola tira de 7.5 seg.)", this);
    radioEventComplete = radio("radioEventComplete", "Imprimir toda la duración (una o más tiras de 7.5 seg.)", this);
    groupEvents = group("groupEvents", "Impresión de tiras de eventos", this, {radioEventStart, radioEventComplete});
    radioOneColumn = radio("radioOneColumn", "Una columna", this);
    radioTwoColumns = radio("radioTwoColumns", "Dos columnas", this);
    // Qt makes radio buttons with the same parent exclude each other. The column and minute
    // buttons all belong to the dialog, so without a group for each pair, choosing the minutes
    // would clear the choice of columns.
    auto* columns = new QButtonGroup(this);
    columns->addButton(radioOneColumn);
    columns->addButton(radioTwoColumns);
    checkLineNotch = check("checkLineNotch", "Filtro notch de línea", this);
    checkLowPass = check("checkLowPass", "Filtro pasa bajo", this);
    checkBaseline = check("checkBaseline", "Filtro de línea de base", this);

    checkPrintFullDisclosure = check("checkPrintFullDisclosure", "Imprimir ECG comprimido (\"full disclosure\")", this);
    radio5Minutes = radio("radio5Minutes", "5 min. por página", this);
    radio10Minutes = radio("radio10Minutes", "10 min. por página", this);
    auto* minutes = new QButtonGroup(this);
    minutes->addButton(radio5Minutes);
    minutes->addButton(radio10Minutes);
    labelChannel = new QLabel("Derivación", this);
    labelChannel->setObjectName("labelChannel");
    cbChannel = new QComboBox(this);
    cbChannel->setObjectName("cbChannel");
    labelHeightFactor = new QLabel("Factor de amplitud", this);
    labelHeightFactor->setObjectName("labelHeightFactor");
    cbHeightFactor = new QComboBox(this);
    cbHeightFactor->setObjectName("cbHeightFactor");
    // Other factors can be typed besides those listed, which is why btOKClick has to check the
    // text.
    cbHeightFactor->setEditable(true);
    for (const double factor : {1.0, 1.5, 2.0, 2.5, 3.0})
        cbHeightFactor->addItem(
            QString::fromStdString(numberformat::formatFloat(factor, "0.0", displayformat::decimalSeparator())));
    // Adding the first item to an empty combo box selects it. Clearing the selection leaves the
    // field empty until FormShow puts a valid stored factor there.
    cbHeightFactor->setCurrentIndex(-1);

    auto* leads = new QGridLayout;
    // Seven leads to a column: lead 9, aVF being 5 and V1 6, goes to row 2 of the second column.
    for (int lead = 0; lead < 13; ++lead) {
        checkLeads[lead] = check(("checkLead" + std::to_string(lead)).c_str(), kLeads[lead], this);
        leads->addWidget(checkLeads[lead], lead % 7, lead / 7);
    }
    groupLeads = new QGroupBox("Utilizar derivaciones", this);
    groupLeads->setObjectName("groupLeads");
    groupLeads->setLayout(leads);
    auto* rhythmLabel = new QLabel("Trazo largo:", this);
    rhythmLabel->setObjectName("labelRhythmLead");
    cbRhythmLead = new QComboBox(this);
    cbRhythmLead->setObjectName("cbRhythmLead");
    // Stops before CM5: the rhythm list does not offer it, and the channel list gets it below when
    // the configuration shows it.
    for (int lead = 0; lead < 12; ++lead) {
        cbChannel->addItem(kLeads[lead]);
        cbRhythmLead->addItem(kLeads[lead]);
    }

    showCM5 = database.readConfigFlag("show/CM5");
    // The box exists even when hidden, so loops over all the leads need no test for null.
    checkLeads[kCM5]->setVisible(showCM5);
    // Added after the other twelve, it gets position 12, equal to kCM5, so the stored channel
    // index still agrees with kLeads.
    if (showCM5) cbChannel->addItem(kLeads[kCM5]);

    auto* fullDisclosure = new QGridLayout;
    fullDisclosure->addWidget(checkPrintFullDisclosure, 0, 0, 1, 2);
    fullDisclosure->addWidget(radio5Minutes, 1, 0);
    fullDisclosure->addWidget(radio10Minutes, 1, 1);
    fullDisclosure->addWidget(labelChannel, 2, 0);
    fullDisclosure->addWidget(cbChannel, 2, 1);
    fullDisclosure->addWidget(labelHeightFactor, 3, 0);
    fullDisclosure->addWidget(cbHeightFactor, 3, 1);
    auto* columnRow = new QHBoxLayout;
    columnRow->addWidget(radioOneColumn);
    columnRow->addWidget(radioTwoColumns);
    auto* filters = new QHBoxLayout;
    for (QCheckBox* filter : {checkLineNotch, checkLowPass, checkBaseline})
        filters->addWidget(filter);
    auto* rhythm = new QHBoxLayout;
    rhythm->addWidget(rhythmLabel);
    rhythm->addWidget(cbRhythmLead);
    rhythm->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(groupTables);
    left->addWidget(groupGraphics);
    left->addWidget(groupEvents);
    left->addLayout(columnRow);
    left->addLayout(filters);
    auto* right = new QVBoxLayout;
    right->addLayout(fullDisclosure);
    right->addWidget(groupLeads);
    right->addLayout(rhythm);
    right->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right);

    const DialogButtons buttons = makeDialogButtons(this);
    // The dialog is closed by btOKClick itself, after the options are stored; a refused or failed
    // OK leaves it open.
    connect(buttons.ok, &QPushButton::clicked, this,
            [this] { runCommand(kUnit, "btOKClick", [this] { btOKClick(); }); });
    // clicked is emitted for the user's action and not by setChecked, so FormShow has to update
    // the dependent controls itself.
    connect(checkPrintFullDisclosure, &QCheckBox::clicked, this, [this] {
        runCommand(kUnit, "checkPrintFullDisclosureClick", [this] { checkPrintFullDisclosureClick(); });
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons.box);
    translateWidgets(this);
}

// Disables the controls inside the boxes rather than the boxes themselves. The flag is remembered
// because validateLeadSelection asks for one lead when these options are enabled and two when they
// are not. A disabled control keeps its state, and storeOptions still writes it.
void TFormReportOptions::setErgoOptionsEnabled(bool enabled)
{
    for (QWidget* control : groupEvents->findChildren<QWidget*>())
        control->setEnabled(enabled);
    checkPrintFullDisclosure->setEnabled(enabled);
    for (QGroupBox* box : {groupGraphics, groupTables})
        for (QWidget* control : box->findChildren<QWidget*>())
            control->setEnabled(enabled);
    radioOneColumn->setEnabled(enabled);
    radioTwoColumns->setEnabled(enabled);
    ergoOptionsEnabled = enabled;
}

void TFormReportOptions::enableFullDisclosureOptions(bool enabled)
{
    // The list type is spelled out because the controls have different classes, from which no
    // common element type could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{radio5Minutes, radio10Minutes, labelChannel, cbChannel,
                                                            labelHeightFactor, cbHeightFactor})
        control->setEnabled(enabled);
}

void TFormReportOptions::checkPrintFullDisclosureClick()
{
    enableFullDisclosureOptions(checkPrintFullDisclosure->isChecked());
}

void TFormReportOptions::setEdits(StudyEdits& edits)
{
    edits_ = &edits;
    // The pointer is taken once and belongs to the study, so setEdits must be called again before
    // the dialog serves another study.
    reportData = edits.getStudy().getReportData();
}

bool TFormReportOptions::option(const char* key) const
{
    // Any text but "true", in whatever case, reads as false; this includes an empty text and "1".
    return equalsIgnoringAsciiCase(reportData->getOption(key), "true");
}

void TFormReportOptions::write(const char* key, bool value)
{
    reportData->setOption(key, value ? "true" : "false");
}

void TFormReportOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    runCommand(kUnit, "FormShow", [this] { FormShow(); });
}

// Reads every control anew at each showing, so choices left from a cancelled opening are replaced
// by the stored ones. For the page length only a stored 10 selects ten minutes; another number, or
// a text that is no number, selects five.
void TFormReportOptions::FormShow()
{
    retranslateWidgets(this);
    if (!reportData) throw Exception("reportData no fue asignado");
    // The first entry names std::pair to settle the element type, which the plain braces after it
    // then follow.
    for (const auto& [box, key] : {std::pair{checkProtocolTable, "printProtocolTable"},
                                   {checkSTLevelTable, "printSTLevelTable"},
                                   {checkSTSlopeTable, "printSTSlopeTable"},
                                   {checkProtocolGraphic, "printProtocolGraphic"},
                                   {checkSTLevelGraphic, "printSTLevelGraphic"},
                                   {checkSTSlopeGraphic, "printSTSlopeGraphic"},
                                   {checkAveragedBeats, "printAveragedBeats"},
                                   {checkLineNotch, "filterLineNotch"},
                                   {checkLowPass, "filterLowPass"},
                                   {checkBaseline, "filterBaseline"}})
        box->setChecked(option(key));
    (option("printCompleteEvent") ? radioEventComplete : radioEventStart)->setChecked(true);
    (option("printTwoColumns") ? radioTwoColumns : radioOneColumn)->setChecked(true);
    checkPrintFullDisclosure->setChecked(option("printFullDisclosure"));
    // Called directly because setChecked does not emit clicked.
    enableFullDisclosureOptions(checkPrintFullDisclosure->isChecked());
    (wholeNumber(reportData->getOption("fullDisclosureMinutesPerPage")) == 10 ? radio10Minutes : radio5Minutes)
        ->setChecked(true);
    // A position the list does not hold (CM5 hidden) selects the first lead, never none.
    const auto channel = wholeNumber(reportData->getOption("fullDisclosurePrintChannelIndex"));
    // With CM5 hidden the list holds 12 leads, so a stored 12 fails the comparison with count and
    // selects position 0.
    cbChannel->setCurrentIndex(channel && *channel > 0 && *channel < cbChannel->count() ? int(*channel) : 0);
    // A stored factor that is not a positive number leaves the field as it was, which is empty at
    // the first showing.
    const std::string factor = reportData->getOption("fullDisclosureHeightFactor");
    if (const auto value = numbertext::readDecimal(factor); value && *value > 0)
        cbHeightFactor->setEditText(QString::fromStdString(withSeparator(factor, displayformat::decimalSeparator())));
    // A hidden CM5 is left unticked even when the report has it set, so it cannot count as a
    // selected lead in validateLeadSelection. OK then stores it as false.
    for (int lead = 0; lead < 13; ++lead)
        checkLeads[lead]->setChecked(option(("printLead(" + std::to_string(lead) + ")").c_str()) &&
                                     (lead != kCM5 || showCM5));
    const auto rhythm = wholeNumber(reportData->getOption("rhythmIndex"));
    // The same rule as for the channel: a missing, negative or too large index selects lead I.
    cbRhythmLead->setCurrentIndex(rhythm && *rhythm > 0 && *rhythm < cbRhythmLead->count() ? int(*rhythm) : 0);
}

bool TFormReportOptions::validateLeadSelection()
{
    int checked = 0;
    for (const QCheckBox* lead : checkLeads)
        checked += lead->isChecked() ? 1 : 0;
    // The message below is chosen by the same flag, so the number and its text must change
    // together.
    const int needed = ergoOptionsEnabled ? 1 : 2;
    if (checked >= needed) return true;
    notifier().showMessage(translated(ergoOptionsEnabled ? "Debe seleccionar una derivación."
                                                         : "Debe seleccionar al menos 2 derivaciones."),
                           MessageType::Warning, MessageButtons::Ok);
    return false;
}

void TFormReportOptions::btOKClick()
{
    // Everything is checked before anything is written: a refused OK leaves the report data as it was.
    const bool fullDisclosure = checkPrintFullDisclosure->isChecked();
    // The text is checked, and later stored, only when full disclosure is ticked; otherwise
    // whatever stands in the field is ignored.
    const std::string factor = cbHeightFactor->currentText().trimmed().toStdString();
    if (fullDisclosure) {
        const auto value = numbertext::readDecimal(factor);
        if (!value || *value <= 0) {
            notifier().showMessage(translated("Debe ingresar un número positivo para el factor de amplitud"),
                                   MessageType::Warning, MessageButtons::Ok);
            cbHeightFactor->setFocus();
            return;
        }
    }
    if (!validateLeadSelection()) return;
    // When the edit does not succeed the dialog stays open and the defaults in the database are
    // not touched.
    if (!tellEditOutcome(kUnit, edits_->edit(StudyAspect::ReportData, [&] { storeOptions(factor); }))) return;
    // The defaults are read back from the report data after the edit, so they are the values just
    // stored, and a later step must not be moved ahead of it.
    for (const std::string& key : TErgoReportData::standardOptions())
        database_.setDefaultReportOption(key.c_str(), reportData->getOption(key.c_str()));
    accept();
}

// Runs inside the edit started by btOKClick, after validation, and makes no checks of its own. The
// factor is passed in as the trimmed text that was validated there.
void TFormReportOptions::storeOptions(const std::string& factor)
{
    const bool fullDisclosure = checkPrintFullDisclosure->isChecked();
    for (const auto& [key, value] : {std::pair{"printProtocolTable", checkProtocolTable->isChecked()},
                                     {"printSTLevelTable", checkSTLevelTable->isChecked()},
                                     {"printSTSlopeTable", checkSTSlopeTable->isChecked()},
                                     {"printProtocolGraphic", checkProtocolGraphic->isChecked()},
                                     {"printSTLevelGraphic", checkSTLevelGraphic->isChecked()},
                                     {"printSTSlopeGraphic", checkSTSlopeGraphic->isChecked()},
                                     {"printAveragedBeats", checkAveragedBeats->isChecked()},
                                     {"printCompleteEvent", radioEventComplete->isChecked()},
                                     {"printTwoColumns", radioTwoColumns->isChecked()},
                                     {"filterLineNotch", checkLineNotch->isChecked()},
                                     {"filterLowPass", checkLowPass->isChecked()},
                                     {"filterBaseline", checkBaseline->isChecked()},
                                     {"printFullDisclosure", fullDisclosure}})
        write(key, value);
    // When full disclosure is off, its minutes, channel and factor keep their earlier stored
    // values, and they reappear at the next showing.
    if (fullDisclosure) {
        reportData->setOption("fullDisclosureMinutesPerPage", radio5Minutes->isChecked() ? "5" : "10");
        // A combo box without a selection answers -1, which is stored as 0, the first lead.
        reportData->setOption("fullDisclosurePrintChannelIndex",
                              std::to_string(std::max(cbChannel->currentIndex(), 0)).c_str());
        // A report file keeps the C locale: a typed decimal comma is stored as a point.
        std::string stored = factor;
        std::replace(stored.begin(), stored.end(), ',', '.');
        reportData->setOption("fullDisclosureHeightFactor", stored.c_str());
    }
    // The keys run from "printLead(0)" to "printLead(12)", spelled as in FormShow. The temporary
    // string lives until the call to write ends, so the pointer from c_str stays valid for it.
    for (int lead = 0; lead < 13; ++lead)
        write(("printLead(" + std::to_string(lead) + ")").c_str(), checkLeads[lead]->isChecked());
    // Stored whether or not full disclosure is on, with a missing selection again stored as 0.
    reportData->setOption("rhythmIndex", std::to_string(std::max(cbRhythmLead->currentIndex(), 0)).c_str());
}
