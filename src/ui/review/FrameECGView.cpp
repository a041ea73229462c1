/*
 * Builds the ECG review pane, a strip display with its tool bar, lead chooser, stage panel and
 * context menu, and connects them to the study. The recorded signal passes through a filter chain
 * whose output the display draws, while beats, classes and pacemaker pulses are handed to the
 * display beside it. User actions run as named commands through runCommand(); those that change
 * the study go through edits() and report their outcome. The beat selected in the display drives
 * the stage panel and stage stepping, and is passed on to the outside by signals. Construction
 * order matters, because later steps use widgets, layouts and lead numbers made by earlier ones.
 */
#include "ui/review/FrameECGView.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "classification/classes/RawFileBeatClassification.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/DateTime.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/filters/ECGFilter.h"
#include "study/DisplayFilterTypes.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoProtocolStage.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/ClippingAdapter.h"
#include "ui/common/ColorSet.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/Gauge.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/ShownTypeLabel.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/review/FlowLayout.h"
#include "ui/review/PacemakerAdapter.h"

namespace {

// The unit name given to runCommand(), to tellEditOutcome() and to the trace.
constexpr const char* kUnit = "TFrameECGView";
// Position of the pacemaker's entry in the study's risk factor list, counted from 0;
// pacemakerFactorStated() must hold before it is used.
constexpr int kPacemakerFactor = 14;
constexpr int kClippingThreshold = 1916;
constexpr int kClippingMinBits = 12;
// A position in kLeadNames, not a channel number; the channel that carries the lead is found
// through leadChannels.
constexpr int kCM5 = 12;
constexpr int kTreadmill = 0;
constexpr int kErgometer = 1;
constexpr int kRestingEcg = 2;
constexpr int kExercisePhase = 1;
constexpr const char* kNone = "---";
// findLeads() compares these with the channel names letter by letter. Their order also numbers the
// bits of kLeadSets and the entries of kLeadBoxes, so the three must change together.
constexpr const char* kLeadNames[TFrameECGView::leadCount] = {"I",  "II", "III", "aVR", "aVL", "aVF", "V1",
                                                              "V2", "V3", "V4",  "V5",  "V6",  "CM5"};
constexpr const char* kLeadBoxes[TFrameECGView::leadCount] = {
    "checkLeadI",  "checkLeadII", "checkLeadIII", "checkLeadaVR", "checkLeadaVL", "checkLeadaVF", "checkLeadV1",
    "checkLeadV2", "checkLeadV3", "checkLeadV4",  "checkLeadV5",  "checkLeadV6",  "checkLeadCM5"};

// The lead sets of the combo, by item: the leads (bits in lead order) each shows.
constexpr unsigned kLeadSets[] = {0x7, 0x38, 0x1C0, 0xE00, 0x3F, 0xFC0, 0x1FFF};
// Item for item the captions of kLeadSets, and both must keep the same order. For example, 0x38
// has bits 3, 4 and 5 set, which are aVR, aVL and aVF, the second caption.
constexpr const char* kLeadSetNames[] = {
    "I, II, III", "aVR, aVL, aVF", "V1, V2, V3", "V4, V5, V6", "I, II, III, aVR, aVL, aVF", "V1, V2, V3, V4, V5, V6 ",
    "Todos"};

// An optional sign and one to three digits: what the axis box accepts, once trimmed.
const QRegularExpression kAxisText("^[+-]?[0-9]{1,3}$");

QToolButton* toggle(const char* name, const char* text, bool down, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setCheckable(true);
    button->setChecked(down);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QPushButton* pushButton(const char* name, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Shows the placeholder until updateStageInfo() has a value to write.
QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(kNone, parent);
    label->setObjectName(name);
    return label;
}

// A combo of numbers shown with the user's separator, each item's value its data.
QComboBox* scaleCombo(const char* name, const QList<double>& values, double shown, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    const std::string separator = displayformat::decimalSeparator();
    for (double value : values) {
        // Whole numbers go without a decimal: 25 reads "25", while 12.5 keeps its one decimal.
        const char* pattern = value == std::floor(value) ? "0" : "0.0";
        combo->addItem(QString::fromStdString(numberformat::formatFloat(value, pattern, separator)), value);
    }
    // The search compares doubles exactly, so shown must be one of the listed values; otherwise
    // the index is -1 and nothing is selected.
    combo->setCurrentIndex(values.indexOf(shown));
    return combo;
}

// "mm" over the unit, as on ECG paper.
QLabel* unitCaption(const char* unit, QWidget* parent)
{
    auto* label =
        new QLabel(QString("<center>mm<br>%1</center>").arg(QString::fromStdString(translated(unit))), parent);
    label->setTextFormat(Qt::RichText);
    QFont font = label->font();
    // Slightly smaller than the label's own font, because the caption takes two lines beside a
    // combo of one.
    font.setPointSizeF(font.pointSizeF() * 0.8);
    label->setFont(font);
    return label;
}

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A working unit the stage parameters convert to; an unknown one falls back
// to the parameter's stored unit, traced.
std::string workingUnit(const char* key, const char* parameter)
{
    const char* fallback = TErgoProtocolStage::getDefaultUnits(parameter);
    const std::string unit = ergoDatabase ? ergoDatabase->readConfig(key) : std::string();
    try {
        // A trial conversion whose result is dropped: what counts is whether it throws, which
        // tells that the unit is unknown for this parameter.
        TErgoProtocolStage::convertFromDefaultUnits(parameter, 1.0, unit.c_str());
        return unit;
    } catch (const std::exception&) {
        Traza::instancia()->imprimir(
            0, std::string(kUnit) + ": unidad '" + unit + "' de " + key + " desconocida, se usa " + fallback);
        return fallback;
    }
}

std::string readSetting(const char* key)
{
    return ergoDatabase ? ergoDatabase->readConfig(key) : std::string();
}

// The display chain's types for the study's test (a study without a protocol
// takes the ergometer's low-pass); none without a database.
DisplayFilterTypes filterTypesOf(TErgoStudy& study)
{
    if (!ergoDatabase) return {};
    // The test's type goes along with the database because the choice of low-pass depends on it.
    return {*ergoDatabase, study.getProtocol() ? study.getProtocol()->getType() : TErgoProtocol::ERGOMETER};
}

}  // namespace

TFrameECGView::TFrameECGView(QWidget* owner, TErgoStudy* study, TFormEventEditor* eventEditor)
    : TFrameStudyView(owner, study),
      speedUnits(workingUnit("workingUnits/treadmillSpeed", "speed")),
      inclineUnits(workingUnit("workingUnits/treadmillIncline", "incline")),
      workloadUnits(workingUnit("workingUnits/ergometerWorkload", "workload")),
      showCM5(ergoDatabase && ergoDatabase->readConfigFlag("show/CM5")),
      eventEditor_(eventEditor)
{
    setObjectName("TFrameECGView");
    // -1 marks a lead without a channel; findLeads() replaces it where the recording has one.
    leadChannels.fill(-1);
    ecgDisplay = new TLinearEcgDisplay(this);
    ecgDisplay->setObjectName("ecgDisplay");
    buildToolBar();
    buildLeadPanel();
    buildStageInfo();
    buildPopup();
    // A child of the display, so it lies over the trace; it stays hidden except while
    // applyFilters() works.
    panelWaitMessage = new QFrame(ecgDisplay);
    panelWaitMessage->setObjectName("panelWaitMessage");
    panelWaitMessage->setFrameShape(QFrame::Panel);
    panelWaitMessage->setFrameShadow(QFrame::Raised);
    panelWaitMessage->setAutoFillBackground(true);
    auto* wait = new QHBoxLayout(panelWaitMessage);
    wait->addWidget(new QLabel("Espere...", panelWaitMessage));
    panelWaitMessage->adjustSize();
    panelWaitMessage->hide();

    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    strip->addWidget(ecgDisplay, 1);
    strip->addWidget(panelStageInfo);
    // The cast relies on buildToolBar() having installed a QVBoxLayout on this pane, so that call
    // must come first.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addLayout(strip, 1);
    translateWidgets(this);
    // The two submenus are still empty here; the class labels that PopupMenu1Popup() adds later
    // are translated through shownTypeLabel().
    for (QMenu* menu : {PopupMenu1, miReclassifyClass, miReclassifyBeat})
        translateWidgets(menu);

    setFilterHints();
    TSignal* signal = study->getSignal();
    filter_ = filterTypesOf(*study).recordedChain(signal, study->getBeatList());
    // All channels start hidden. Later code shows only channels found for a known lead, so one
    // with any other name stays out of the strip.
    for (int channel = 0; signal && channel < signal->getChannelCount(); ++channel)
        ecgDisplay->setVisibleChannel(channel, false);
    ecgDisplay->setSignal(filter_->getOutputSignal());
    ecgDisplay->setBeatList(study->getBeatList());
    // The pane owns this object, as it does the pacemaker and clipping adapters, and the display
    // gets a bare pointer. The destructor takes these pointers back.
    clearedLeads_ = std::make_unique<StoredClearedLeads>(signal);
    ecgDisplay->setClearedLeads(clearedLeads_.get());
    ecgDisplay->setBeatClassification(study->getBeatClassification());
    pacemaker_ = std::make_unique<TPacemakerAdapter>(study);
    ecgDisplay->setPacemakerPulses(pacemaker_.get());
    // The size check comes first, so a list too short to hold the entry is never indexed and the
    // button starts raised.
    checkPacemaker->setChecked(pacemakerFactorStated() &&
                               study->getRiskFactors()[kPacemakerFactor].state == RiskFactorData::YES);
    pacemaker_->setVisible(checkPacemaker->isChecked());
    ecgDisplay->setMode(1);
    // Signals of fewer than 12 bits get no clipping finder.
    if (signal && signal->getBits() >= kClippingMinBits) {
        clipping_ = std::make_unique<TClippingAdapter>(signal, kClippingThreshold);
        ecgDisplay->setClippingFinder(clipping_.get());
    }
    leadChecks[kCM5]->setVisible(showCM5);
    applyColours();
    // Has to run before cbChannelsChange(), which reads the channel numbers found here.
    findLeads();
    // The last item is the set of all leads. Setting the index in code does not emit activated(),
    // so the handler is called by hand.
    cbChannels->setCurrentIndex(cbChannels->count() - 1);
    cbChannelsChange();
    if (signal) edHeartAxis->setText(QString::fromUtf8(signal->getHeartAxis()));
    btSaveElec->setEnabled(false);
    // A resting ECG has no stages to show and keeps only the heart axis in the side panel; the
    // other tests, and a study without a protocol, have the stage values and no axis.
    if (study->getProtocol() && study->getProtocol()->getType() == kRestingEcg)
        hideStageControls();
    else
        axisBlock_->hide();
    // The first filtering, with the toggles as buildToolBar() left them, all three down.
    applyFilters();

    // The signals used from here on, clicked(), activated() and textEdited(), come from the user
    // and not from setChecked(), setCurrentIndex() or setText(). Code can therefore bring a
    // control up to date without starting its command.
    connect(btChannels, &QToolButton::clicked, this, command("btChannelsClick", &TFrameECGView::btChannelsClick));
    connect(cbChannels, &QComboBox::activated, this, command("cbChannelsChange", &TFrameECGView::cbChannelsChange));
    // The lambda copies the lead number, since the loop variable is gone by the time a box is
    // clicked.
    for (int lead = 0; lead < leadCount; ++lead)
        connect(leadChecks[lead], &QCheckBox::clicked, this,
                [this, lead] { runCommand(kUnit, "checkLeadClick", [&] { checkLeadClick(lead); }); });
    connect(btJumpToTime, &QPushButton::clicked, this, command("btJumpToTimeClick", &TFrameECGView::btJumpToTimeClick));
    // Lets eventFilter() take Return and Enter in the box as a press of the jump button.
    edJumpToTime->installEventFilter(this);
    connect(cbScale, &QComboBox::activated, this, command("cbScaleChange", &TFrameECGView::cbScaleChange));
    connect(cbTimeScale, &QComboBox::activated, this, command("cbTimeScaleChange", &TFrameECGView::cbTimeScaleChange));
    connect(sbAnnotations, &QToolButton::clicked, this, [this](bool down) {
        runCommand(kUnit, "checkAnnotationsClick", [&] { ecgDisplay->setShowAnnotations(down); });
    });
    connect(sbCalibrators, &QToolButton::clicked, this, [this](bool down) {
        runCommand(kUnit, "sbCalibratorsClick", [&] { ecgDisplay->setShowCalibrator(down); });
    });
    connect(sbStageInfo, &QToolButton::clicked, this,
            [this](bool down) { runCommand(kUnit, "checkStageInfoClick", [&] { panelStageInfo->setVisible(down); }); });
    for (QToolButton* button : {checkFilterLineNotch, checkFilterLowPass, checkFilterBaseline})
        connect(button, &QToolButton::clicked, this, command("applyFilters", &TFrameECGView::applyFilters));
    connect(btPreviousStage, &QPushButton::clicked, this,
            [this] { runCommand(kUnit, "btPreviousStageClick", [&] { stepStage(-1); }); });
    connect(btNextStage, &QPushButton::clicked, this,
            [this] { runCommand(kUnit, "btNextStageClick", [&] { stepStage(+1); }); });
    connect(Button1, &QPushButton::clicked, this, command("Button1Click", &TFrameECGView::Button1Click));
    connect(checkPacemaker, &QToolButton::clicked, this,
            command("checkPacemakerClick", &TFrameECGView::checkPacemakerClick));
    connect(edHeartAxis, &QLineEdit::textEdited, this, command("edHeartAxisChange", &TFrameECGView::edHeartAxisChange));
    connect(btSaveElec, &QPushButton::clicked, this, command("btSaveElecClick", &TFrameECGView::btSaveElecClick));
    connect(ecgDisplay, &TLinearEcgDisplay::selectBeat, this,
            command("ecgDisplaySelectBeat", &TFrameECGView::ecgDisplaySelectBeat));
    connect(ecgDisplay, &TLinearEcgDisplay::dblClick, this,
            command("ecgDisplayDblClick", &TFrameECGView::ecgDisplayDblClick));
    connect(ecgDisplay, &TLinearEcgDisplay::scrollChange, this,
            command("ecgDisplayScrollChange", &TFrameECGView::ecgDisplayScrollChange));
    ecgDisplay->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ecgDisplay, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The entries are brought up to date for the selected beat before the menu opens, so the
        // user never sees those of an earlier beat.
        runCommand(kUnit, "PopupMenu1Popup", [&] { PopupMenu1Popup(); });
        PopupMenu1->popup(ecgDisplay->mapToGlobal(at));
    });
}

