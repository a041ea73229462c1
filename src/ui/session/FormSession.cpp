#include "ui/session/FormSession.h"

#include <strings.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "displays/LinearEcgDisplay.h"
#include "displays/SignalMonitorDisplay.h"
#include "displays/TrendPanel.h"
#include "platform/Beep.h"
#include "platform/LocalClock.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "session/ErgoManager.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/filters/ECGFilter.h"
#include "storage/EcgHeader.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "trace/Traza.h"
#include "ui/common/ColorSet.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/Gauge.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/StageTitle.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/review/FrameConclusionView.h"
#include "ui/review/FrameTableView.h"
#include "ui/session/BeltPauseSign.h"
#include "ui/session/ClearedLeadsQuestion.h"
#include "ui/session/ClippingAdapterMonitor.h"
#include "ui/session/ClippingAdapterStudy.h"
#include "ui/session/FrameSetBloodPressure.h"
#include "ui/session/HeartRateChart.h"
#include "ui/session/PacemakerAdapterMonitor.h"
#include "ui/session/PacemakerAdapterStudy.h"
#include "ui/session/PageStripPrinter.h"
#include "ui/session/SessionAveragesPanel.h"
#include "ui/session/SessionMonitorsPanel.h"
#include "ui/session/SessionSettings.h"
#include "ui/session/SessionTrendsPanel.h"
#include "ui/session/SessionWidgets.h"
#include "ui/session/StripReportPrinter.h"
#include "ui/session/WindowKeys.h"

using namespace sessionwidgets;

namespace {

constexpr const char* kUnit = "TFormSession";
constexpr int kPacemakerFactor = 14;
constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 1024;
// A trend's double click marks this many seconds either side of the selected time.
constexpr double kTrendEventHalfSpan = 5;

// "mm:ss" of whole seconds; the minutes grow past 99.
QString timeText(int seconds)
{
    return QString::asprintf("%2.2i:%2.2i", seconds / 60, seconds % 60);
}

void trace(const char* line)
{
    Traza::instancia()->imprimir(0, "%s", line);
}

}  // namespace

// ---- Listener --------------------------------------------------------------

void TFormSession::TErgoEventListener::newData()
{
    window_->newData();
}

void TFormSession::TErgoEventListener::newBeat(const TBeat& beat)
{
    window_->newBeat(beat);
}

void TFormSession::TErgoEventListener::protocolStart()
{
    if (window_->isVisible()) window_->protocolStart();
}

void TFormSession::TErgoEventListener::stageChange()
{
    if (window_->isVisible()) window_->stageChange();
}

void TFormSession::TErgoEventListener::protocolEnd()
{
    if (window_->isVisible()) window_->protocolEnd();
}

void TFormSession::TErgoEventListener::errorMessage(const char* text)
{
    window_->errorMessage(text);
}

// ---- Construction and destruction ----------------------------------------

TFormSession::TFormSession(QWidget* parent, Source* source_, TErgoStudy* study_, const TErgoProtocol& givenProtocol,
                           std::unique_ptr<MachineWorker> machine_, const SessionWindows& windows)
    : QDialog(parent),
      source(source_),
      study(study_),
      edits_(std::make_unique<StudyEdits>(*study_, *ergoDatabase)),
      protocol(givenProtocol),
      machine(std::move(machine_)),
      windows_(windows)
{
    try {
        buildForm();
        construct(givenProtocol);
    } catch (...) {
        release();
        throw;
    }
}

TFormSession::~TFormSession()
{
    saveSettings();
    release();
}

void TFormSession::construct(const TErgoProtocol& givenProtocol)
{
    translateWidgets(this);
    protocolStarted = false;
    std::vector<RiskFactorData>& riskFactors = study->getRiskFactors();
    const bool pacemakerMarks =
        std::ssize(riskFactors) > kPacemakerFactor && riskFactors[kPacemakerFactor].state == RiskFactorData::YES;
    showCM5 = ergoDatabase->readConfigFlag("show/CM5");
    controller_ = std::make_unique<SessionController>(*source, *study, givenProtocol, *ergoDatabase, std::move(machine),
                                                      listener_, static_cast<SessionController::View&>(*this));
    // The test's own protocol; the study's keeps its default type until the protocol starts.
    monitors_->setUp(protocol.getType(), showCM5, pacemakerMarks);
    // The strip shows channel 1 alone (the display starts with every channel shown).
    for (int channel = 0; channel <= 12; ++channel)
        ecgDisplay0->setVisibleChannel(channel, channel == 1);
    showManager();
    ecgDisplay0->setPacemakerPulses(&controller_->studyPulses());
    ecgDisplay0->setMode(1);
    ecgDisplay0->setSignal(study->getSignal());
    ecgDisplay0->setBeatList(study->getBeatList());
    storedClearedLeads_ = std::make_unique<StoredClearedLeads>(study->getSignal());
    ecgDisplay0->setClearedLeads(storedClearedLeads_.get());
    ecgDisplay0->setClippingFinder(controller_->studyClipping());
    applyColours();
    fillLeadLists();
    showProtocolLabels();
    showHeartRateTargets();
    tabSheetTrends->showStudy(*study, showCM5 ? 13 : 12);
    btStart->setEnabled(true);
    for (QWidget* w : {btNextStage, btRecovery, btEnd})
        w->setEnabled(false);
    monitors_->setRecordingControlsEnabled(false);
    memoComment->setPlainText(translatedText("Presione <Iniciar> para dar comienzo al protocolo."));
    memoComment->document()->setModified(false);
    memoComment->setReadOnly(true);
    loadSettings();
    monitors_->applyFilters();
    sbStripClick();
    sbTablesClick();
    tableView = new TFrameTableView(tabSheetTables, givenProtocol, study, windows_.summaryEdit);
    tabSheetTables->layout()->addWidget(tableView);
    tableView->setLiveSession(true);
    tableView->setEdits(*edits_);
    // The study has no stage to edit before the test starts: every save of an edit comes during the test.
    tableView->setSaveOutcome([this](bool saved, const std::string& failure) { tableSaves_.record(saved, failure); });
    conclusionView = new TFrameConclusionView(tabSheetConclusion, study);
    conclusionView->setEdits(*edits_);
    tabSheetConclusion->layout()->addWidget(conclusionView);
    conclusionView->setPhraseToolsVisible(false);
    const bool stageMode = protocol.getMode() != TErgoProtocol::RAMP;
    for (QWidget* w : std::initializer_list<QWidget*>{lbStageDuration, Label9, gaugeStageProgress})
        w->setVisible(stageMode);
    monitors_->loadTemplates();
    // A demonstration source in any letter case, as the main window chooses it.
    const std::string sourceName = ergoDatabase->readConfig("adquisition/source");
    if (sourceName.size() >= 4 && strncasecmp(sourceName.c_str(), "demo", 4) == 0) monitors_->showSimulationWarning();
    runCommand(kUnit, "FormCreate", [this] { FormCreate(); });
}

