/*
 * Edits the data of a study and its patient, for a new test or for a stored study. Showing the
 * dialog fills the fields from studyData_ and patientData_, or resets both for a new study;
 * editing a field then recomputes what depends on it, such as age, training zone and body mass
 * index. The records are written back in done, after validation, and an optional save callback can
 * still keep the dialog open. The measure units must be read before the fields are filled. Risk
 * factors have their own rows and go into riskFactors_ as they are edited.
 */
#include "ui/dialogs/FormStudyData.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/DecimalKeyFilter.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/BirthDateEdit.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/StudyDataRules.h"
#include "ui/dialogs/WorkingUnits.h"
#include "ui/settings/FormAuxConfig.h"
#include "ui/settings/ProtocolFrame.h"

namespace {

constexpr const char* kUnit = "TFormStudyData";
// Positions in cbGender, which buildPatientPanel fills in this order. The combo gives -1 while
// nothing is chosen.
constexpr int kFemale = 0;
constexpr int kMale = 1;

// The six reference tables, by the tag of their edit buttons.
StringList& referenceTable(int tag)
{
    // Pointers to the database's table getters, indexed by tag from 0 to 5. The order must agree
    // with the combo arrays in fillReferenceLists and sbPlanClick and with referenceButtons; the
    // tag is not checked here.
    static StringList& (TErgoDatabase::*const tables[])() = {
        &TErgoDatabase::getPlansTable,     &TErgoDatabase::getDoctorsTable,    &TErgoDatabase::getRefersTable,
        &TErgoDatabase::getTreatmentTable, &TErgoDatabase::getMedicationTable, &TErgoDatabase::getCommentsTable};
    return (ergoDatabase->*tables[tag])();
}

QStringList itemsOf(const StringList& list)
{
    QStringList items;
    for (const std::string& entry : list)
        items << QString::fromUtf8(entry);
    return items;
}

// The list opens as wide as its longest entry, so a long name shows whole even where the box is narrow.
void setItems(QComboBox& combo, const QStringList& items)
{
    combo.clear();
    combo.addItems(items);
    int widest = 0;
    const QFontMetrics metrics = combo.view()->fontMetrics();
    for (const QString& item : items)
        widest = std::max(widest, metrics.horizontalAdvance(item));
    // Widens just the drop-down view. The scroll bar's width and 16 pixels of margin are added so
    // the longest entry is not covered.
    combo.view()->setMinimumWidth(widest + combo.view()->verticalScrollBar()->sizeHint().width() + 16);
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // A maxLength of 0 means no limit of its own and leaves Qt's default in place.
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

// A field the program fills in. It cannot be typed in and takes no focus, so Tab passes over it.
QLineEdit* computedEdit(QWidget* parent, const char* name)
{
    QLineEdit* edit = lineEdit(parent, name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QComboBox* comboBox(QWidget* parent, const char* name, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    combo->setMinimumContentsLength(16);
    // The width follows the 16 characters set above and not the longest entry, so a long name in a
    // table cannot stretch the panel.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    setHint(button, hint);
    return button;
}

QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* caption = new QLabel(text, parent);
    if (buddy) caption->setBuddy(buddy);
    return caption;
}

QString stdText(const std::string& text)
{
    return QString::fromUtf8(text);
}

std::string recordText(const QString& text)
{
    return text.toStdString();
}

// The age text as the training zone and validation read it: an integer, else 0.
int ageValue(const QString& text)
{
    // "45" and " 45 " give 45; an empty text or "45 años" gives 0, which validate treats as no
    // usable age.
    bool ok = false;
    const int age = text.trimmed().toInt(&ok);
    return ok ? age : 0;
}

// The locale's short date with the year in four digits: a birth date must never read as another century.
QString fourDigitYearDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // "dd/MM/yy" becomes "dd/MM/yyyy". The test comes first because replace changes each "yy" it
    // finds and would turn "yyyy" into eight letters.
    if (!format.contains("yyyy")) format.replace("yy", "yyyy");
    return format;
}

void showWarning(const QString& text)
{
    notifier().showMessage(text.toStdString(), MessageType::Warning, MessageButtons::Ok);
}

}  // namespace

// Builds the three pages and the button row. The frame may be null, and then the protocol page
// stays empty and the other methods skip it.
TFormStudyData::TFormStudyData(QWidget* owner, ProtocolFrame* frame) : QDialog(owner), frame_(frame)
{
    setObjectName("FormStudyData");
    setWindowTitle("Datos del estudio");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    tsData = buildDataPage();
    tsRisks = buildRiskPage();
    tsProtocol = new QWidget;
    tsProtocol->setObjectName("tsProtocol");
    auto* protocolLayout = new QVBoxLayout(tsProtocol);
    if (frame_) {
        // The frame becomes a child of the page, so Qt deletes it together with the dialog.
        frame_->setParent(tsProtocol);
        protocolLayout->addWidget(frame_);
        frame_->setPatient(this);
    }
    PageControl1->addTab(tsData, "Datos del estudio");
    PageControl1->addTab(tsRisks, "Factores de riesgo");
    PageControl1->addTab(tsProtocol, "Protocolo");

    Button1 = new QPushButton("Ver derivaciones", this);
    Button1->setObjectName("Button1");
    btPrevious = new QPushButton("Anterior", this);
    btPrevious->setObjectName("btPrevious");
    btNext = new QPushButton("Siguiente", this);
    btNext->setObjectName("btNext");
    btOK = new QPushButton("Aceptar", this);
    btOK->setObjectName("btOK");
    btCancel = new QPushButton("Cancelar", this);
    btCancel->setObjectName("btCancel");
    // Enter must press btOK even while one of these buttons has the focus.
    for (QPushButton* button : {Button1, btPrevious, btNext, btCancel})
        button->setAutoDefault(false);
    btOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(btPrevious);
    buttons->addWidget(btNext);
    buttons->addSpacing(24);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    // Comes after the pages and buttons are built, since it connects to their widgets and walks
    // memos_, which buildStudyPanel fills.
    connectHandlers();
    translateWidgets(this);
}

QWidget* TFormStudyData::buildDataPage()
{
    auto* page = new QWidget;
    page->setObjectName("tsData");
    auto* left = new QVBoxLayout;
    left->addWidget(buildPatientPanel());
    left->addWidget(buildTrainingZonePanel());
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(buildStudyPanel(), 1);
    auto* note = new QLabel(
        "NOTA: en el caso de utilizar un protocolo de ergómetro, se recomienda ingresar el peso "
        "del paciente para estimar la cantidad de METS consumidos",
        page);
    note->setObjectName("lbNote");
    note->setWordWrap(true);
    // The panels were created without a parent. Adding their layouts to one that belongs to the
    // page makes the page their parent and owner.
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(columns);
    layout->addWidget(note);
    return page;
}

QGroupBox* TFormStudyData::buildPatientPanel()
{
    auto* panel = new QGroupBox("Paciente");
    panel->setObjectName("panelPatient");
    edSurname = lineEdit(panel, "edSurname");
    edName = lineEdit(panel, "edName");
    SpeedButton3 = toolButton(panel, "SpeedButton3", "...", "Copiar los datos de un paciente de otro estudio");
    dtBirthDate = new BirthDateEdit(panel);
    dtBirthDate->setObjectName("dtBirthDate");
    edPatientAge = computedEdit(panel, "edPatientAge");
    edPatientAge->setMaximumWidth(60);
    cbGender = comboBox(panel, "cbGender", false);
    cbGender->addItems({"Femenino", "Masculino"});
    // The shown gender names follow the language, and fillRecords stores the shown name. That is
    // why fillFromRecords compares a stored gender with both the translated and the Spanish word.
    markTranslatableItems(cbGender);
    edPatientWeight = lineEdit(panel, "edPatientWeight", 10);
    edPatientHeight = lineEdit(panel, "edPatientHeight", 10);
    filterDecimalKey(*edPatientWeight);
    filterDecimalKey(*edPatientHeight);
    lbWeightUnit = new QLabel(panel);
    lbWeightUnit->setObjectName("lbWeightUnit");
    lbHeightUnit = new QLabel(panel);
    lbHeightUnit->setObjectName("lbHeightUnit");
    edIMC = computedEdit(panel, "edIMC");
    edPersonID = lineEdit(panel, "edPersonID");
    edHospitalID = lineEdit(panel, "edHospitalID");
    edSocialSecurity = lineEdit(panel, "edSocialSecurity");
    edPhoneNumber = lineEdit(panel, "edPhoneNumber");
    edAddress = lineEdit(panel, "edAddress");
    edState = lineEdit(panel, "edState");
    edCity = lineEdit(panel, "edCity");

    auto* grid = new QGridLayout(panel);
    grid->addWidget(label(panel, "Apellido", edSurname), 0, 0);
    grid->addWidget(edSurname, 0, 1, 1, 4);
    grid->addWidget(SpeedButton3, 0, 5);
    grid->addWidget(label(panel, "Nombre", edName), 1, 0);
    grid->addWidget(edName, 1, 1, 1, 4);
    grid->addWidget(label(panel, "Fecha de nacimiento", dtBirthDate), 2, 0);
    grid->addWidget(dtBirthDate, 2, 1);
    grid->addWidget(label(panel, "Edad"), 2, 2);
    grid->addWidget(edPatientAge, 2, 3);
    grid->addWidget(label(panel, "Sexo", cbGender), 3, 0);
    grid->addWidget(cbGender, 3, 1);
    grid->addWidget(label(panel, "Peso", edPatientWeight), 4, 0);
    auto* weight = new QHBoxLayout;
    weight->addWidget(edPatientWeight, 1);
    weight->addWidget(lbWeightUnit);
    grid->addLayout(weight, 4, 1);
    grid->addWidget(label(panel, "Altura", edPatientHeight), 4, 2);
    auto* height = new QHBoxLayout;
    height->addWidget(edPatientHeight, 1);
    height->addWidget(lbHeightUnit);
    grid->addLayout(height, 4, 3, 1, 3);
    grid->addWidget(label(panel, "IMC", edIMC), 5, 0);
    grid->addWidget(edIMC, 5, 1);
    const std::pair<const char*, QLineEdit*> texts[] = {
        {"DNI/otro", edPersonID},    {"Historia Clínica", edHospitalID}, {"Obra social", edSocialSecurity},
        {"Teléfono", edPhoneNumber}, {"Dirección", edAddress},           {"Provincia", edState},
        {"Localidad", edCity}};
    // The seven text fields take grid rows 6 to 12, below the rows placed by hand above.
    int row = 6;
    for (const auto& [caption, edit] : texts) {
        grid->addWidget(label(panel, caption, edit), row, 0);
        grid->addWidget(edit, row++, 1, 1, 5);
    }
    grid->setColumnStretch(1, 1);
    return panel;
}

// The two figures are written by edPatientAgeChange, or by showStoredTrainingZone for a stored
// study. validate refuses OK unless both are whole numbers of at least 1.
QGroupBox* TFormStudyData::buildTrainingZonePanel()
{
    auto* panel = new QGroupBox("Zona de entrenamiento");
    panel->setObjectName("panelTrainingZone");
    lbFCMax = new QLabel(panel);
    lbFCMax->setObjectName("lbFCMax");
    edPatientTrainingZoneMax = computedEdit(panel, "edPatientTrainingZoneMax");
    edPatientTrainingZoneSubMax = computedEdit(panel, "edPatientTrainingZoneSubMax");
    auto* grid = new QGridLayout(panel);
    grid->addWidget(lbFCMax, 0, 0, 1, 4);
    grid->addWidget(label(panel, "Máx. FC:"), 1, 0);
    grid->addWidget(edPatientTrainingZoneMax, 1, 1);
    grid->addWidget(label(panel, "Sub máx. FC:"), 1, 2);
    grid->addWidget(edPatientTrainingZoneSubMax, 1, 3);
    return panel;
}

QGroupBox* TFormStudyData::buildStudyPanel()
{
    auto* panel = new QGroupBox("Estudio");
    panel->setObjectName("panelStudy");
    lbStudyDateTime = new QLabel(panel);
    lbStudyDateTime->setObjectName("lbStudyDateTime");
    QFont bold = lbStudyDateTime->font();
    bold.setBold(true);
    lbStudyDateTime->setFont(bold);
    SBRecordEdit = toolButton(panel, "SBRecordEdit", "...", "Modificar la fecha y hora del estudio");
    SBRecordEdit->setCheckable(true);
    DTPRecordDate = new QDateEdit(panel);
    DTPRecordDate->setObjectName("DTPRecordDate");
    DTPRecordDate->setCalendarPopup(true);
    DTPRecordTime = new QTimeEdit(panel);
    DTPRecordTime->setObjectName("DTPRecordTime");
    DTPRecordTime->setDisplayFormat("HH:mm:ss");
    // The pickers start hidden behind the label but still hold the study's date: the age and the
    // birth date check read DTPRecordDate whether it shows or not.
    DTPRecordDate->hide();
    DTPRecordTime->hide();

    cbInstitutionName = comboBox(panel, "cbInstitutionName", true);
    cbDoctorName = comboBox(panel, "cbDoctorName", true);
    cbReferringDoctorName = comboBox(panel, "cbReferringDoctorName", true);
    // Names in tag order: the first three buttons belong to the editable lists, the last three to
    // the pick lists of the memos.
    const char* const buttonNames[] = {"sbPlan",       "SpeedButton1", "SpeedButton2",
                                       "SpeedButton4", "SpeedButton5", "SpeedButton6"};
    for (int tag = 0; tag < 6; ++tag)
        referenceButtons[tag] = toolButton(panel, buttonNames[tag], "...", "Editar la tabla de referencia");

    auto* grid = new QGridLayout(panel);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(lbStudyDateTime);
    dateRow->addWidget(DTPRecordDate);
    dateRow->addWidget(DTPRecordTime);
    dateRow->addStretch();
    grid->addWidget(label(panel, "Fecha:"), 0, 0);
    grid->addLayout(dateRow, 0, 1);
    grid->addWidget(SBRecordEdit, 0, 2);
    const std::pair<const char*, QComboBox*> lists[] = {
        {"Convenio:", cbInstitutionName}, {"Responsable:", cbDoctorName}, {"Solicitante:", cbReferringDoctorName}};
    int row = 1;
    for (int tag = 0; tag < 3; ++tag) {
        QLabel* caption = label(panel, lists[tag].first, lists[tag].second);
        // sbPlanClick finds the caption by this name to title the table editor. Tags 0 to 2 are
        // named here and 3 to 5 in the memo loop below.
        caption->setObjectName(QString("lbReference%1").arg(tag));
        grid->addWidget(caption, row, 0);
        grid->addWidget(lists[tag].second, row, 1);
        grid->addWidget(referenceButtons[tag], row++, 2);
    }

    // Describes one memo with its pick list. maxLength counts the characters of the whole text,
    // lineBreaks the breaks allowed in it, and lines sets how tall the box is drawn.
    struct MemoField {
        const char* caption;
        const char* hint;
        const char* memoName;
        const char* pickName;
        const char* addName;
        int maxLength;
        int lineBreaks;
        int lines;
    };
    static const MemoField fields[] = {
        {"Indicaciones/motivo", "(hasta 1 línea)", "memoIndication", "cbIndication", "btAddIndication", 80, 0, 1},
        {"Medicación/tratamiento", "(hasta 2 líneas)", "memoTreatment", "cbTreatment", "btAddTreatment", 150, 1, 2},
        {"Observaciones", "(hasta 1 línea)", "memoComments", "cbComments", "btAddComments", 80, 0, 1}};
    QPlainTextEdit* memos[3];
    QComboBox* pickLists[3];
    QPushButton* addButtons[3];
    for (int i = 0; i < 3; ++i) {
        const MemoField& field = fields[i];
        auto* caption = new QLabel(field.caption, panel);
        caption->setObjectName(QString("lbReference%1").arg(i + 3));
        auto* hint = new QLabel(field.hint, panel);
        memos[i] = new QPlainTextEdit(panel);
        memos[i]->setObjectName(field.memoName);
        memos[i]->setTabChangesFocus(true);
        const int lineHeight = memos[i]->fontMetrics().lineSpacing();
        // Leaves room for one line more than allowed, plus 8 pixels: with a line spacing of 16,
        // two lines give 16 * 3 + 8 = 56.
        memos[i]->setFixedHeight(lineHeight * (field.lines + 1) + 8);
        pickLists[i] = comboBox(panel, field.pickName, false);
        addButtons[i] = new QPushButton("Agregar", panel);
        addButtons[i]->setObjectName(field.addName);
        addButtons[i]->setAutoDefault(false);
        auto* head = new QHBoxLayout;
        head->addWidget(caption);
        head->addWidget(hint);
        head->addStretch();
        auto* pick = new QHBoxLayout;
        pick->addWidget(pickLists[i], 1);
        pick->addWidget(addButtons[i]);
        grid->addLayout(head, row++, 0, 1, 3);
        grid->addWidget(memos[i], row++, 0, 1, 3);
        grid->addLayout(pick, row, 0, 1, 2);
        grid->addWidget(referenceButtons[i + 3], row++, 2);
        // Filled in the order indication, treatment, comments. connectHandlers pairs the "Agregar"
        // buttons with these entries by index, so the order must stay.
        memos_.push_back({memos[i], pickLists[i], field.maxLength, field.lineBreaks});
    }
    memoIndication = memos[0];
    memoTreatment = memos[1];
    memoComments = memos[2];
    cbIndication = pickLists[0];
    cbTreatment = pickLists[1];
    cbComments = pickLists[2];
    btAddIndication = addButtons[0];
    btAddTreatment = addButtons[1];
    btAddComments = addButtons[2];
    grid->setColumnStretch(1, 1);
    // row now stands one past the last used row: 4 after the three lists, then three more for each
    // memo, which gives 13. That empty row takes up the spare height.
    grid->setRowStretch(row, 1);
    return panel;
}

QWidget* TFormStudyData::buildRiskPage()
{
    auto* page = new QWidget;
    page->setObjectName("tsRisks");
    // The headings are placed by hand over the columns of the rows: a row starts at 3, its name at
    // 4 and its comment at 279, hence 7 and 282. Moving a column in addRiskFactorRow means moving
    // its heading here.
    auto* heads = new QWidget(page);
    heads->setFixedHeight(20);
    auto* factorHead = new QLabel("Factor de Riesgo", heads);
    factorHead->setGeometry(7, 0, 140, 20);
    auto* commentHead = new QLabel("Comentario", heads);
    commentHead->setGeometry(282, 0, 325, 20);
    sbRisks = new QScrollArea(page);
    sbRisks->setObjectName("sbRisks");
    riskContent_ = new QWidget;
    riskContent_->setObjectName("sbRisksContent");
    sbRisks->setWidget(riskContent_);
    // The content keeps the size setRiskFactors gives it. Rows have fixed positions, so stretching
    // the content with the window would do nothing for them.
    sbRisks->setWidgetResizable(false);
    // Holds the 614 pixels of the rows and leaves some room for the vertical scroll bar.
    sbRisks->setMinimumWidth(640);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heads);
    layout->addWidget(sbRisks, 1);
    return page;
}