// The display is a child widget and is deleted by the QWidget base, after this class's own members
// are gone. Without these calls it would meanwhile hold pointers to a destroyed filter output,
// adapters and cleared leads.
TFrameECGView::~TFrameECGView()
{
    ecgDisplay->setPacemakerPulses(nullptr);
    ecgDisplay->setClippingFinder(nullptr);
    ecgDisplay->setClearedLeads(nullptr);
    ecgDisplay->setSignal(nullptr);
}

// Wraps a handler as a slot that runs under the given name. The name is kept as a bare pointer, so
// it must outlive the connection, as a string literal does.
std::function<void()> TFrameECGView::command(const char* name, void (TFrameECGView::*handler)())
{
    return [this, name, handler] { runCommand(kUnit, name, [&] { (this->*handler)(); }); };
}

void TFrameECGView::buildToolBar()
{
    btChannels = toggle("btChannels", "Ver canales ...", false, this);
    edJumpToTime = new QLineEdit(this);
    edJumpToTime->setObjectName("edJumpToTime");
    // Every digit optional: an empty position reads as 0.
    edJumpToTime->setInputMask("99:99:99");
    edJumpToTime->setFixedWidth(edJumpToTime->fontMetrics().horizontalAdvance("00:00:00") + 16);
    btJumpToTime = pushButton("btJumpToTime", "->", this);
    btJumpToTime->setFixedWidth(btJumpToTime->fontMetrics().horizontalAdvance("->") + 24);
    // The starting values, 10 mm/mV and 25 mm/s, are those for which cbScaleChange() and
    // cbTimeScaleChange() work out a factor of 1.
    cbScale = scaleCombo("cbScale", {5, 10, 15, 20}, 10, this);
    setHint(cbScale, "Escala (mV/cm)");
    cbTimeScale = scaleCombo("cbTimeScale", {12.5, 25, 50}, 25, this);
    sbAnnotations = toggle("sbAnnotations", "Anotaciones", true, this);
    checkFilterLineNotch = toggle("checkFilterLineNotch", "Notch", true, this);
    checkFilterLowPass = toggle("checkFilterLowPass", "Muscular", true, this);
    checkFilterBaseline = toggle("checkFilterBaseline", "Base", true, this);
    setHint(checkFilterBaseline, "Filtro de línea de base");
    sbStageInfo = toggle("sbStageInfo", "Datos etapa", true, this);
    sbCalibrators = toggle("sbCalibrators", "Referencia", true, this);
    btPreviousStage = pushButton("btPreviousStage", "<<", this);
    setHint(btPreviousStage, "Etapa anterior");
    btNextStage = pushButton("btNextStage", ">>", this);
    setHint(btNextStage, "Próxima etapa");
    for (QPushButton* button : {btPreviousStage, btNextStage})
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(">>") + 24);
    Button1 = pushButton("Button1", "Evento...", this);
    checkPacemaker = toggle("checkPacemaker", "Marcapasos", false, this);
    setHint(checkPacemaker, "Visualización de Marcapasos");

    // The bar wraps by groups of controls that belong together, so it stays whole on a 1024-pixel screen.
    auto* tools = new FlowLayout(nullptr, 8);
    tools->setContentsMargins(4, 2, 4, 2);
    // Puts the widgets into one holder that the flow layout moves as a whole, and returns it so
    // that the caller can hide the group at once.
    const auto group = [this, tools](std::initializer_list<QWidget*> widgets) {
        auto* holder = new QWidget(this);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget* widget : widgets)
            row->addWidget(widget);
        tools->addWidget(holder);
        return holder;
    };
    group({btChannels});
    group({new QLabel("Ir a horario", this), edJumpToTime, btJumpToTime});
    group({cbScale, unitCaption("mV", this), cbTimeScale, unitCaption("seg", this)});
    group({sbAnnotations, checkFilterLineNotch, checkFilterLowPass, checkFilterBaseline, sbStageInfo, sbCalibrators});
    // The one holder that is kept: hideStageControls() hides it for a resting ECG, with the
    // separators and the event button in it.
    stageControls_ = group({separator(this), btPreviousStage, btNextStage, separator(this), Button1});
    group({checkPacemaker});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(tools);
}