void TFormSession::release()
{
    // Every display lets go of what the controller owns before the controller goes.
    if (monitors_) releaseManager();
    if (ecgDisplay0) {
        ecgDisplay0->setPacemakerPulses(nullptr);
        ecgDisplay0->setClippingFinder(nullptr);
    }
    controller_ = nullptr;
}

// The monitors share the present manager's filtered signal and its adapters.
void TFormSession::showManager()
{
    monitors_->showManager(&manager(), &controller_->monitorPulses(), controller_->monitorClipping());
    averages_->showManager(&manager());
}

void TFormSession::releaseManager()
{
    monitors_->showManager(nullptr, nullptr, nullptr);
    if (averages_) averages_->showManager(nullptr);
}

// ---- The form ---------------------------------------------------------------

void TFormSession::buildForm()
{
    setObjectName("fSession");
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(buildTopPanel());
    splitter = named(new QSplitter(Qt::Vertical, this), "Splitter");
    splitter->setChildrenCollapsible(false);
    Panel2 = panel(splitter, "Panel2");
    auto* middle = new QVBoxLayout(Panel2);
    middle->setContentsMargins(0, 0, 0, 0);
    monitors_ = new SessionMonitorsPanel(Panel2);
    middle->addWidget(monitors_);
    splitter->addWidget(Panel2);
    splitter->addWidget(buildStripPanel());
    splitter->addWidget(buildTablesPanel());
    splitter->handle(1)->setObjectName("Splitter2");
    splitter->handle(2)->setObjectName("Splitter1");
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 3);
    splitter->setSizes({500, 200, 300});
    layout->addWidget(splitter, 1);
    FrameSetBloodPressure1 = new TFrameSetBloodPressure(this);
    connectHandlers();
}