void TFormStudyData::handle(const char* operation, const std::function<void()>& handler)
{
    runCommand(kUnit, operation, handler);
}

void TFormStudyData::connectHandlers()
{
    auto onClick = [this](QAbstractButton* button, const char* operation, std::function<void()> handler) {
        connect(button, &QAbstractButton::clicked, this, [this, operation, handler] { handle(operation, handler); });
    };
    // QDialog's accept and reject both end in done, where the entries are checked, so nothing is
    // validated here.
    onClick(btOK, "btOKClick", [this] { accept(); });
    onClick(btCancel, "btCancelClick", [this] { reject(); });
    onClick(btPrevious, "btPreviousClick", [this] { btPreviousClick(); });
    onClick(btNext, "btNextClick", [this] { btNextClick(); });
    onClick(Button1, "derivationImageClick", [this] { derivationImageClick(); });
    onClick(SpeedButton3, "SpeedButton3Click", [this] { SpeedButton3Click(); });
    onClick(SBRecordEdit, "SBRecordEditClick", [this] { SBRecordEditClick(); });
    // The tag is captured by value, so each button keeps its own number after the loop has moved
    // on.
    for (int tag = 0; tag < 6; ++tag)
        onClick(referenceButtons[tag], "sbPlanClick", [this, tag] { sbPlanClick(tag); });
    const char* const addOperations[] = {"btAddIndicationClick", "btAddTreatmentClick", "btAddCommentsClick"};
    QPushButton* const addButtons[] = {btAddIndication, btAddTreatment, btAddComments};
    for (int i = 0; i < 3; ++i)
        onClick(addButtons[i], addOperations[i], [this, i] { addPickedItem(memos_[i]); });

    // The field is read-only, but textChanged also fires for setText, so an age set from the birth
    // date or from the record recomputes the training zone.
    connect(edPatientAge, &QLineEdit::textChanged, this,
            [this] { handle("edPatientAgeChange", [this] { edPatientAgeChange(); }); });
    connect(cbGender, &QComboBox::currentIndexChanged, this,
            [this] { handle("edPatientAgeChange", [this] { edPatientAgeChange(); }); });
    connect(dtBirthDate, &BirthDateEdit::picked, this,
            [this] { handle("dtBirthDateExit", [this] { dtBirthDateExit(); }); });
    // The time is followed at each change, the date when its field loses the focus, in
    // eventFilter. showRecordDateTime relies on this and blocks the signals of the time alone.
    connect(DTPRecordTime, &QTimeEdit::timeChanged, this,
            [this] { handle("DTPRecordDateChange", [this] { DTPRecordDateChange(); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        handle("PageControl1PageChanging", [this, index] { PageControl1PageChanging(index); });
    });
    for (const Memo& memo : memos_)
        connect(memo.memo, &QPlainTextEdit::textChanged, this, [memo] {
            // The character limit holds for typed and pasted text alike.
            const QString text = memo.memo->toPlainText();
            // setPlainText below fires textChanged again. The cut text is within the limit, so
            // that second call ends here.
            if (text.size() <= memo.maxLength) return;
            memo.memo->setPlainText(text.left(memo.maxLength));
            // setPlainText puts the cursor at the start; without this, further typing would go in
            // front of the text.
            memo.memo->moveCursor(QTextCursor::End);
        });
    // These widgets act when they lose the focus, which eventFilter sees. The risk comments
    // install the same filter as their rows are built.
    for (QWidget* watched : {static_cast<QWidget*>(dtBirthDate->lineEdit), static_cast<QWidget*>(edPatientWeight),
                             static_cast<QWidget*>(edPatientHeight), static_cast<QWidget*>(DTPRecordDate),
                             static_cast<QWidget*>(memoIndication), static_cast<QWidget*>(memoTreatment),
                             static_cast<QWidget*>(memoComments)})
        watched->installEventFilter(this);
    if (frame_) {
        connect(frame_, &ProtocolFrame::protocolListChange, this, [this](const QString& name) {
            handle("cbProtocolListChange", [this, name] { protocolListChange(name); });
        });
        connect(frame_, &ProtocolFrame::typeListChange, this, [this](int typeIndex) {
            handle("cbTypeListChange", [this, typeIndex] { protocolType_ = typeIndex; });
        });
        // Brings the protocol page to the front, so the user can see the page whose changes were
        // refused.
        connect(frame_, &ProtocolFrame::changesRefused, this,
                [this] { handle("changesRefused", [this] { PageControl1->setCurrentWidget(tsProtocol); }); });
    }
}

// --- showing ---

void TFormStudyData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow empties the fields, so it must not run when the window system restores the dialog,
    // or typed data would be lost.
    if (!event->spontaneous()) handle("FormShow", [this] { FormShow(); });
}

// Prepares units, lists and tabs first, then empties the fields and fills them for the mode at
// hand, and computes the training zone last. The steps build on each other and should keep their
// order.
void TFormStudyData::FormShow()
{
    // Makes the first visit to the protocol page set a ramp protocol for this patient.
    patientDataChanged_ = true;
    retranslateWidgets(this);
    // Keeps the text of the editable lists, so it has to run before clearFields, which empties
    // them, and before the record's own names are put in.
    fillReferenceLists();
    maxHeartRateBase_ = 220;
    dtBirthDate->setDisplayFormat(fourDigitYearDateFormat());
    DTPRecordDate->setDisplayFormat(fourDigitYearDateFormat());
    showMeasureUnits();

    // A stored study has its protocol behind it, so the page is offered for a new test alone. The
    // previous and next buttons skip it while it is hidden.
    PageControl1->setTabVisible(PageControl1->indexOf(tsProtocol), newStudyMode_);
    btOK->setText(translatedText(newStudyMode_ ? "Comenzar" : "Aceptar"));
    // Sets the tab's title again, since its fixed part may be in another language now.
    protocolListChange(protocolName_);
    if (frame_) {
        frame_->setForNewTest(newStudyMode_);
        frame_->loadSettings();
    }

    clearFields();
    if (newStudyMode_) {
        // A reused dialog must not carry numbers, status or dates of an earlier study into the new one.
        studyData_ = Ergo::StudyData();
        patientData_ = Ergo::PatientData();
        const QDateTime now = QDateTime::currentDateTime();
        // The time is rebuilt without its milliseconds, so the study starts on a whole second.
        recordDateTime_ = displayformat::dateTimeValue(
            now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        showRecordDateTime();
        PageControl1->setCurrentWidget(tsData);
        edSurname->setFocus();
    } else {
        fillFromRecords();
        if (PageControl1->currentWidget() == tsData) edSurname->setFocus();
        if (PageControl1->currentWidget() == tsRisks) sbRisks->setFocus();
    }
    // Called by hand because the signals come just when age or gender really change. Without it
    // the zone and its caption could be left from an earlier showing or in another language.
    edPatientAgeChange();
    // Has to follow edPatientAgeChange, which writes the same two fields.
    if (!newStudyMode_) showStoredTrainingZone();
}

void TFormStudyData::showMeasureUnits()
{
    // Without a database the default units apply. The two measures set here convert weight and
    // height in the filling, index, checking and storing steps that follow.
    const WorkingUnits units = ergoDatabase ? readWorkingUnits(*ergoDatabase) : WorkingUnits();
    weightMeasure_ = weightMeasure(units);
    heightMeasure_ = heightMeasure(units);
    lbWeightUnit->setText(weightMeasure_.unit);
    lbHeightUnit->setText(heightMeasure_.unit);
}

// The zone the study was run and reported with, until the user changes what it is computed from; a study
// without a birth date would otherwise take 220 and 187 in its place.
void TFormStudyData::showStoredTrainingZone()
{
    const QString max = stdText(studyData_.patientTrainingZoneMax).trimmed();
    const QString subMax = stdText(studyData_.patientTrainingZoneSubMax).trimmed();
    bool maxRead = false, subMaxRead = false;
    // Takes both stored figures or neither: with "175" and an empty second text, the computed pair
    // stays. A text that is no integer gives 0 and fails the first test.
    if (max.toInt(&maxRead) < 1 || subMax.toInt(&subMaxRead) < 1 || !maxRead || !subMaxRead) return;
    edPatientTrainingZoneMax->setText(max);
    edPatientTrainingZoneSubMax->setText(subMax);
}

// Empties the fields but not the records or recordDateTime_; FormShow sets those in the branch it
// takes.
void TFormStudyData::clearFields()
{
    for (QLineEdit* edit : {edSurname, edName, edPatientAge, edPatientWeight, edPatientHeight, edIMC, edPersonID,
                            edHospitalID, edSocialSecurity, edPhoneNumber, edAddress, edState, edCity})
        edit->clear();
    cbGender->setCurrentIndex(-1);
    for (QComboBox* combo : {cbInstitutionName, cbDoctorName, cbReferringDoctorName})
        combo->setEditText(QString());
    for (const Memo& memo : memos_)
        memo.memo->clear();
    // An invalid QDate stands for no birth date.
    dtBirthDate->setDate(QDate());
    SBRecordEdit->setChecked(false);
    // setChecked does not send clicked, so the handler is called directly to hide the pickers and
    // show the label again.
    SBRecordEditClick();
}

// Copies the records into the fields and leaves both records as they are. Patient details come
// from the copy in patient, while age, weight, height and the texts come from the study.
void TFormStudyData::fillFromRecords()
{
    // The study's own patient record, else what the study itself says of its patient: never another patient.
    Ergo::PatientData patient = patientData_;
    if (ergoDatabase) ergoDatabase->findPatient(studyData_.patientId, patient);
    edSurname->setText(stdText(patient.surname));
    edName->setText(stdText(patient.name));
    const QString gender = stdText(patient.gender);
    // Accepts the word in the current language or in Spanish. A gender that matches neither leaves
    // the combo without a choice, as clearFields set it.
    if (gender == translatedText("Masculino") || gender == "Masculino") cbGender->setCurrentIndex(kMale);
    if (gender == translatedText("Femenino") || gender == "Femenino") cbGender->setCurrentIndex(kFemale);
    edPersonID->setText(stdText(patient.personID));
    edHospitalID->setText(stdText(patient.hospitalID));
    edSocialSecurity->setText(stdText(patient.socialSecurity));
    edPhoneNumber->setText(stdText(patient.phoneNumber));
    edAddress->setText(stdText(patient.address));
    edState->setText(stdText(patient.state));
    edCity->setText(stdText(patient.city));

    // Changing the age text recomputes the training zone through textChanged. FormShow puts the
    // stored zone back afterwards.
    edPatientAge->setText(stdText(studyData_.patientAge));
    edPatientWeight->setText(weightMeasure_.shownText(studyData_.patientWeight));
    edPatientHeight->setText(heightMeasure_.shownText(studyData_.patientHeight));
    cbInstitutionName->setEditText(stdText(studyData_.institutionName));
    cbDoctorName->setEditText(stdText(studyData_.doctorName));
    cbReferringDoctorName->setEditText(stdText(studyData_.referringDoctorName));
    memoTreatment->setPlainText(stdText(studyData_.treatment));
    memoIndication->setPlainText(stdText(studyData_.indication));
    memoComments->setPlainText(stdText(studyData_.comments));
    // Setting texts from code causes no loss of focus, so the index is computed here, once weight
    // and height are both in place.
    edPatientWeightExit();
    const QString birthDate = stdText(patient.birthDate);
    // A stored birth date that cannot be read is shown as it was written, so the user can see it
    // and correct it.
    if (const std::optional<QDate> date = displayformat::readStoredDate(birthDate))
        dtBirthDate->setDate(*date);
    else
        dtBirthDate->setText(birthDate);
    // A stamp that cannot be parsed gives no value. The label is then empty and validate refuses
    // OK.
    recordDateTime_ = displayformat::parseStamp(studyData_.studyDateTime);
    showRecordDateTime();
}

void TFormStudyData::showRecordDateTime()
{
    lbStudyDateTime->setText(recordDateTime_ ? displayformat::shortDateTimeText(*recordDateTime_) : QString());
    if (!recordDateTime_) return;
    const CalendarDate date = calendarDate(*recordDateTime_);
    // Without this setTime would run DTPRecordDateChange, which rebuilds the date and time from
    // the pickers and works out the age again, replacing the one the study has stored.
    const QSignalBlocker blockTime(DTPRecordTime);
    DTPRecordDate->setDate(QDate(date.year, date.month, date.day));
    DTPRecordTime->setTime(QTime::fromString(QString::fromStdString(timeOfDayText(*recordDateTime_)), "HH:mm:ss"));
}

// --- patient figures ---

QString TFormStudyData::ageText() const
{
    return edPatientAge->text();
}

// 0 for female, 1 for male, -1 while nothing is chosen.
int TFormStudyData::genderIndex() const
{
    return cbGender->currentIndex();
}

void TFormStudyData::edPatientAgeChange()
{
    patientDataChanged_ = true;
    // Female takes 210; male takes 220, and so does a gender not chosen yet.
    maxHeartRateBase_ = cbGender->currentIndex() == kFemale ? 210 : 220;
    // "< 100%" is joined outside the format, so its percent sign is not taken for a conversion.
    lbFCMax->setText("< 100%" + QString::fromStdString(numberformat::formatPrintf(
                                    ".", translated(" = FC máx. de %d - [edad] >").c_str(), maxHeartRateBase_)));
    const TrainingZone zone = trainingZone(maxHeartRateBase_, ageValue(edPatientAge->text()));
    edPatientTrainingZoneMax->setText(QString::number(zone.max));
    edPatientTrainingZoneSubMax->setText(QString::number(zone.subMax));
}

// Works the age out from the birth date. It runs when the date field is left, when a date is
// picked and when the study's date or time changes.
void TFormStudyData::dtBirthDateExit()
{
    // No birth date given: the age stays as the study has it.
    if (dtBirthDate->isEmpty()) return;
    dtBirthDate->showAsRead();
    // The age is counted to the date of the study and not to today, so a study opened years later
    // gives the same age.
    const QDate record = DTPRecordDate->date();
    const std::optional<QDate> read = dtBirthDate->date();
    // A date that reads as none, or falls after the study, gives no age; OK says why.
    if (!read || *read > record) {
        // Clearing the text fires edPatientAgeChange, which computes the zone for an age of 0.
        edPatientAge->clear();
        return;
    }
    const QDate birth = *read;
    Traza& trace = *Traza::instancia();
    trace.imprimir(0, "DTPRecordDate: %d/%d/%d", record.year(), record.month(), record.day());
    trace.imprimir(0, "dateTime: %d/%d/%d", birth.year(), birth.month(), birth.day());
    const int age = ageAtRecordDate(birth, record);
    trace.imprimir(0, "age=%d", age);
    edPatientAge->setText(QString::number(age));
}

// Weight divided by the square of the height: 80 and 1.78 give 80 / 3.1684 = 25.25. Runs when
// either field is left and after both have been filled by code.
void TFormStudyData::edPatientWeightExit()
{
    // The index is computed from the values as stored and not from the shown texts, which may be
    // in another unit.
    const std::optional<double> weight = weightMeasure_.storedValue(edPatientWeight->text(), studyData_.patientWeight);
    const std::optional<double> height = heightMeasure_.storedValue(edPatientHeight->text(), studyData_.patientHeight);
    // A height in the wrong unit ("178" for metres) would give an index of 0.00 as if it were one.
    const bool plausible =
        weightMeasure_.accepts(edPatientWeight->text()) && heightMeasure_.accepts(edPatientHeight->text());
    if (!weight || !height || !plausible) {
        edIMC->clear();
        return;
    }
    // "%5.2f" pads an index below 10 with a space at the front, which trimmed takes off.
    edIMC->setText(QString::fromStdString(numberformat::formatPrintf(displayformat::decimalSeparator(), "%5.2f",
                                                                     *weight / (*height * *height)))
                       .trimmed());
}

// Swaps the label and the two pickers, which share one place in the row.
void TFormStudyData::SBRecordEditClick()
{
    const bool picking = SBRecordEdit->isChecked();
    DTPRecordDate->setVisible(picking);
    DTPRecordTime->setVisible(picking);
    lbStudyDateTime->setVisible(!picking);
}

void TFormStudyData::DTPRecordDateChange()
{
    // Sets the study's date and time before the age is worked out again, since a new study date
    // can change the age.
    recordDateTime_ = displayformat::dateTimeValue(DTPRecordDate->date(), DTPRecordTime->time());
    lbStudyDateTime->setText(displayformat::shortDateTimeText(*recordDateTime_));
    dtBirthDateExit();
}

// Applies the line limit first and the character limit after it. The text is replaced just when it
// differs, so the cursor stays put in a memo already within its limits.
void TFormStudyData::limitMemo(const Memo& memo)
{
    const QString limited = limitMemoLines(memo.memo->toPlainText(), memo.lineBreaks).left(memo.maxLength);
    if (limited != memo.memo->toPlainText()) memo.memo->setPlainText(limited);
}

// Runs the work due when a watched field loses the focus and passes that event on, so the widget
// still handles it. After that it gives the risk comments their own handling of Enter and Escape.
bool TFormStudyData::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == dtBirthDate->lineEdit) handle("dtBirthDateExit", [this] { dtBirthDateExit(); });
        if (watched == edPatientWeight || watched == edPatientHeight)
            handle("edPatientWeightExit", [this] { edPatientWeightExit(); });
        if (watched == DTPRecordDate) handle("DTPRecordDateChange", [this] { DTPRecordDateChange(); });
        for (const Memo& memo : memos_)
            if (watched == memo.memo) handle("memoExit", [this, memo] { limitMemo(memo); });
    }
    const auto* edit = qobject_cast<QLineEdit*>(watched);
    // A comment field is told from the other line edits by its parent, which is one of the risk
    // rows.
    if (edit && riskRowOf(edit) >= 0) {
        auto* comment = const_cast<QLineEdit*>(edit);
        if (event->type() == QEvent::FocusIn) handle("edCommentEnter", [this, comment] { edCommentEnter(comment); });
        if (event->type() == QEvent::FocusOut) handle("edCommentExit", [this, comment] { edCommentExit(comment); });
        // Accepting ShortcutOverride makes Qt deliver the key as a normal key press instead of
        // using it as a shortcut. The work is done on KeyPress, so a press acts once.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (event->type() == QEvent::KeyPress) edCommentKeyDown(comment, key);
                event->accept();
                // Stops the key here; otherwise Escape would close the dialog and Enter could
                // press its default button.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormStudyData::wheelEvent(QWheelEvent* event)
{
    // Over the rows the scroll box scrolls itself; elsewhere on the risk page it follows the wheel too.
    if (PageControl1->currentWidget() != tsRisks) return QDialog::wheelEvent(event);
    QScrollBar* bar = sbRisks->verticalScrollBar();
    // A wheel notch is 120 units. Turning away from the user is positive and must lower the bar's
    // value, so a delta of 240 moves it two single steps up.
    const int steps = event->angleDelta().y() / 120;
    bar->setValue(bar->value() - steps * bar->singleStep());
    event->accept();
}

// --- copy patient ---

void TFormStudyData::SpeedButton3Click()
{
    if (!openStudy_ || openStudy_->exec() != QDialog::Accepted) return;
    const int studyId = openStudy_->selectedStudyId();
    // Everything is gathered first, so a copy that fails leaves the dialog as it was.
    Ergo::StudyData study;
    bool found = false;
    // Walks the studies until the id matches. On a match the loop is left with study holding that
    // record and found true.
    for (bool more = ergoDatabase->getFirstStudy(study); more; more = ergoDatabase->getNextStudy(study)) {
        found = study.id == studyId;
        if (found) break;
    }
    Ergo::PatientData patient;
    const bool hasPatient = found && ergoDatabase->findPatient(study.patientId, patient);
    const QString storedBirthDate = stdText(patient.birthDate).trimmed();
    const std::optional<QDate> birthDate = displayformat::readStoredDate(storedBirthDate);
    // A patient without a birth date is copied without one; one that reads as no date stops the copy.
    if (!hasPatient || (!storedBirthDate.isEmpty() && !birthDate)) {
        showWarning(translatedText("No se pudieron copiar los datos del paciente."));
        return;
    }
    edSurname->setText(stdText(patient.surname));
    edName->setText(stdText(patient.name));
    dtBirthDate->setDate(birthDate.value_or(QDate()));
    // dtBirthDateExit leaves the age alone when there is no birth date, so without the else branch
    // the previous patient's age would stay.
    if (birthDate)
        dtBirthDateExit();
    else
        edPatientAge->clear();
    const QString gender = stdText(patient.gender);
    if (QString::localeAwareCompare(gender, translatedText("Masculino")) == 0) cbGender->setCurrentIndex(kMale);
    if (QString::localeAwareCompare(gender, translatedText("Femenino")) == 0) cbGender->setCurrentIndex(kFemale);
    // Weight and height are kept with the study and not with the patient, so they come from the
    // chosen study.
    edPatientWeight->setText(weightMeasure_.shownText(study.patientWeight));
    edPatientHeight->setText(heightMeasure_.shownText(study.patientHeight));
    edPatientWeightExit();
    edPersonID->setText(stdText(patient.personID));
    edHospitalID->setText(stdText(patient.hospitalID));
    edSocialSecurity->setText(stdText(patient.socialSecurity));
    edPhoneNumber->setText(stdText(patient.phoneNumber));
    edAddress->setText(stdText(patient.address));
    edState->setText(stdText(patient.state));
    edCity->setText(stdText(patient.city));
}

// --- pages and protocol ---

void TFormStudyData::derivationImageClick()
{
    if (derivationImage_) derivationImage_->exec();
}

// Keeps the name, which validate and PageControl1PageChanging test, and shows it in the tab's
// title.
void TFormStudyData::protocolListChange(const QString& name)
{
    protocolName_ = name;
    PageControl1->setTabText(PageControl1->indexOf(tsProtocol), translatedText("Protocolo") + ": " + name);
}

void TFormStudyData::btPreviousClick()
{
    const int count = PageControl1->count();
    int index = PageControl1->currentIndex();
    // Adding count - 1 steps back without going below zero: from page 0 of 3 it gives 2. With the
    // protocol page hidden the loop goes on to 1. It ends because the data page is never hidden.
    do
        index = (index + count - 1) % count;
    while (!PageControl1->isTabVisible(index));
    PageControl1->setCurrentIndex(index);
}

void TFormStudyData::btNextClick()
{
    const int count = PageControl1->count();
    int index = PageControl1->currentIndex();
    // Wraps from the last page to the first. With the protocol page hidden, page 1 leads to 2,
    // which is skipped, and then to 0.
    do
        index = (index + 1) % count;
    while (!PageControl1->isTabVisible(index));
    PageControl1->setCurrentIndex(index);
}

void TFormStudyData::PageControl1PageChanging(int index)
{
    if (PageControl1->widget(index) != tsProtocol || !frame_) return;
    // A ramp depends on the patient, so it is set again on entering the page, but just when age or
    // gender changed since the last time. Values adjusted on the page thus survive a look at
    // another page.
    if (protocolName_ == translatedText("Ramp") && patientDataChanged_) {
        frame_->resetForPatient();
        patientDataChanged_ = false;
    }
}

// --- closing ---

int TFormStudyData::execSaving(const std::function<bool()>& save)
{
    saveOnOk_ = save;
    // Clears the callback however exec ends, by return or by exception, so a later plain exec
    // cannot run one left from this call.
    const auto forget = qScopeGuard([this] { saveOnOk_ = nullptr; });
    return exec();
}

// OK and Cancel both pass through here. Cancel goes straight to closing and leaves the records
// untouched; OK closes after validation, filling and saving have succeeded.
void TFormStudyData::done(int result)
{
    if (result == QDialog::Accepted) {
        // Starts as false, so a handler cut short before validate has answered keeps the dialog
        // open.
        bool accepted = false;
        handle("FormClose", [this, &accepted] {
            accepted = validate();
            if (accepted) fillRecords();
            // Runs after fillRecords, so the callback sees the new data. If it refuses, the
            // records already hold what was typed and OK can be tried again.
            if (accepted && saveOnOk_) accepted = saveOnOk_();
        });
        if (!accepted) return;
    }
    QDialog::done(result);
}

// Checks in order and stops at the first problem, so the user meets one message at a time. The
// protocol checks come last and apply to a new study alone.
bool TFormStudyData::validate()
{
    if (frame_ && !frame_->confirmChanges()) return false;
    // Either a surname or a name is enough; just both empty is refused.
    if (edSurname->text().isEmpty() && edName->text().isEmpty()) {
        PageControl1->setCurrentWidget(tsData);
        showWarning(translatedText("Debe ingresar los datos del paciente"));
        edSurname->setFocus();
        return false;
    }
    if (!validatePatientFigures()) return false;
    // An age of 0 covers an empty text too. It is a question and not a refusal, and it is skipped
    // for the protocol named "ECG".
    if (ageValue(edPatientAge->text()) < 1 && protocolName_ != "ECG") {
        const MessageAnswer answer = notifier().showMessage(
            translated("La edad ingresada no es acorde para los cálculos de METS, frecuencia cardíaca máxima y "
                       "submáxima. ¿Desea continuar?"),
            MessageType::Confirmation, MessageButtons::YesNo, translated("Atención"));
        if (answer != MessageAnswer::Yes) {
            PageControl1->setCurrentWidget(tsData);
            edSurname->setFocus();
            return false;
        }
    }
    if (!recordDateTime_) {
        showWarning(translatedText("La fecha/hora de inicio de la grabación no es válida.\nDebe ingresar una "
                                   "fecha/hora en formato << ") +
                    QLocale().dateFormat(QLocale::ShortFormat) + " hh:nn:ss >>");
        return false;
    }
    for (const QLineEdit* zone : {edPatientTrainingZoneMax, edPatientTrainingZoneSubMax}) {
        bool ok = false;
        // toInt gives 0 for a text that is no number, so both bad texts and figures below 1 are
        // refused.
        if (zone->text().toInt(&ok) < 1 || !ok) {
            showWarning(translatedText("Debe ingresar un valor válido para la zona de entrenamiento"));
            return false;
        }
    }
    if (!newStudyMode_) return true;
    if (protocolName_.isEmpty()) {
        PageControl1->setCurrentWidget(tsProtocol);
        showWarning(translatedText("Debe seleccionar un protocolo para la prueba"));
        tsProtocol->setFocus();
        return false;
    }
    // With a ramp, OK from another page first sets the protocol for the patient and shows its
    // page. A second OK, given on that page, passes this check.
    if (protocolName_ == translatedText("Ramp") && PageControl1->currentWidget() != tsProtocol) {
        if (frame_) frame_->resetForPatient();
        PageControl1->setCurrentWidget(tsProtocol);
        showWarning(translatedText("Verifique que los valores del protocolo son acordes al paciente"));
        tsProtocol->setFocus();
        return false;
    }
    return true;
}

bool TFormStudyData::validatePatientFigures()
{
    // An empty birth date is allowed; one that was typed must be readable and not after the study.
    if (!dtBirthDate->isEmpty()) {
        const std::optional<QDate> birth = dtBirthDate->date();
        if (!birth)
            return refuseField(dtBirthDate,
                               filledIn(translated("La fecha de nacimiento \"%s\" no es una fecha válida. "
                                                   "Escríbala como en este ejemplo: %s"),
                                        {dtBirthDate->text().toStdString(), dtBirthDate->example().toStdString()}));
        const QDate record = DTPRecordDate->date();
        // A birth date equal to the study's date passes.
        if (*birth > record) {
            const QString format = dtBirthDate->displayFormat();
            return refuseField(dtBirthDate,
                               filledIn(translated("La fecha de nacimiento (%s) es posterior a la fecha del estudio "
                                                   "(%s)."),
                                        {QLocale().toString(*birth, format).toStdString(),
                                         QLocale().toString(record, format).toStdString()}));
        }
    }
    // Weight and height share one check. The measures are held by reference, so the limits and
    // unit in the message are those of the units now in use.
    const std::tuple<QLineEdit*, const BodyMeasure&, const char*> measures[] = {
        {edPatientWeight, weightMeasure_, "El peso debe estar entre %s y %s %s."},
        {edPatientHeight, heightMeasure_, "La altura debe estar entre %s y %s %s."}};
    for (const auto& [edit, measure, reason] : measures) {
        if (measure.accepts(edit->text())) continue;
        return refuseField(edit, filledIn(translated(reason), {QLocale().toString(measure.minimum).toStdString(),
                                                               QLocale().toString(measure.maximum).toStdString(),
                                                               measure.unit.toStdString()}));
    }
    return true;
}

// Returns false so a check can return its result directly. The page is brought up first, because a
// field on a hidden page cannot take the focus, and the focus is given after the message.
bool TFormStudyData::refuseField(QWidget* field, const std::string& reason)
{
    PageControl1->setCurrentWidget(tsData);
    notifier().showMessage(reason, MessageType::Warning, MessageButtons::Ok);
    field->setFocus();
    return false;
}

// Writes the fields into both records. It must follow a successful validate. Members it does not
// assign, such as the study's id and patientId, keep their values.
void TFormStudyData::fillRecords()
{
    // A memo that still has the focus has not had its lines limited yet, so the limits are applied
    // once more before the texts are read.
    for (const Memo& memo : memos_)
        limitMemo(memo);
    studyData_.patientAge = recordText(edPatientAge->text());
    studyData_.patientWeight = weightMeasure_.storedText(edPatientWeight->text(), studyData_.patientWeight);
    studyData_.patientHeight = heightMeasure_.storedText(edPatientHeight->text(), studyData_.patientHeight);
    studyData_.patientTrainingZoneMax = recordText(edPatientTrainingZoneMax->text());
    studyData_.patientTrainingZoneSubMax = recordText(edPatientTrainingZoneSubMax->text());
    studyData_.institutionName = recordText(cbInstitutionName->currentText());
    studyData_.doctorName = recordText(cbDoctorName->currentText());
    studyData_.referringDoctorName = recordText(cbReferringDoctorName->currentText());
    studyData_.treatment = recordText(memoTreatment->toPlainText());
    studyData_.indication = recordText(memoIndication->toPlainText());
    studyData_.comments = recordText(memoComments->toPlainText());
    patientData_.name = recordText(edName->text());
    patientData_.surname = recordText(edSurname->text());
    patientData_.personID = recordText(edPersonID->text());
    // Stores the name as shown, in the current language; with nothing chosen the text is empty.
    patientData_.gender = recordText(cbGender->currentText());
    patientData_.hospitalID = recordText(edHospitalID->text());
    patientData_.socialSecurity = recordText(edSocialSecurity->text());
    patientData_.phoneNumber = recordText(edPhoneNumber->text());
    patientData_.address = recordText(edAddress->text());
    patientData_.state = recordText(edState->text());
    patientData_.city = recordText(edCity->text());
    const std::optional<QDate> birthDate = dtBirthDate->date();
    // Without a birth date an empty text is stored.
    patientData_.birthDate = birthDate ? displayformat::storedDateText(*birthDate) : std::string();
    // validate has refused a missing date and time, so there is a value to read here.
    studyData_.studyDateTime = displayformat::stampText(*recordDateTime_);
}

// --- reference lists ---

void TFormStudyData::fillReferenceLists()
{
    if (!ergoDatabase) return;
    // In the order of the tags that referenceTable takes.
    QComboBox* const combos[] = {cbInstitutionName, cbDoctorName, cbReferringDoctorName,
                                 cbIndication,      cbTreatment,  cbComments};
    for (int tag = 0; tag < 6; ++tag) {
        QComboBox* combo = combos[tag];
        // Taken before setItems, whose clear would lose what was typed.
        const QString text = combo->currentText();
        // Keeps the combo's listeners from hearing the passing states while its entries are
        // replaced.
        const QSignalBlocker blocker(combo);
        setItems(*combo, itemsOf(referenceTable(tag)));
        // The free-text lists keep what was typed; the pick lists start with nothing picked.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(-1);
    }
}

// Opens the editor on one reference table and, when accepted, saves the tables and refills that
// table's combo. Cancel ends before saving or refilling.
void TFormStudyData::sbPlanClick(int tag)
{
    QComboBox* const combos[] = {cbInstitutionName, cbDoctorName, cbReferringDoctorName,
                                 cbIndication,      cbTreatment,  cbComments};
    const QString title = findChild<QLabel*>(QString("lbReference%1").arg(tag))->text();
    StringList& table = referenceTable(tag);
    TFormAuxConfig editor(this, title, table);
    if (editor.exec() != QDialog::Accepted) return;
    // The failure is caught here so the combo below is still refilled with the accepted entries.
    try {
        ergoDatabase->saveAuxTables();
    } catch (const Exception& error) {
        // The list keeps the accepted entries in memory; the next save writes them.
        Traza::instancia()->imprimir(0, "TFormStudyData.Error al guardar las tablas de referencia: " + error.message());
        notifier().showMessage(error.message(), MessageType::Error, MessageButtons::Ok);
    }
    QComboBox* combo = combos[tag];
    const QString text = combo->currentText();
    setItems(*combo, itemsOf(table));
    // Tags 0 to 2 are editable and keep their typed text; 3 to 5 are pick lists and start again
    // with nothing picked.
    if (tag < 3)
        combo->setEditText(text);
    else
        combo->setCurrentIndex(-1);
}

void TFormStudyData::addPickedItem(const Memo& memo)
{
    if (memo.pickList->currentIndex() < 0) return;
    const QString text = memo.memo->toPlainText();
    // The picked entry goes on a line of its own unless the memo is empty: "Aspirina" and
    // "Atenolol" become two lines of 17 characters in all, within the 150 characters and one break
    // of the treatment memo.
    const QString added = (text.isEmpty() ? QString() : text + "\n") + memo.pickList->currentText();
    memo.memo->setPlainText(limitMemoLines(added, memo.lineBreaks).left(memo.maxLength));
}

// --- risk factors ---

void TFormStudyData::setRiskFactors(const std::vector<RiskFactorData>& factors)
{
    // Deleting a row's panel deletes the labels, buttons and comment in it as its children.
    for (QWidget* row : riskRows_)
        delete row;
    riskRows_.clear();
    riskFactors_ = factors;
    for (int i = 0; i < static_cast<int>(riskFactors_.size()); ++i)
        addRiskFactorRow(i, riskFactors_[i]);
    // Rows are 23 apart: three give 23 * 3 + 4 = 73, while the last one ends at 46 + 24 = 70. The
    // width is the row's 611 plus its left margin of 3.
    riskContent_->resize(614, 23 * static_cast<int>(riskFactors_.size()) + 4);
}

void TFormStudyData::addRiskFactorRow(int index, const RiskFactorData& factor)
{
    const QString suffix = QString::number(index);
    auto* panel = new QFrame(riskContent_);
    panel->setObjectName("panelRisk" + suffix);
    // A row is 24 high but placed every 23, so neighbours overlap by one pixel.
    panel->setGeometry(3, 23 * index, 611, 24);
    // A name longer than its column shows its end as "…" and the whole name as its tip.
    const QString shownName = translatedText(stdText(factor.name));
    auto* name = new QLabel(panel);
    name->setObjectName("lbRiskName" + suffix);
    name->setGeometry(4, -2, 140, 24);
    name->setText(name->fontMetrics().elidedText(shownName, Qt::ElideRight, name->width()));
    name->setToolTip(shownName);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The lines part the row into name, answers and comment.
    for (const int left : {150, 271}) {
        auto* line = new QFrame(panel);
        line->setObjectName(QString(left == 150 ? "bvDelimiter1_" : "bvDelimiter2_") + suffix);
        line->setFrameShape(QFrame::VLine);
        line->setGeometry(left, 0, 2, 23);
    }
    // The two buttons share the panel as parent, so Qt makes them exclude each other within the
    // row and not across rows.
    auto* yes = new QRadioButton(translatedText("Sí"), panel);
    yes->setObjectName("rbYes" + suffix);
    yes->setGeometry(168, 0, 46, 24);
    auto* no = new QRadioButton(translatedText("No"), panel);
    no->setObjectName("rbNo" + suffix);
    no->setGeometry(218, 0, 46, 24);
    // A factor never stated shows neither answer: "No" would tell something the record does not say.
    yes->setChecked(factor.state == RiskFactorData::YES);
    no->setChecked(factor.state == RiskFactorData::NO);
    auto* comment = new QLineEdit(stdText(factor.comment), panel);
    comment->setObjectName("edComment" + suffix);
    comment->setGeometry(279, 3, 325, 21);
    comment->setFrame(false);
    // Sends the comment's focus changes and its Enter and Escape keys to eventFilter.
    comment->installEventFilter(this);
    // clicked fires for the user's own choice and not for setChecked. The row is looked up at the
    // click and not captured as an index.
    connect(yes, &QRadioButton::clicked, this, [this, yes] {
        handle("rbYesClick", [this, yes] { riskFactors_[riskRowOf(yes)].state = RiskFactorData::YES; });
    });
    connect(no, &QRadioButton::clicked, this, [this, no] {
        handle("rbNoClick", [this, no] { riskFactors_[riskRowOf(no)].state = RiskFactorData::NO; });
    });
    // A child added to a parent that is already visible stays hidden until it is shown.
    panel->show();
    riskRows_.push_back(panel);
}

// Finds the row by the control's parent panel and gives -1 for a control outside the risk rows.
// The control must not be null.
int TFormStudyData::riskRowOf(const QObject* control) const
{
    const QObject* panel = control->parent();
    for (int i = 0; i < static_cast<int>(riskRows_.size()); ++i)
        if (riskRows_[i] == panel) return i;
    return -1;
}

void TFormStudyData::edCommentEnter(QLineEdit*)
{
    // Enter and Escape belong to the comment while it is edited.
    btOK->setDefault(false);
}

// Stores the comment when the field loses the focus and makes btOK the default button again.
void TFormStudyData::edCommentExit(QLineEdit* edit)
{
    btOK->setDefault(true);
    const int row = riskRowOf(edit);
    if (row >= 0) riskFactors_[row].comment = recordText(edit->text());
}

void TFormStudyData::edCommentKeyDown(QLineEdit* edit, int key)
{
    if (key == Qt::Key_Escape) {
        // Escape brings back the text stored when the field was last left, or the factor's own
        // comment if it has not been left yet.
        edit->setText(stdText(riskFactors_[riskRowOf(edit)].comment));
        edit->selectAll();
    }
    // Both keys move the focus on. Leaving the field runs edCommentExit, which stores the typed
    // text after Enter and the restored one after Escape.
    focusNextChild();
}