void TFrameECGView::buildLeadPanel()
{
    // A popup: a click anywhere else closes it, which raises the button again.
    panelLeads = new QFrame(this, Qt::Popup);
    panelLeads->setObjectName("panelLeads");
    panelLeads->setFrameShape(QFrame::Panel);
    panelLeads->setFrameShadow(QFrame::Raised);
    cbChannels = new QComboBox(panelLeads);
    cbChannels->setObjectName("cbChannels");
    for (const char* name : kLeadSetNames)
        cbChannels->addItem(QString::fromStdString(translated(name)));
    auto* layout = new QVBoxLayout(panelLeads);
    layout->addWidget(cbChannels);
    auto* boxes = new QGridLayout;
    for (int lead = 0; lead < leadCount; ++lead) {
        leadChecks[lead] = new QCheckBox(kLeadNames[lead], panelLeads);
        leadChecks[lead]->setObjectName(kLeadBoxes[lead]);
        // The grid fills column by column, six boxes to each: V2, lead 7, goes to row 1 of column
        // 1, and CM5, lead 12, to row 0 of column 2.
        boxes->addWidget(leadChecks[lead], lead % 6, lead / 6);
    }
    layout->addLayout(boxes);
    // eventFilter() waits for the panel's Hide event to raise the button.
    panelLeads->installEventFilter(this);
}