QFrame* TFormSession::buildTopPanel()
{
    Panel8 = panel(this, "Panel8");
    auto* top = new QHBoxLayout(Panel8);
    top->setContentsMargins(2, 2, 2, 2);

    panelCommand = panel(Panel8, "panelCommand");
    auto* commands = new QGridLayout(panelCommand);
    commands->addWidget(label(panelCommand, "Label13", "Comandos"), 0, 0, 1, 2);
    btStart = button(panelCommand, "btStart", "Iniciar");
    btNextStage = button(panelCommand, "btNextStage", "Próxima etapa", "Próxima etapa (N)");
    btEnd = button(panelCommand, "btEnd", "Finalizar", "Finalizar (ESC)");
    btRecovery = button(panelCommand, "btRecovery", "Recuperación", "Recuperación (R)");
    commands->addWidget(btStart, 1, 0);
    commands->addWidget(btNextStage, 1, 1);
    commands->addWidget(btRecovery, 2, 0);
    commands->addWidget(btEnd, 2, 1);
    top->addWidget(panelCommand);

    pnErgo = panel(Panel8, "pnErgo");
    auto* ergo = new QGridLayout(pnErgo);
    lbProtocol = label(pnErgo, "lbProtocol", "");
    lbStage = label(pnErgo, "lbStage", "");
    QFont bold = lbProtocol->font();
    bold.setBold(true);
    lbProtocol->setFont(bold);
    lbStage->setFont(bold);
    ergo->addWidget(lbProtocol, 0, 0, 1, 2);
    ergo->addWidget(lbStage, 1, 0, 1, 2);
    lbSpeedName = label(pnErgo, "lbSpeedName", "Velocidad");
    lbSpeed = label(pnErgo, "lbSpeed", "");
    lbInclineName = label(pnErgo, "lbInclineName", "Inclinación");
    lbIncline = label(pnErgo, "lbIncline", "");
    lbWorkloadName = label(pnErgo, "lbWorkloadName", "Carga");
    lbWorkload = label(pnErgo, "lbWorkload", "");
    ergo->addWidget(lbSpeedName, 0, 2);
    ergo->addWidget(lbSpeed, 0, 3);
    ergo->addWidget(lbInclineName, 1, 2);
    ergo->addWidget(lbIncline, 1, 3);
    ergo->addWidget(lbWorkloadName, 2, 2);
    ergo->addWidget(lbWorkload, 2, 3);
    auto* bevel = named(new QFrame(pnErgo), "Bevel2");
    bevel->setFrameShape(QFrame::VLine);
    ergo->addWidget(bevel, 0, 4, 3, 1);
    panelCronometer = panel(pnErgo, "panelCronometer");
    auto* clock = new QGridLayout(panelCronometer);
    lbProtocolTimer = label(panelCronometer, "lbProtocolTimer", "00:00");
    lbStageTimer = label(panelCronometer, "lbStageTimer", "00:00");
    Label9 = label(panelCronometer, "Label9", " / ");
    lbStageDuration = label(panelCronometer, "lbStageDuration", "00:00");
    QFont timerFont = lbProtocolTimer->font();
    timerFont.setPointSizeF(timerFont.pointSizeF() * 1.6);
    timerFont.setBold(true);
    lbProtocolTimer->setFont(timerFont);
    clock->addWidget(lbProtocolTimer, 0, 0, 1, 3, Qt::AlignCenter);
    clock->addWidget(label(panelCronometer, "Label3", "Cronómetro"), 1, 0, 1, 3, Qt::AlignCenter);
    clock->addWidget(lbStageTimer, 2, 0, Qt::AlignRight);
    clock->addWidget(Label9, 2, 1);
    clock->addWidget(lbStageDuration, 2, 2, Qt::AlignLeft);
    gaugeStageProgress = named(new Gauge(panelCronometer), "gaugeStageProgress");
    gaugeStageProgress->setTextVisible(false);
    gaugeStageProgress->setMaximumHeight(10);
    clock->addWidget(gaugeStageProgress, 3, 0, 1, 3);
    ergo->addWidget(panelCronometer, 0, 5, 3, 1);
    top->addWidget(pnErgo, 1);

    pnPressure = panel(Panel8, "pnPressure");
    auto* pressure = new QVBoxLayout(pnPressure);
    pressure->addWidget(label(pnPressure, "Label14", "Datos del estudio"));
    memoComment = named(new QPlainTextEdit(pnPressure), "memoComment");
    memoComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    setHint(memoComment, "Ingrese o modifique el comentario de la etapa");
    pressure->addWidget(memoComment);
    btCommentUpdate = button(pnPressure, "btCommentUpdate", "Actualizar");
    pressure->addWidget(btCommentUpdate);
    pnPressure->hide();
    top->addWidget(pnPressure);

    panelFC = panel(Panel8, "panelFC");
    auto* fc = new QHBoxLayout(panelFC);
    auto* rate = new QVBoxLayout;
    lbBPM = label(panelFC, "lbBPM", "120");
    QFont big = lbBPM->font();
    big.setPixelSize(44);
    big.setBold(true);
    lbBPM->setFont(big);
    lbBPM->setMinimumWidth(QFontMetrics(big).horizontalAdvance("888") + 8);
    lbBPM->setAlignment(Qt::AlignCenter);
    rate->addWidget(lbBPM);
    rate->addWidget(label(panelFC, "Label5", "FC"), 0, Qt::AlignCenter);
    fc->addLayout(rate);
    auto* panel4 = panel(panelFC, "Panel4");
    auto* panel4Layout = new QVBoxLayout(panel4);
    panel4Layout->setContentsMargins(0, 0, 0, 0);
    pcFC = named(new QStackedWidget(panel4), "pcFC");
    TabSheet2 = named(new QWidget(pcFC), "TabSheet2");
    auto* chartLayout = new QVBoxLayout(TabSheet2);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    Chart1 = named(new HeartRateChart(TabSheet2), "Chart1");
    chartLayout->addWidget(Chart1);
    TabSheet3 = named(new QWidget(pcFC), "TabSheet3");
    auto* gauges = new QGridLayout(TabSheet3);
    auto* sPanel1 = named(new QWidget(TabSheet3), "sPanel1");
    auto* gaugeGrid = new QGridLayout(sPanel1);
    lbSubMaxBPM = label(sPanel1, "lbSubMaxBPM", "");
    lbMaxBPM = label(sPanel1, "lbMaxBPM", "");
    gaugeSubMaxBPM = named(new Gauge(sPanel1), "gaugeSubMaxBPM");
    gaugeMaxBPM = named(new Gauge(sPanel1), "gaugeMaxBPM");
    gaugeGrid->addWidget(label(sPanel1, "Label2", "Submax."), 0, 0);
    gaugeGrid->addWidget(lbSubMaxBPM, 0, 1);
    gaugeGrid->addWidget(gaugeSubMaxBPM, 0, 2);
    gaugeGrid->addWidget(label(sPanel1, "Label1", "Max."), 1, 0);
    gaugeGrid->addWidget(lbMaxBPM, 1, 1);
    gaugeGrid->addWidget(gaugeMaxBPM, 1, 2);
    gauges->addWidget(sPanel1);
    pcFC->addWidget(TabSheet2);
    pcFC->addWidget(TabSheet3);
    pcFC->setCurrentWidget(TabSheet3);
    pcFC->setMinimumWidth(240);
    panel4Layout->addWidget(pcFC);
    fc->addWidget(panel4, 1);
    PopupMenu1 = named(new QMenu(panelFC), "PopupMenu1");
    Barras1 = named(PopupMenu1->addAction("Gráfico de Barras"), "Barras1");
    Progreso1 = named(PopupMenu1->addAction("Gráficos de Progreso"), "Progreso1");
    Barras1->setCheckable(true);
    Progreso1->setCheckable(true);
    Progreso1->setChecked(true);
    pcFC->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pcFC, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(pcFC->mapToGlobal(at)); });
    top->addWidget(panelFC);
    return Panel8;
}

QFrame* TFormSession::buildStripPanel()
{
    Panel1 = panel(splitter, "Panel1");
    auto* strip = new QHBoxLayout(Panel1);
    strip->setContentsMargins(0, 0, 0, 0);
    ecgDisplay0 = named(new TLinearEcgDisplay(Panel1), "ecgDisplay0");
    strip->addWidget(ecgDisplay0, 1);
    comboEcgDisplayChannel = combo(Panel1, "comboEcgDisplayChannel");
    strip->addWidget(comboEcgDisplayChannel, 0, Qt::AlignTop);
    return Panel1;
}