void TFrameECGView::buildStageInfo()
{
    panelStageInfo = new QFrame(this);
    panelStageInfo->setObjectName("panelStageInfo");
    panelStageInfo->setFixedWidth(150);
    panelStageInfo->setFrameShape(QFrame::StyledPanel);
    lbSpeed = valueLabel("lbSpeed", panelStageInfo);
    lbIncline = valueLabel("lbIncline", panelStageInfo);
    lbWorkload = valueLabel("lbWorkload", panelStageInfo);
    lbBPM = valueLabel("lbBPM", panelStageInfo);
    lbMaxBPM = valueLabel("lbMaxBPM", panelStageInfo);
    lbSubMaxBPM = valueLabel("lbSubMaxBPM", panelStageInfo);
    gaugeMaxBPM = new Gauge(panelStageInfo);
    gaugeMaxBPM->setObjectName("gaugeMaxBPM");
    gaugeSubMaxBPM = new Gauge(panelStageInfo);
    gaugeSubMaxBPM->setObjectName("gaugeSubMaxBPM");

    // Lays out caption and value pairs as rows of a block that can be hidden on its own.
    const auto block = [this](std::initializer_list<std::pair<const char*, QWidget*>> rows) {
        auto* widget = new QWidget(panelStageInfo);
        auto* grid = new QGridLayout(widget);
        grid->setContentsMargins(6, 6, 6, 6);
        int row = 0;
        for (const auto& [caption, value] : rows) {
            // A null caption, as the gauges have, gives the value both columns.
            if (caption) grid->addWidget(new QLabel(caption, widget), row, 0);
            grid->addWidget(value, row, caption ? 1 : 0, 1, caption ? 1 : 2);
            ++row;
        }
        return widget;
    };
    stageValuesBlock_ = block({{"Velocidad", lbSpeed}, {"Inclinación", lbIncline}, {"Carga", lbWorkload}});
    heartRateBlock_ = block({{"FC", lbBPM},
                             {"Max.", lbMaxBPM},
                             {nullptr, gaugeMaxBPM},
                             {"Submax.", lbSubMaxBPM},
                             {nullptr, gaugeSubMaxBPM}});

    axisBlock_ = new QWidget(panelStageInfo);
    edHeartAxis = new QLineEdit(axisBlock_);
    edHeartAxis->setObjectName("edHeartAxis");
    edHeartAxis->setMaxLength(8);
    btSaveElec = pushButton("btSaveElec", "Guardar", axisBlock_);
    auto* axis = new QGridLayout(axisBlock_);
    axis->setContentsMargins(6, 6, 6, 6);
    axis->addWidget(new QLabel("Eje Eléctrico:", axisBlock_), 0, 0, 1, 2);
    axis->addWidget(edHeartAxis, 1, 0);
    axis->addWidget(new QLabel("°", axisBlock_), 1, 1);
    axis->addWidget(btSaveElec, 2, 0, 1, 2);
    emptyBlock_ = new QWidget(panelStageInfo);

    auto* layout = new QVBoxLayout(panelStageInfo);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : {stageValuesBlock_, heartRateBlock_, axisBlock_})
        layout->addWidget(widget);
    // The one stretching part, so that it takes up the spare height and the blocks above stay
    // together at the top.
    layout->addWidget(emptyBlock_, 1);
}

void TFrameECGView::buildPopup()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    miReclassifyClass = PopupMenu1->addMenu("Reclasificar grupo");
    miReclassifyClass->setObjectName("miReclassifyClass");
    miReclassifyBeat = PopupMenu1->addMenu("Reclasificar latido");
    miReclassifyBeat->setObjectName("miReclassifyBeat");
    ActionDeleteBeat = PopupMenu1->addAction("Falso latido");
    ActionDeleteBeat->setObjectName("ActionDeleteBeat");
    ActionUndeleteBeat = PopupMenu1->addAction("Recuperar latido");
    ActionUndeleteBeat->setObjectName("ActionUndeleteBeat");
    connect(ActionDeleteBeat, &QAction::triggered, this,
            command("ActionDeleteBeatExecute", &TFrameECGView::ActionDeleteBeatExecute));
    connect(ActionUndeleteBeat, &QAction::triggered, this,
            command("ActionUndeleteBeatExecute", &TFrameECGView::ActionUndeleteBeatExecute));
    // One connection on the submenu serves all its items, which PopupMenu1Popup() replaces; the
    // handler is told the choice by the item's text.
    connect(miReclassifyClass, &QMenu::triggered, this, [this](QAction* item) {
        runCommand(kUnit, "miReclassifyClassClick", [&] { miReclassifyClassClick(item->text()); });
    });
    connect(miReclassifyBeat, &QMenu::triggered, this, [this](QAction* item) {
        runCommand(kUnit, "miReclassifyBeatClick", [&] { miReclassifyBeatClick(item->text()); });
    });
}

void TFrameECGView::setFilterHints()
{
    // The filter chain gets its types from the same function, so the hints name the filters that
    // the toggles switch.
    const DisplayFilterTypes types = filterTypesOf(*study);
    setHint(checkFilterLineNotch, QString::fromStdString(translated("Filtro Notch de línea ") + types.lineNotch()));
    setHint(checkFilterLowPass, QString::fromStdString(translated("Filtro de ruido muscular ") + types.shownLowPass()));
}

void TFrameECGView::applyColours()
{
    if (!ergoDatabase) return;
    const ColorCodeSetter display = [this](std::string_view name, TColor c) { ecgDisplay->setColorCode(name, c); };
    // The basic colours come first, and the colours of the configured group are set over them.
    // When the group is not found, the basic ones simply remain.
    applyColorList(basicTypeColours(), {display});
    Ergo::EcgColorData* group = ergoDatabase->getColorGroup(readSetting("colorGroup/name").c_str());
    if (!group) return;
    for (const StringList* list : {&group->colorBase, &group->colorPoint, &group->colorClass})
        applyColorList(*list, {display});
}

void TFrameECGView::findLeads()
{
    TSignal* signal = study->getSignal();
    for (int lead = 0; lead < leadCount; ++lead) {
        int channel = -1;
        // The search ends at the first match, so if two channels bear the same name the lower one
        // is used.
        for (int i = 0; signal && i < signal->getChannelCount() && channel < 0; ++i)
            if (std::string(signal->getChannel(i)->getName()) == kLeadNames[lead]) channel = i;
        leadChannels[lead] = channel;
        // A lead the recording lacks cannot be shown.
        leadChecks[lead]->setEnabled(channel >= 0);
    }
}

// The side panel is closed but not lost: the button for it stays in the bar, and when pressed it
// shows the panel with the heart axis alone.
void TFrameECGView::hideStageControls()
{
    panelStageInfo->hide();
    stageControls_->hide();
    for (QWidget* block : {stageValuesBlock_, heartRateBlock_, emptyBlock_})
        block->hide();
    // Keeps the button in step with the hidden panel; this does not emit clicked().
    sbStageInfo->setChecked(false);
}

// Also the first step that gives the display a configured signal, so the constructor calls it
// before any toggle is touched.
void TFrameECGView::applyFilters()
{
    centreWaitMessage();
    panelWaitMessage->show();
    panelWaitMessage->raise();
    // Painted at once, because the filtering below keeps the event loop from running and show()
    // alone would leave the message unseen until the work is done.
    panelWaitMessage->repaint();
    filter_->configure(checkFilterLineNotch->isChecked(), checkFilterLowPass->isChecked(),
                       checkFilterBaseline->isChecked());
    // Fetched again after each configure(), so that the display draws the chain's present output.
    ecgDisplay->setSignal(filter_->getOutputSignal());
    panelWaitMessage->hide();
}

void TFrameECGView::centreWaitMessage()
{
    panelWaitMessage->adjustSize();
    // Half the difference in each direction: a message 100 pixels wide in a display of 800 starts
    // at 400 - 50 = 350.
    panelWaitMessage->move(ecgDisplay->width() / 2 - panelWaitMessage->width() / 2,
                           ecgDisplay->height() / 2 - panelWaitMessage->height() / 2);
}

void TFrameECGView::resizeEvent(QResizeEvent* event)
{
    TFrameStudyView::resizeEvent(event);
    centreWaitMessage();
}

// Applies the chosen lead set to the display and then reads the boxes back from it.
void TFrameECGView::cbChannelsChange()
{
    const int item = cbChannels->currentIndex();
    // An index of -1, with nothing selected, is turned away here before it can index the table.
    if (item < 0 || item >= static_cast<int>(std::size(kLeadSets))) return;
    unsigned shown = kLeadSets[item];
    // Clears bit 12, so that the set of all leads, 0x1FFF, becomes 0xFFF when CM5 is not to be
    // shown.
    if (!showCM5) shown &= ~(1u << kCM5);
    // The shift is done before the mask: for 0x38 and lead 4, 0x38 >> 4 is 3, whose lowest bit is
    // 1, so aVL is shown; for lead 2 the result is 14, whose lowest bit is 0, so III is hidden.
    for (int lead = 0; lead < leadCount; ++lead)
        if (leadChannels[lead] >= 0) ecgDisplay->setVisibleChannel(leadChannels[lead], (shown >> lead & 1u) != 0);
    updateLeadChecks();
}

// The display holds the truth about which leads are shown; the boxes only mirror it, and a lead
// without a channel stays unchecked.
void TFrameECGView::updateLeadChecks()
{
    for (int lead = 0; lead < leadCount; ++lead)
        leadChecks[lead]->setChecked(leadChannels[lead] >= 0 && ecgDisplay->getVisibleChannel(leadChannels[lead]));
}