QFrame* TFormSession::buildTablesPanel()
{
    Panel5 = panel(splitter, "Panel5");
    auto* tables = new QVBoxLayout(Panel5);
    tables->setContentsMargins(0, 0, 0, 0);
    PageControl1 = named(new QTabWidget(Panel5), "PageControl1");
    PageControl1->setTabPosition(QTabWidget::South);
    tables->addWidget(PageControl1);

    tabSheetTrends = new SessionTrendsPanel(PageControl1);
    PageControl1->addTab(tabSheetTrends, "Gráfico de Tendencias");

    tabSheetTables = named(new QWidget(PageControl1), "tabSheetTables");
    auto* tablesLayout = new QVBoxLayout(tabSheetTables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1->addTab(tabSheetTables, "Tabla de Tendencias");
    averages_ = new SessionAveragesPanel(PageControl1);
    PageControl1->addTab(averages_->gridPage(), "Latidos promediados");
    PageControl1->setTabVisible(PageControl1->indexOf(averages_->gridPage()), false);
    PageControl1->addTab(averages_->cursorsPage(), "Cursores");
    tabSheetConclusion = named(new QWidget(PageControl1), "tabSheetConclusion");
    auto* conclusionLayout = new QVBoxLayout(tabSheetConclusion);
    conclusionLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1->addTab(tabSheetConclusion, "Conclusiones");
    return Panel5;
}

// ---- Construction steps ------------------------------------------------------

void TFormSession::applyColours()
{
    Ergo::EcgColorData* group = ergoDatabase->getColorGroup(ergoDatabase->readConfig("colorGroup/name").c_str());
    if (!group) return;
    for (const StringList* list : {&group->colorMonitor, &group->colorPoint, &group->colorClass})
        applyColorList(*list, {[this](std::string_view name, TColor c) { ecgDisplay0->setColorCode(name, c); },
                               [this](std::string_view name, TColor c) { monitors_->setColorCode(name, c); }});
}

void TFormSession::fillLeadLists()
{
    const int leads = showCM5 ? 13 : 12;
    {
        const QSignalBlocker quiet(comboEcgDisplayChannel);
        for (int lead = 0; lead < leads; ++lead)
            comboEcgDisplayChannel->addItem(kStudyLeadNames[lead]);
        comboEcgDisplayChannel->setCurrentIndex(2);
    }
    averages_->showStudy(*study, leads);
}

void TFormSession::showProtocolLabels()
{
    lbProtocol->setText(QString::fromUtf8(protocol.getName()));
    lbStage->setText("---");
    const int type = protocol.getType();
    const bool treadmill = type == TErgoProtocol::TREADMILL;
    const bool ergometer = type == TErgoProtocol::ERGOMETER;
    lbSpeed->setText(treadmill ? "---" : "");
    lbIncline->setText(treadmill ? "---" : "");
    lbWorkload->setText(ergometer ? "---" : "");
    lbSpeedName->setEnabled(treadmill);
    lbInclineName->setEnabled(treadmill);
    lbWorkloadName->setEnabled(ergometer);
}

void TFormSession::showHeartRateTargets()
{
    TErgoResultSet& results = *study->getResultSet();
    predictedMaxBPM = static_cast<int>(std::trunc(results.predictedMaxBpm().getValue()));
    predictedSubMaxBPM = static_cast<int>(std::trunc(results.predictedSubmaxBpm().getValue()));
    lbMaxBPM->setText(QString::number(predictedMaxBPM));
    lbSubMaxBPM->setText(QString::number(predictedSubMaxBPM));
    gaugeMaxBPM->setMaxValue(predictedMaxBPM);
    gaugeSubMaxBPM->setMaxValue(predictedSubMaxBPM);
    lbBPM->setText("---");
    placeHeartRateMarks();
}

// ---- Handlers ----------------------------------------------------------------

void TFormSession::connectHandlers()
{
    // The monitors' switches whose work is the window's.
    const auto on = [this](void (SessionMonitorsPanel::*clicked)(), const char* operation,
                           void (TFormSession::*handler)()) {
        connect(monitors_, clicked, this,
                [this, operation, handler] { runCommand(kUnit, operation, [&] { (this->*handler)(); }); });
    };
    on(&SessionMonitorsPanel::tablesClicked, "sbTablesClick", &TFormSession::sbTablesClick);
    on(&SessionMonitorsPanel::stripClicked, "sbStripClick", &TFormSession::sbStripClick);
    on(&SessionMonitorsPanel::leadsPictureClicked, "sbDerivationClick", &TFormSession::sbDerivationClick);
    // Told inside the panel's commands: the strip follows the monitors' scales, filters and pacemaker marks.
    connect(monitors_, &SessionMonitorsPanel::heightUnitChanged, ecgDisplay0, &TLinearEcgDisplay::setHeightUnit);
    connect(monitors_, &SessionMonitorsPanel::widthUnitChanged, this, [this](double unit) {
        ecgDisplay0->setWidthUnit(unit);
        controller_->stripFilter().setDisplayScale(ecgDisplay0->span());
    });
    connect(monitors_, &SessionMonitorsPanel::filtersApplied, this, [this] {
        const SessionMonitorsPanel::Filters chosen = monitors_->filters();
        controller_->stripFilter().configure(chosen.lineNotch, chosen.lowPass, chosen.baseline);
    });
    connect(monitors_, &SessionMonitorsPanel::pacemakerSwitched, this, &TFormSession::pacemakerSwitched);
    connectTestHandlers();
    connect(averages_, &SessionAveragesPanel::showAverageClicked, this,
            [this] { runCommand(kUnit, "Button1Click", [this] { Button1Click(); }); });
    for (QAction* item : {Barras1, Progreso1})
        connect(item, &QAction::triggered, this,
                [this, item] { runCommand(kUnit, "Barras1Click", [this, item] { Barras1Click(item); }); });
    connect(comboEcgDisplayChannel, &QComboBox::currentIndexChanged, this,
            [this] { runCommand(kUnit, "comboEcgDisplayChannelChange", [this] { comboEcgDisplayChannelChange(); }); });
}

void TFormSession::connectTestHandlers()
{
    const auto onClick = [this](QAbstractButton* b, const char* operation, std::function<void()> handler) {
        connect(b, &QAbstractButton::clicked, this,
                [operation, handler = std::move(handler)] { runCommand(kUnit, operation, handler); });
    };
    onClick(btStart, "btStartClick", [this] { btStartClick(); });
    onClick(btNextStage, "btNextStageClick", [this] { stageCommand(false); });
    onClick(btRecovery, "btRecoveryClick", [this] { stageCommand(true); });
    onClick(btEnd, "btEndClick", [this] { btEndClick(); });
    connect(monitors_, &SessionMonitorsPanel::beltPauseClicked, this,
            [this] { runCommand(kUnit, "sbSpeedClick", [this] { sbSpeedClick(); }); });
    onClick(btCommentUpdate, "btCommentUpdateClick", [this] { btCommentUpdateClick(); });
    connect(monitors_, &SessionMonitorsPanel::printClicked, this, [this] {
        runCommand(kUnit, "tbPrintClick", [this] {
            trace("Click fSession.tbPrint");
            const double end = study->getSignal()->getDuration();
            markEvent("", (end - monitors_->viewTime()) / 86400, end / 86400, false, 1);
        });
    });
    connect(FrameSetBloodPressure1, &TFrameSetBloodPressure::bbPressureClick, this,
            [this] { runCommand(kUnit, "bbPressureClick", [this] { bbPressureClick(); }); });
    // The events marked by a double click on the strip, a monitor or a trend.
    connect(ecgDisplay0, &TLinearEcgDisplay::dblClick, this, [this] {
        runCommand(kUnit, "ecgDisplay0DblClick", [this] {
            trace("DobleClick fSession.ecgDisplay0 para agregar evento");
            const double start = ecgDisplay0->startTime();
            markEvent("", start / 86400, (start + ecgDisplay0->span()) / 86400, true, 0);
        });
    });
    connect(monitors_, &SessionMonitorsPanel::markEvent, this, [this](TSignalMonitorDisplay* monitor) {
        runCommand(kUnit, "ecgDisplay1DblClick", [this, monitor] {
            Traza::instancia()->imprimir(0, "DobleClick fSession.%s para agregar evento",
                                         monitor->objectName().toUtf8().constData());
            const double end = study->getSignal()->getDuration();
            markEvent("", (end - monitor->getViewTime()) / 86400, end / 86400, true, 0);
        });
    });
    connect(tabSheetTrends, &SessionTrendsPanel::markEvent, this, [this](TrendPanel* graphic) {
        runCommand(kUnit, "trendGraphicDblClick", [this, graphic] {
            Traza::instancia()->imprimir(0, "DobleClick fSession.%s para agregar evento",
                                         graphic->objectName().toUtf8().constData());
            const double middle = graphic->selectedTime();
            markEvent("", middle - kTrendEventHalfSpan / 86400, middle + kTrendEventHalfSpan / 86400, true, 0);
        });
    });
    memoComment->installEventFilter(this);
    Panel5->installEventFilter(this);
    keys_ = std::make_unique<WindowKeys>(*this, [this](const QKeyEvent& key) { return keyCommand(key); });
    keys_->keepOwnKeys(FrameSetBloodPressure1);
}

void TFormSession::comboEcgDisplayChannelChange()
{
    trace("Click fsession.comboEcgDisplayChannel");
    showStripChannel(comboEcgDisplayChannel->currentIndex());
}

void TFormSession::showStripChannel(int channel)
{
    for (int other = 0; other <= 12; ++other)
        ecgDisplay0->setVisibleChannel(other, false);
    ecgDisplay0->setVisibleChannel(channel, true);
}

void TFormSession::sbTablesClick()
{
    trace("Click fSession.sbTables");
    Panel5->setVisible(monitors_->tablesShown());
    splitter->handle(2)->setVisible(monitors_->tablesShown() && Panel1->isVisibleTo(this));
}

void TFormSession::sbStripClick()
{
    trace("Click fSession.sbStrip");
    const bool strip = monitors_->stripShown();
    Panel1->setVisible(strip);
    splitter->handle(1)->setVisible(strip);
    splitter->handle(2)->setVisible(monitors_->tablesShown() && strip);
}

void TFormSession::Barras1Click(QAction* clicked)
{
    trace("Click fsession.Barras1");
    // Qt has already inverted the clicked item's mark; both items invert theirs.
    QAction* other = clicked == Barras1 ? Progreso1 : Barras1;
    other->setChecked(!other->isChecked());
    pcFC->setCurrentWidget(Barras1->isChecked() ? TabSheet2 : TabSheet3);
}

void TFormSession::sbDerivationClick()
{
    trace("Click fSession.sbDerivation");
    if (TFormDerivationImage* picture = windows_.derivationImage) {
        picture->show();
        picture->raise();
    }
}

void TFormSession::Button1Click()
{
    trace("Click fSession.Button1(VisibleAverage)");
    monitors_->switchAveragedStrips();
}

void TFormSession::pacemakerSwitched(bool down)
{
    if (IPacemakerPulses* pulses = ecgDisplay0->pacemakerPulses()) pulses->setVisible(down);
    ecgDisplay0->changed();
    std::vector<RiskFactorData>& riskFactors = study->getRiskFactors();
    if (std::ssize(riskFactors) <= kPacemakerFactor) {
        // A table without the factor: the marks follow the switch, nothing is stored.
        Traza::instancia()->imprimir(0, "El estudio no tiene el factor de riesgo de marcapasos: no se guarda");
        return;
    }
    riskFactors[kPacemakerFactor].state = down ? RiskFactorData::YES : RiskFactorData::NO;
    if (!ergoDatabase->saveStudy(study)) {
        const std::string reason = ergoDatabase->getLastSaveFailure();
        Traza::instancia()->imprimir(0, "No se pudo guardar el estado de marcapasos del estudio %d: %s", study->getId(),
                                     reason.c_str());
        notifier().showMessage(saveFailureText(reason), MessageType::Error, MessageButtons::Ok, translated("Atención"));
    }
}

// ---- Operations --------------------------------------------------------------

void TFormSession::loadSettings()
{
    const int defaultChannel = showCM5 ? SessionSettings::kCM5 : 0;
    // A lead the list does not hold (CM5 switched off since, a number typed into the file) never reaches the strip.
    int channel = monitors_->loadSettings(defaultChannel);
    if (channel < 0 || channel >= comboEcgDisplayChannel->count()) channel = defaultChannel;
    {
        const QSignalBlocker quiet(comboEcgDisplayChannel);
        comboEcgDisplayChannel->setCurrentIndex(channel);
    }
    showStripChannel(channel);
}

void TFormSession::saveSettings()
{
    monitors_->saveSettings(comboEcgDisplayChannel->currentIndex());
}

void TFormSession::placeHeartRateMarks()
{
    Chart1->reset(predictedSubMaxBPM, predictedMaxBPM);
}

void TFormSession::showHeartRate(int bpm)
{
    Chart1->addRate(bpm);
}

void TFormSession::showBloodPressureFrame()
{
    placeBloodPressureFrame();
    FrameSetBloodPressure1->showForStage(lbStage->text());
}

void TFormSession::newData()
{
    monitors_->newData();
    if (!manager().isRecording()) return;
    controller_->takeTime();
    lbProtocolTimer->setText(timeText(controller_->protocolSeconds()));
    lbStageTimer->setText(timeText(controller_->stageSeconds()));
    if (const TErgoProtocolStage* stage = manager().getCurrentStage()) {
        const int planned = static_cast<int>(std::trunc(stage->getDuration()));
        gaugeStageProgress->setProgress(planned == 0 ? 0 : std::min(controller_->stageSeconds() * 100 / planned, 100));
        controller_->askDueReading();
    }
    if (PageControl1->currentWidget() == averages_->cursorsPage()) averages_->updateSTList();
}

void TFormSession::newBeat(const TBeat& beat)
{
    const int bpm = static_cast<int>(std::trunc(beat.getBeatValue(TBeat::heartRateValue)));
    if (bpm > 0) {
        lbBPM->setText(QString::number(bpm));
        for (Gauge* gauge : {gaugeMaxBPM, gaugeSubMaxBPM})
            gauge->setProgress(std::min(bpm, gauge->maxValue()));
        showHeartRate(bpm);
        if (monitors_->beatBeep()) beeper().beep(averages_->toneFrequency() + 100, averages_->toneDuration());
    }
    if (manager().isRecording()) {
        if (monitors_->autoStep()) {
            ecgDisplay0->setSelectedBeatId(beat.getId());
            ecgDisplay0->setStartTime(std::max(0.0, beat.getTime() + beat.getDuration() - ecgDisplay0->span()));
        } else {
            ecgDisplay0->changed();
        }
        if (tabSheetTrends->isVisible()) tabSheetTrends->updateTrends();
    } else if (bpm > 0 && !protocolStarted) {
        protocolStarted = true;
        manager().startProtocol(dateTimeText(localClock().localNow()).c_str());
    }
    averages_->newBeat();
    monitors_->showStLevels(*study->getResultSet());
}

QString TFormSession::stageLabel(int phase) const
{
    const QString name = translatedText(TErgoProtocolStage::phaseName(phase));
    if (protocol.getMode() == TErgoProtocol::RAMP) return name;
    const int ordinal = phase == TErgoProtocolStage::REST       ? restStageCount
                        : phase == TErgoProtocolStage::EXERCISE ? exerciseStageCount
                                                                : recoveryStageCount;
    return stageTitle(ordinal, phase);
}

// The label of the study protocol's last entry, counted among the entries of its phase.
QString TFormSession::endedStageLabel() const
{
    const TErgoProtocol& recorded = *study->getProtocol();
    const int phase = recorded.getStage(recorded.getStageCount() - 1).getPhase();
    const QString name = translatedText(TErgoProtocolStage::phaseName(phase));
    if (protocol.getMode() == TErgoProtocol::RAMP) return name;
    int ordinal = 0;
    for (int index = 0; index < recorded.getStageCount(); ++index)
        if (recorded.getStage(index).getPhase() == phase) ++ordinal;
    return stageTitle(ordinal, phase);
}

void TFormSession::countStage(int phase)
{
    int& count = phase == TErgoProtocolStage::REST       ? restStageCount
                 : phase == TErgoProtocolStage::EXERCISE ? exerciseStageCount
                                                         : recoveryStageCount;
    ++count;
}

void TFormSession::showStage(const TErgoProtocolStage& stage)
{
    lbStage->setText(stageLabel(stage.getPhase()));
    tableView->updateView();
    const std::string separator = displayformat::decimalSeparator();
    const auto target = [&](const char* name, const std::string& units) {
        return QString::fromStdString(
            numberformat::formatPrintf(separator, "%.1f %s", stage.getParameter(name, units.c_str()), units.c_str()));
    };
    if (protocol.getType() == TErgoProtocol::TREADMILL) {
        lbSpeed->setText(target("speed", getSpeedUnits()));
        lbIncline->setText(target("incline", getInclineUnits()));
    } else if (protocol.getType() == TErgoProtocol::ERGOMETER) {
        lbWorkload->setText(target("workload", getWorkloadUnits()));
    }
    lbStageDuration->setText(timeText(static_cast<int>(std::trunc(stage.getDuration()))));
}

void TFormSession::showStageComment(const TErgoProtocolStage& stage)
{
    memoComment->setReadOnly(false);
    memoComment->setPlainText(QString::fromUtf8(stage.getComment()));
    memoComment->document()->setModified(false);
    monitors_->focusMonitor();
}

void TFormSession::protocolStart()
{
    trace("fSession.protocolStart");
    btEnd->setEnabled(true);
    monitors_->setRecordingControlsEnabled(true);
    btRecovery->setEnabled(false);
    averages_->setStageNumber(study->getProtocol()->getStageCount() + 1);
    const TErgoProtocolStage* stage = manager().getCurrentStage();
    if (!stage) return;
    countStage(stage->getPhase());
    showStage(*stage);
    btNextStage->setEnabled(protocol.getStageCount() > 1);
    showStageComment(*stage);
}

void TFormSession::stageChange()
{
    controller_->stageChangeBegins();
    const auto changed = qScopeGuard([this] { controller_->stageChangeEnds(); });
    const TErgoProtocol& recorded = *study->getProtocol();
    if (protocol.getAutoPrint() && recorded.getStageCount() > 0 &&
        recorded.getStage(recorded.getStageCount() - 1).getPrintStage())
        autoPrintStrip();
    averages_->setStageNumber(recorded.getStageCount() + 1);
    const TErgoProtocolStage* stage = manager().getCurrentStage();
    if (!stage) return;
    countStage(stage->getPhase());
    Traza::instancia()->imprimir(0, "Cambio de etapa: %s",
                                 translated(TErgoProtocolStage::phaseName(stage->getPhase())).c_str());
    showStage(*stage);
    // The new stage's time from its start: a command pressed again before the next block waits for its second.
    controller_->takeStageTime();
    lbStageTimer->setText(timeText(controller_->stageSeconds()));
    tabSheetTrends->updateStage();
    btNextStage->setEnabled(!manager().isLastStage());
    btRecovery->setEnabled(manager().isExerciseStage());
    showStageComment(*stage);
}

void TFormSession::autoPrintStrip()
{
    trace("Impresion automatica");
    const double start = controller_->autoPrintStart();
    const std::string description = translated("Impresión automática: ") + endedStageLabel().toStdString();
    printStrip(start, description);
}

void TFormSession::printStrip(double start, const std::string& description)
{
    std::optional<StripPrint> strip;
    try {
        const SessionMonitorsPanel::Filters filters = monitors_->filters();
        strip.emplace(
            controller_->prepareStrip(start, description, filters.lineNotch, filters.lowPass, filters.baseline));
    } catch (const std::exception& error) {
        tellPrintFailure(QString::fromUtf8(error.what()));
        return;
    }
    if (windows_.stripPrinter) windows_.stripPrinter->print(*strip);
}

void TFormSession::protocolEnd()
{
    trace("fSession.protocolEnd");
    close();
}

// ---- The test's commands -------------------------------------------------------

void TFormSession::btStartClick()
{
    trace("Click fSession.btStart");
    confirmClearedLeadsAtStart(manager());
    controller_->startTest();
    monitors_->showTestAverages();
    monitors_->applyFilters();
    memoComment->setPlainText(translatedText("Iniciando monitoreo de frecuencia cardíaca. Por favor espere."));
    memoComment->setReadOnly(true);
    memoComment->document()->setModified(false);
    btStart->setEnabled(false);
}

void TFormSession::stageCommand(bool recovery)
{
    trace(recovery ? "Click fSession.btRecovery" : "Click fSession.btNextStage");
    if (controller_->stageCommand(recovery) && FrameSetBloodPressure1->isVisible())
        FrameSetBloodPressure1->focusEntry();
}

void TFormSession::btEndClick()
{
    trace("Click fSession.btEnd");
    if (controller_->canChangeStage()) close();
}

void TFormSession::bbPressureClick()
{
    const bool closeWaits =
        controller_->readingEntered(FrameSetBloodPressure1->getSystolic(), FrameSetBloodPressure1->getDiastolic(),
                                    FrameSetBloodPressure1->comment().toStdString());
    if (manager().isRecording()) {
        tabSheetTrends->updateReadings();
    }
    tableView->updateView();
    // The keys are the window's again once the pane has gone.
    monitors_->focusMonitor();
    // A waiting close goes on once the pane, which reports before it hides, has gone from the screen.
    if (closeWaits)
        QTimer::singleShot(0, this, [this] {
            controller_->resumeClose();
            close();
        });
}

void TFormSession::sbSpeedClick()
{
    trace("Click fSession.sbSpeed");
    const bool paused = monitors_->beltPaused();
    manager().setPause(paused);
    showBeltPause(*lbSpeedName, *lbSpeed, paused);
}

void TFormSession::btCommentUpdateClick()
{
    if (manager().isRecording())
        if (TErgoProtocolStage* stage = manager().getCurrentStage())
            stage->setComment(memoComment->toPlainText().toUtf8().constData());
    memoComment->document()->setModified(false);
}

bool TFormSession::keyCommand(const QKeyEvent& key)
{
    const QString text = key.text();
    if (key.key() == Qt::Key_Escape) {
        runCommand(kUnit, "FormKeyDown", [this] {
            trace("Teclado fSession.VK_ESCAPE");
            if (btEnd->isEnabled()) btEndClick();
        });
    } else if (key.key() == Qt::Key_Space) {
        runCommand(kUnit, "FormKeyDown", [this] {
            trace("Teclado fSession.VK_SPACE");
            const double start = ecgDisplay0->startTime();
            markEvent("", start / 86400, (start + ecgDisplay0->span()) / 86400, true, 0);
        });
    } else if (text == "N" || text == "n") {
        runCommand(kUnit, "FormKeyDown", [this] {
            trace("Teclado fSession.n");
            if (btNextStage->isEnabled()) stageCommand(false);
        });
    } else if (text == "R" || text == "r") {
        runCommand(kUnit, "FormKeyDown", [this] {
            trace("Teclado fSession.r");
            if (btRecovery->isEnabled()) stageCommand(true);
        });
    } else {
        return false;
    }
    return true;
}

// ---- Events ------------------------------------------------------------------------

void TFormSession::markEvent(const std::string& description, double from, double to, bool showInReport, int action)
{
    TFormEventEditor* editor = windows_.eventEditor;
    if (!manager().isRecording() || !editor) return;
    // A span that would begin before the recording begins with it; its end stays.
    from = std::max(0.0, from);
    // Added once, however often OK tries to save it; the editor stays open until it is saved or the user gives
    // up, and an event that could not be saved stays in the study, unsaved, for the study's next save.
    TErgoEvent* added = nullptr;
    const std::optional<EventEntry> entry =
        editor->askEdit({description, from, to, showInReport, action}, true, *edits_, "fSession.markEvent",
                        [this, &added](const EventEntry& typed) {
                            if (!added) added = study->getEventList()->addEvent();
                            added->setPosition(typed.startTime * 86400);
                            added->setDuration((typed.endTime - typed.startTime) * 86400);
                            added->setDescription(typed.description.c_str());
                            added->setShowReport(typed.showInReport);
                        });
    if (!entry) return;
    if (entry->printsStrip() && (!windows_.stripPrinter || windows_.stripPrinter->choosePrinter(this))) {
        controller_->takeCurrentStageValues();
        printStrip(from * 86400, entry->description);
    }
}

// ---- The close ------------------------------------------------------------------------

void TFormSession::closeEvent(QCloseEvent* event)
{
    bool closes = false;
    runCommand(kUnit, "FormClose", [&] { closes = formClose(); });
    if (closes)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

bool TFormSession::formClose()
{
    if (controller_->closeRequested() == SessionController::Close::Wait) return false;
    conclusionView->leave();
    return true;
}

void TFormSession::terminateTest()
{
    runCommand(kUnit, "terminateTest", [this] {
        // No one answers the conclusion's question: a changed conclusion is kept, before the protocol's end moves
        // the focus out of its pane.
        conclusionView->leaveSaving();
        controller_->terminate();
    });
    close();
}

bool TFormSession::readingEntryOpen() const
{
    return FrameSetBloodPressure1->isVisible();
}

void TFormSession::openReadingEntry()
{
    showBloodPressureFrame();
}

void TFormSession::holdReadingEntryForEnd()
{
    FrameSetBloodPressure1->showEndWaiting();
}

void TFormSession::cancelReadingEntry()
{
    FrameSetBloodPressure1->cancel();
}

void TFormSession::addReadingComment(const std::string& comment)
{
    tableView->addComment(QString::fromStdString(comment));
}

void TFormSession::testEnded()
{
    tableView->updateView();
}

void TFormSession::closeStarts()
{
    if (windows_.derivationImage) windows_.derivationImage->hide();
}

bool TFormSession::confirmEnd()
{
    return notifier().showMessage(translated("¿Desea finalizar el protocolo?"), MessageType::Confirmation,
                                  MessageButtons::YesNo, translated("Atención")) == MessageAnswer::Yes;
}

void TFormSession::closeLater()
{
    QTimer::singleShot(0, this, [this] { close(); });
}

void TFormSession::errorMessage(const char* text)
{
    notifier().showMessage(translated(text), MessageType::Warning, MessageButtons::Ok, translated("Atención"));
}

// ---- Window events -------------------------------------------------------------

void TFormSession::FormCreate()
{
    const QSize screen = windows_.screenSize();
    if (!screen.isEmpty()) {
        resize(screen.width() * kDesignWidth / 1280, screen.height() * kDesignHeight / 1024);
        QFont scaled = font();
        const double design = QApplication::font().pointSizeF();
        scaled.setPointSize(static_cast<int>(std::floor(design * (screen.height() - 100) / kDesignHeight)));
        setFont(scaled);
    }
    tableView->refresh();
    PageControl1->setCurrentWidget(tabSheetTrends);
}

void TFormSession::FormShow()
{
    placeBloodPressureFrame();
    btStart->setFocus();
}

void TFormSession::placeBloodPressureFrame()
{
    // The operator types the reading at peak exercise, watching the ECG: the pane never covers a trace. It sits
    // over the trends and tables, at their right; with that panel hidden, over the commands above the monitors,
    // which wait for the reading anyway.
    FrameSetBloodPressure1->adjustSize();
    const QSize pane = FrameSetBloodPressure1->size();
    int x = 2;
    QRect area(0, 0, width(), monitors_->mapTo(this, QPoint(0, monitors_->monitorsTop())).y());
    if (Panel5->isVisibleTo(this)) {
        area = QRect(Panel5->mapTo(this, QPoint(0, 0)), Panel5->size());
        x = area.right() + 1 - pane.width() - 8;
    }
    const int y = std::min(area.top() + (area.height() - pane.height()) / 2, height() - pane.height());
    FrameSetBloodPressure1->move(std::max(0, x), std::max(0, y));
}

void TFormSession::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) runCommand(kUnit, "FormShow", [this] { FormShow(); });
}

void TFormSession::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A maximised window gets its final size after it is shown.
    placeBloodPressureFrame();
}

void TFormSession::keyPressEvent(QKeyEvent* event)
{
    // Esc and Enter are not the dialog's: every close goes through the window's close handling.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormSession::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (watched == memoComment) {
            if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
            // The comment is one line: Enter takes the operator to its update.
            runCommand(kUnit, "memoCommentKeyPress", [this] {
                trace("Teclado fSession.VK_RETURN");
                if (btCommentUpdate->isEnabled()) btCommentUpdate->setFocus();
            });
            return true;
        }
    }
    if (watched == Panel5 && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                              event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        placeBloodPressureFrame();
    }
    return QDialog::eventFilter(watched, event);
}