void TFrameECGView::btChannelsClick()
{
    // The button has already changed state when clicked() arrives, so a raised button means that
    // the panel is to close.
    if (!btChannels->isChecked()) {
        panelLeads->hide();
        return;
    }
    updateLeadChecks();
    panelLeads->adjustSize();
    // The panel is a popup window of its own and is placed in screen coordinates, just under the
    // button.
    panelLeads->move(btChannels->mapToGlobal(QPoint(0, btChannels->height())));
    panelLeads->show();
    cbChannels->setFocus();
}

// Changes a single lead and leaves the combo alone, so afterwards the combo may name a set that
// differs from the leads shown.
void TFrameECGView::checkLeadClick(int lead)
{
    if (leadChannels[lead] >= 0) ecgDisplay->setVisibleChannel(leadChannels[lead], leadChecks[lead]->isChecked());
}

bool TFrameECGView::eventFilter(QObject* watched, QEvent* event)
{
    // However the panel was closed, by the button or by a click elsewhere, the button comes up
    // with it.
    if (watched == panelLeads && event->type() == QEvent::Hide) btChannels->setChecked(false);
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (watched == edJumpToTime && key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        runCommand(kUnit, "btJumpToTimeClick", [this] { btJumpToTimeClick(); });
        // The key is used up here and does not travel on to the line edit or to the window around
        // it.
        return true;
    }
    return TFrameStudyView::eventFilter(watched, event);
}

void TFrameECGView::cbScaleChange()
{
    // Without a selected item the data is empty and reads as 0, which the check below keeps out of
    // the division.
    const double v = cbScale->currentData().toDouble();
    // The factor is relative to 10 mm/mV, and is smaller for a taller trace: 20 gives 0.5 and 5
    // gives 2.
    if (v > 0) ecgDisplay->setHeightUnit(10 / v);
}

void TFrameECGView::cbTimeScaleChange()
{
    const double v = cbTimeScale->currentData().toDouble();
    // Relative to 25 mm/s: 50 gives 0.5 and 12.5 gives 2. The visible time is multiplied by this
    // factor elsewhere in this class, so at 50 mm/s the strip covers half as many seconds.
    if (v > 0) ecgDisplay->setWidthUnit(25 / v);
}

// The chosen scale in mm/mV, or 0 when no item is selected.
double TFrameECGView::amplitude() const
{
    return cbScale->currentData().toDouble();
}

void TFrameECGView::btJumpToTimeClick()
{
    // Positions left empty show as blanks and read as zeros.
    QString text = edJumpToTime->displayText();
    // A half-filled "12:3 :  " becomes "12:30:00", so a missing digit counts as 0 in its own
    // position.
    text.replace(' ', '0');
    const std::optional<int> seconds = displayformat::parseTimeOfDay(text);
    if (!seconds) {
        notifier().showMessage(translated("La hora ingresada no es válida"), MessageType::Error, MessageButtons::Ok);
        edJumpToTime->setFocus();
        return;
    }
    ecgDisplay->setStartTime(*seconds);
}

// Selects the beat and brings it to the middle of the strip; a beat that the list does not hold
// leaves the view as it is.
void TFrameECGView::showBeat(int beatId)
{
    TBeat beat;
    if (!study->getBeatList() || !study->getBeatList()->getBeat(beatId, beat)) return;
    ecgDisplay->setSelectedBeatId(beatId);
    // The fiducial point of the first lead is preferred, and the beat's own time stands in when
    // that lead has none.
    const double fiducial =
        beat.hasLeadValue(0, TBeat::fiducialColumn) ? beat.getLeadValue(0, TBeat::fiducialColumn) : beat.getTime();
    // With the point at 100 s and a span of 8 s, the strip starts at 96 s.
    ecgDisplay->setStartTime(fiducial - ecgDisplay->span() / 2);
}

void TFrameECGView::showTime(double timeSec, double spanSec)
{
    // A span of 0 keeps the present view time, and a longer one than the display allows is cut to
    // its maximum. It has to be set before the start.
    if (spanSec != 0) ecgDisplay->setViewTime(std::min(spanSec, TLinearEcgDisplay::maxViewTime));
    ecgDisplay->setStartTime(timeSec);
}

void TFrameECGView::centerTime(double timeSec, double spanSec)
{
    if (spanSec != 0) ecgDisplay->setViewTime(std::min(spanSec, TLinearEcgDisplay::maxViewTime));
    // The view time counts at 25 mm/s and the width unit corrects it for the chosen speed: 10 s at
    // a factor of 0.5 shows 5 s, so the strip starts 2.5 s before the time asked for.
    ecgDisplay->setStartTime(timeSec - ecgDisplay->viewTime() * ecgDisplay->widthUnit() / 2);
}

void TFrameECGView::showStretch(double fromSec, double toSec)
{
    const double shown = ecgDisplay->viewTime() * ecgDisplay->widthUnit();
    // The time shown ahead of the stretch is what is left over, but at most a quarter of the
    // strip. With 8 s shown, a stretch of 3 s gets 2 s ahead and one of 7 s gets 1 s; one of 10 s
    // gets none, so its beginning is in view and its end is not.
    const double lead = std::clamp(shown - (toSec - fromSec), 0.0, shown / 4);
    ecgDisplay->setStartTime(fromSec - lead);
}

double TFrameECGView::stripStartTime() const
{
    return ecgDisplay->startTime();
}

// Uses the same product of view time and width unit as centerTime() and showStretch(), so the
// three agree on what is visible.
double TFrameECGView::stripEndTime() const
{
    return ecgDisplay->startTime() + ecgDisplay->viewTime() * ecgDisplay->widthUnit();
}

void TFrameECGView::setHighlight(double fromSec, double toSec)
{
    ecgDisplay->setHighlight(fromSec, toSec);
}

// Moves to the stage before or after that of the selected beat, given as -1 or +1. Without a
// selected beat or a protocol there is no stage to count from and nothing happens.
void TFrameECGView::stepStage(int direction)
{
    TErgoProtocol* protocol = study->getProtocol();
    TBeat beat;
    if (selectedBeatId_ < 0 || !protocol || !study->getBeatList()->getBeat(selectedBeatId_, beat)) return;
    const int stage = protocol->getStageAtTime(beat.getTime());
    const int target = stage + direction;
    // A beat outside the stages, or a step past the first or last stage, leaves the strip where it
    // is.
    if (stage < 0 || target < 0 || target >= protocol->getStageCount()) return;
    const double start = protocol->getStageStartTime(target);
    ecgDisplay->setStartTime(start);
    TBeat first;
    // Selecting a beat of the new stage lets the next press go on from there. If no beat follows
    // the start, the strip has still moved but the selection stays.
    if (study->getBeatList()->findNextBeat(start, first)) ecgDisplay->setSelectedBeatId(first.getId());
}

void TFrameECGView::ecgDisplaySelectBeat()
{
    // The id is stored before updateStageInfo() and the signal, as the stage panel is filled from
    // it.
    selectedBeatId_ = ecgDisplay->selectedBeatId();
    updateStageInfo();
    emit TFrameStudyView::selectBeat();
}

void TFrameECGView::ecgDisplayDblClick()
{
    selectedBeatId_ = ecgDisplay->selectedBeatId();
    emit dblClickBeat();
}

void TFrameECGView::ecgDisplayScrollChange()
{
    if (!study->getReportData()) return;
    // Written with a point whatever the user's separator, so 12.5 is stored as "12.50" and the
    // text does not depend on the settings of the machine.
    study->getReportData()->setOption("ecgStripStartTime",
                                      numberformat::formatPrintf(".", "%.2f", ecgDisplay->startTime()).c_str());
}

// Works in two parts: the predicted heart rates, which need no beat, and the values of the stage
// in which the selected beat lies. When there is no such beat or stage, the second part is skipped
// and the former values stay.
void TFrameECGView::updateStageInfo()
{
    TErgoResultSet* results = study->getResultSet();
    // Without a result set the prediction is 0, and so is the end of the gauge's scale.
    const int maxBpm = results ? static_cast<int>(results->predictedMaxBpm().getValue()) : 0;
    const int subMaxBpm = results ? static_cast<int>(results->predictedSubmaxBpm().getValue()) : 0;
    lbMaxBPM->setText(QString::number(maxBpm));
    lbSubMaxBPM->setText(QString::number(subMaxBpm));
    gaugeMaxBPM->setMaxValue(maxBpm);
    gaugeSubMaxBPM->setMaxValue(subMaxBpm);

    TErgoProtocol* protocol = study->getProtocol();
    TBeat beat;
    if (selectedBeatId_ < 0 || !protocol || !study->getBeatList()->getBeat(selectedBeatId_, beat)) return;
    const int stageIndex = protocol->getStageAtTime(beat.getTime());
    if (stageIndex < 0 || stageIndex >= protocol->getStageCount()) return;
    const TErgoProtocolStage* stage = &protocol->getStage(stageIndex);
    const std::string separator = displayformat::decimalSeparator();
    // The stage converts the parameter to the working unit, which is printed after it. These units
    // passed a trial conversion in workingUnit(), so they are known for the parameter.
    const auto value = [&](const char* name, const std::string& units) {
        return QString::fromStdString(
            numberformat::formatPrintf(separator, "%.1f %s", stage->getParameter(name, units.c_str()), units.c_str()));
    };
    const int type = protocol->getType();
    // Speed and incline belong to the treadmill and workload to the ergometer; the lines that do
    // not apply go back to the placeholder.
    lbSpeed->setText(type == kTreadmill ? value("speed", speedUnits) : kNone);
    lbIncline->setText(type == kTreadmill ? value("incline", inclineUnits) : kNone);
    lbWorkload->setText(type == kErgometer ? value("workload", workloadUnits) : kNone);
    const int bpm = static_cast<int>(beat.getBeatValue(2));
    // A beat without a heart rate leaves the last one on show.
    if (bpm > 0) lbBPM->setText(QString::number(bpm));
    // The gauges measure effort against the predicted maximum, so outside the exercise phase they
    // are set to 0 although the label still shows the rate.
    const int shown = stage->getPhase() == kExercisePhase ? bpm : 0;
    gaugeMaxBPM->setProgress(shown);
    gaugeSubMaxBPM->setProgress(shown);
    panelStageInfo->repaint();
}

void TFrameECGView::Button1Click()
{
    if (!eventEditor_ || !study->getEventList()) return;
    const double start = ecgDisplay->startTime();
    EventEntry proposed;
    // The editor works in days and the display in seconds. The proposal covers the stretch now
    // visible, from the start of the strip to its end.
    proposed.startTime = displayformat::secondsToDays(start);
    proposed.endTime = displayformat::secondsToDays(start + ecgDisplay->span());
    // Kept on the screen until the event is saved or the user gives up; added once, however often OK tries.
    TErgoEvent* event = nullptr;
    // The closure holds event by reference, so when the editor calls it again after a failed
    // attempt, it fills the event added before instead of adding another.
    const auto save = [this, &event](const EventEntry& entry) {
        return tellEditOutcome(kUnit, edits().edit(StudyAspect::Events, [&] {
            if (!event) event = study->getEventList()->addEvent();
            const double from = displayformat::daysToSeconds(entry.startTime);
            event->setPosition(from);
            // The event stores a length and not an end: an entry from 60 s to 68 s gives a
            // position of 60 and a duration of 8.
            event->setDuration(displayformat::daysToSeconds(entry.endTime) - from);
            event->setDescription(entry.description.c_str());
            event->setShowReport(entry.showInReport);
        }));
    };
    // Listeners hear of the event only after the editor reports success.
    if (eventEditor_->ask(proposed, false, save)) emit addEvent();
}

// Asks the display for the selected id and reads the beat from the list at that moment. When it
// returns false, valid and classId are left as the caller set them.
bool TFrameECGView::selectedBeat(bool& valid, int& classId) const
{
    TBeat beat;
    if (!study->getBeatList() || !study->getBeatList()->getBeat(ecgDisplay->selectedBeatId(), beat)) return false;
    valid = beat.isValid();
    classId = beat.getClassId();
    return true;
}

void TFrameECGView::PopupMenu1Popup()
{
    // Everything is switched off first, so the return below, for a pane without write commands or
    // without a selected beat, leaves no entry usable.
    for (QAction* action :
         {miReclassifyClass->menuAction(), miReclassifyBeat->menuAction(), ActionDeleteBeat, ActionUndeleteBeat})
        action->setEnabled(false);
    bool valid = false;
    int classId = -1;
    if (!writeCommandsEnabled() || !selectedBeat(valid, classId)) return;
    TBeatClassification* classification = study->getBeatClassification();
    // A code that names no class (a class file cut short) leaves no group to relabel.
    const bool inClass = classId > 0 && classification && classification->getClass(classId);
    miReclassifyClass->menuAction()->setEnabled(valid && inClass);
    // A beat with class 0 can be given a class on its own, but it has no group to relabel, hence
    // the stricter test above.
    miReclassifyBeat->menuAction()->setEnabled(valid && classId >= 0);
    ActionDeleteBeat->setEnabled(valid && classId >= 0);
    // The exact opposite of the condition for deleting, so one of the two entries is enabled and
    // never both.
    ActionUndeleteBeat->setEnabled(!(valid && classId >= 0));
    for (QMenu* menu : {miReclassifyClass, miReclassifyBeat}) {
        menu->clear();
        // Labels are numbered from 0 and end at the first null; without a classification the
        // submenus stay empty.
        for (int i = 0; classification && classification->getLabel(i); ++i)
            menu->addAction(QString::fromStdString(shownTypeLabel(classification->getLabel(i))))->setData(i);
    }
}

void TFrameECGView::writeCommandsChanged()
{
    Button1->setEnabled(writeCommandsEnabled());
    edHeartAxis->setReadOnly(!writeCommandsEnabled());
    // Switching back on is left to edHeartAxisChange(), since the button also depends on the text
    // being a valid axis.
    if (!writeCommandsEnabled()) btSaveElec->setEnabled(false);
}

void TFrameECGView::edit(const std::function<std::string(StudyEdits&)>& change)
{
    // Lives to the end of the function, so it covers both the change and the report of its
    // outcome.
    BusyCursor busy;
    tellEditOutcome(kUnit, change(edits()));
}

void TFrameECGView::miReclassifyClassClick(const QString& label)
{
    bool valid = false;
    int classId = -1;
    // The beat is read again rather than remembered from the opening of the menu, and the
    // conditions match those under which the entry was enabled.
    if (!selectedBeat(valid, classId) || !valid || classId <= 0) return;
    // The call takes a span of ids; this one covers the single local classId, which outlives the
    // call because edit() runs the change at once.
    edit(
        [&](StudyEdits& edits) { return edits.reclassifyClasses(std::span(&classId, 1), label.toUtf8().constData()); });
}

void TFrameECGView::miReclassifyBeatClick(const QString& label)
{
    bool valid = false;
    int classId = -1;
    // Class 0 is accepted here, unlike for a group, because only this one beat is changed.
    if (!selectedBeat(valid, classId) || !valid || classId < 0) return;
    // Copied into a local, as the span needs an address to point to.
    const int id = ecgDisplay->selectedBeatId();
    edit([&](StudyEdits& edits) { return edits.reclassifyBeats(std::span(&id, 1), label.toUtf8().constData()); });
}

// Makes no check of its own: PopupMenu1Popup() enables the action just for a valid beat with a
// class id of 0 or more.
void TFrameECGView::ActionDeleteBeatExecute()
{
    const int id = ecgDisplay->selectedBeatId();
    edit([&](StudyEdits& edits) { return edits.deleteBeats(std::span(&id, 1)); });
}

void TFrameECGView::ActionUndeleteBeatExecute()
{
    const int id = ecgDisplay->selectedBeatId();
    edit([&](StudyEdits& edits) { return edits.undeleteBeat(id); });
}

// With the entry at index 14, the list needs at least 15 entries.
bool TFrameECGView::pacemakerFactorStated() const
{
    // Only a list that holds the pacemaker's entry decides; a shorter one is no list.
    return static_cast<int>(study->getRiskFactors().size()) > kPacemakerFactor;
}

void TFrameECGView::checkPacemakerClick()
{
    if (!pacemakerFactorStated()) return;
    const auto state = checkPacemaker->isChecked() ? RiskFactorData::YES : RiskFactorData::NO;
    tellEditOutcome(
        kUnit, edits().edit(StudyAspect::StudyData, [&] { study->getRiskFactors()[kPacemakerFactor].state = state; }));
    // Reads the state back from the study, so the button and the pulses end up showing what is
    // stored and not merely what was clicked.
    updateView();
    emit pacemakerChanged();
}

void TFrameECGView::updateView()
{
    // Without the entry, the button and the pulses keep their state and just the strip is redrawn.
    if (pacemakerFactorStated()) {
        const bool shown = study->getRiskFactors()[kPacemakerFactor].state == RiskFactorData::YES;
        checkPacemaker->setChecked(shown);
        pacemaker_->setVisible(shown);
    }
    ecgDisplay->updateGraphic();
}

void TFrameECGView::edHeartAxisChange()
{
    // Surrounding blanks do not count: "-30" and " +45 " enable the button, while an empty box,
    // "4.5" and "1234" disable it.
    btSaveElec->setEnabled(kAxisText.match(edHeartAxis->text().trimmed()).hasMatch());
}

void TFrameECGView::btSaveElecClick()
{
    const QString axis = edHeartAxis->text().trimmed();
    // Tested again at the moment of saving, and the trimmed text is what gets stored.
    if (!kAxisText.match(axis).hasMatch() || !study->getSignal()) return;
    tellEditOutcome(kUnit, edits().edit(StudyAspect::StudyData,
                                        [&] { study->getSignal()->setHeartAxis(axis.toUtf8().constData()); }));
    // Stays off until the user edits the axis again.
    btSaveElec->setEnabled(false);
}
