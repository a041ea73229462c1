/*
 * Runs the live window's two ECG monitors and the toolbar above them, over a manager it borrows
 * and does not own. The constructor builds the widgets and then connects them; setUp and
 * showManager must come before loadSettings, which needs the protocol type, the CM5 flag and a
 * manager. Clicks go through runCommand to handlers that change the manager and both monitors
 * together, while the switches that concern the window are passed on as signals. newData then
 * refreshes the monitors from the manager's filtered signal. manager_ is null between two
 * managers, and most operations here use it unchecked.
 */
#include "ui/session/SessionMonitorsPanel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <vector>

#include "displays/SignalMonitorDisplay.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/RegistryIniFile.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "session/ErgoManager.h"
#include "signal/core/Signal.h"
#include "signal/results/Trend.h"
#include "study/DisplayFilterTypes.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/session/ClearedLeadsQuestion.h"
#include "ui/session/ClippingAdapterMonitor.h"
#include "ui/session/LiveClearedLeads.h"
#include "ui/session/PacemakerAdapterMonitor.h"
#include "ui/session/ScaleBoxGuard.h"
#include "ui/session/SessionConfig.h"
#include "ui/session/SessionIcons.h"
#include "ui/session/SessionSettings.h"
#include "ui/session/SessionWidgets.h"

using namespace sessionwidgets;

namespace {

// The failures of the panel's commands are traced as the window's.
constexpr const char* kUnit = "TFormSession";
// The bar itself takes 38 of these pixels and the monitors start at 40, which leaves a gap of two.
constexpr int kToolBarHeight = 40;

// A user's click runs a toolbar button's handler; a program change of a toggle never does.
QToolButton* toolButton(QWidget* parent, const char* name, SessionIcon icon, const char* hint, bool toggle,
                        bool down = false)
{
    auto* b = named(new QToolButton(parent), name);
    b->setIcon(sessionIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    // Without focus a click leaves the keyboard with the widget that had it, such as the monitor
    // chosen by focusMonitor.
    b->setFocusPolicy(Qt::NoFocus);
    // Comes before setChecked, which Qt ignores on a button that isn't checkable.
    b->setCheckable(toggle);
    b->setChecked(down);
    setHint(b, QString::fromUtf8(hint));
    return b;
}

QFrame* separator(QWidget* parent, int number)
{
    auto* line = named(new QFrame(parent), ("tbSeparator" + std::to_string(number)).c_str());
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The word for the trace lines. Callers pass the state after the click, since Qt toggles the
// button before it emits clicked.
const char* stateWord(bool down)
{
    return down ? "Activando" : "Desactivando";
}

}  // namespace

SessionMonitorsPanel::SessionMonitorsPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName("panelMonitor");
    setMinimumHeight(200);
    buildToolBar();
    buildMonitors();
    // A lead is labelled while the present manager clears it.
    clearedLeads_ = std::make_unique<LiveClearedLeads>(
        [this] { return manager_ ? manager_->getClearLeads() : std::array<bool, TErgoManager::kLeadCount>{}; });
    // The labels read manager_ each time they are asked, so one object serves every manager shown
    // later; with none, no lead counts as cleared.
    for (TSignalMonitorDisplay* monitor : {ecgDisplay1, ecgDisplay2})
        monitor->setClearedLeads(clearedLeads_.get());
    // Must come last: buildToolBar gives the scale boxes their starting index before the monitors
    // exist, and with the signals already connected that would run cbScaleChange and
    // cbTimeScaleChange on them too early.
    connectHandlers();
}

// The monitors are child widgets, deleted by the QWidget base only after this class's members are
// gone. Without the reset they would hold a pointer to a destroyed clearedLeads_ in between.
SessionMonitorsPanel::~SessionMonitorsPanel()
{
    // The monitors let go of the labels before they go.
    for (TSignalMonitorDisplay* monitor : {ecgDisplay1, ecgDisplay2})
        monitor->setClearedLeads(nullptr);
}

void SessionMonitorsPanel::buildToolBar()
{
    sToolBar1 = named(new QFrame(this), "sToolBar1");
    auto* bar = new QHBoxLayout(sToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    // Numbers the separators from left to right, tbSeparator1 onwards, so that each has its own
    // object name. The order of the add and gap calls is the order on screen.
    int separators = 0;
    const auto add = [&](QWidget* w) { bar->addWidget(w); };
    const auto gap = [&] { add(separator(sToolBar1, ++separators)); };
    tb3C = toolButton(sToolBar1, "tb3C", SessionIcon::ScreenConfig, "Configuración de pantalla", false);
    ppTemplates = named(new QMenu(tb3C), "ppTemplates");
    tb3C->setMenu(ppTemplates);
    // Splits the button in two: its face emits clicked and opens the configuration dialog, its
    // arrow drops the menu of templates.
    tb3C->setPopupMode(QToolButton::MenuButtonPopup);
    add(tb3C);
    gap();
    checkFilterLineNotch =
        toolButton(sToolBar1, "checkFilterLineNotch", SessionIcon::LineNotch, "Filtro notch de línea", true);
    checkFilterLowPass = toolButton(sToolBar1, "checkFilterLowPass", SessionIcon::LowPass, "Filtro pasa bajo", true);
    checkFilterBaseline =
        toolButton(sToolBar1, "checkFilterBaseline", SessionIcon::Baseline, "Filtro de línea de base", true);
    for (QWidget* w : {checkFilterLineNotch, checkFilterLowPass, checkFilterBaseline})
        add(w);
    gap();
    tbBaselineRestore =
        toolButton(sToolBar1, "tbBaselineRestore", SessionIcon::RestoreBaseline, "Restaurar línea de base", false);
    add(tbBaselineRestore);
    gap();
    // Starts down, as sbStrip and sbTables do, because loadSettings only ever releases these
    // buttons and never presses them. A button that started up would stay up whatever had been
    // stored.
    checkAutoStep =
        toolButton(sToolBar1, "checkAutoStep", SessionIcon::AutoStep, "Avanzar latido automáticamente", true, true);
    add(checkAutoStep);
    gap();
    btZoomIn = toolButton(sToolBar1, "btZoomIn", SessionIcon::ZoomIn, "Más zoom", false);
    btZoomOut = toolButton(sToolBar1, "btZoomOut", SessionIcon::ZoomOut, "Menos zoom", false);
    add(btZoomIn);
    add(btZoomOut);
    gap();
    auto* image1 = named(new QLabel(sToolBar1), "Image1");
    image1->setPixmap(sessionIcon(SessionIcon::HeightScale).pixmap(24, 24));
    setHint(image1, "Escala (mm/mV)");
    add(image1);
    cbScale = combo(sToolBar1, "cbScale", {"5", "10", "15", "20"});
    cbScale->setEditable(true);
    new ScaleBoxGuard(cbScale, "La ganancia debe ser un número mayor que 0 (mm/mV).");
    add(cbScale);
    lbHeight = label(sToolBar1, "lbHeight", "");
    add(lbHeight);
    gap();
    auto* image2 = named(new QLabel(sToolBar1), "Image2");
    image2->setPixmap(sessionIcon(SessionIcon::TimeScale).pixmap(24, 24));
    setHint(image2, "Escala (mm/seg)");
    add(image2);
    cbTimeScale = combo(sToolBar1, "cbTimeScale");
    // Written with the interface's decimal separator and at most one decimal: 12.5 becomes "12,5"
    // where the separator is a comma, and 25 stays "25".
    for (double speed : {12.5, 25.0, 50.0})
        cbTimeScale->addItem(
            QString::fromStdString(numberformat::formatFloat(speed, "0.#", displayformat::decimalSeparator())));
    cbTimeScale->setEditable(true);
    new ScaleBoxGuard(cbTimeScale, "La velocidad de barrido debe ser un número mayor que 0 (mm/seg).");
    add(cbTimeScale);
    lbWidth = label(sToolBar1, "lbWidth", "");
    add(lbWidth);
    for (QLabel* l : {lbHeight, lbWidth}) {
        QFont small = l->font();
        small.setPointSizeF(small.pointSizeF() * 0.75);
        l->setFont(small);
    }
    // 10 mm/mV and 25 mm/s, the scales the monitors start at.
    for (QComboBox* c : {cbScale, cbTimeScale})
        c->setCurrentIndex(1);
    gap();
    sbStrip = toolButton(sToolBar1, "sbStrip", SessionIcon::Strip, "Ver panel de revisión del trazado", true, true);
    sbTables = toolButton(sToolBar1, "sbTables", SessionIcon::Tables, "Ver panel de tablas y gráficos", true, true);
    add(sbStrip);
    add(sbTables);
    gap();
    tbPrint = toolButton(sToolBar1, "tbPrint", SessionIcon::Print, "Imprimir trazado actual", false);
    add(tbPrint);
    gap();
    checkPacemaker =
        toolButton(sToolBar1, "checkPacemaker", SessionIcon::Pacemaker, "Visualización de Marcapasos", true);
    add(checkPacemaker);
    gap();
    sbSnd = toolButton(sToolBar1, "sbSnd", SessionIcon::Sound, "", true);
    sbSnd->hide();
    sbSndEnd = toolButton(sToolBar1, "sbSndEnd", SessionIcon::BeatSound, "Beep de latido", true);
    add(sbSnd);
    add(sbSndEnd);
    gap();
    sbSpeed = toolButton(sToolBar1, "sbSpeed", SessionIcon::Pause, "Cinta en modo pausa", true);
    sbDerivation = toolButton(sToolBar1, "sbDerivation", SessionIcon::Leads, "Mostrar gráfico derivaciones", false);
    add(sbSpeed);
    add(sbDerivation);
    gap();
    sLabel1 = label(sToolBar1, "sLabel1",
                    "Para marcar un evento haga doble click sobre cualquier gráfico de ECG o tendencias.");
    sLabel1->setWordWrap(true);
    // The stretch gives the hint the width left over, which keeps the buttons packed to the left.
    bar->addWidget(sLabel1, 1);
}

void SessionMonitorsPanel::buildMonitors()
{
    ecgDisplay1 = named(new TSignalMonitorDisplay(this), "ecgDisplay1");
    ecgDisplay2 = named(new TSignalMonitorDisplay(this), "ecgDisplay2");
    // Both messages float over the monitors and belong to no layout: resizeEvent places them, and
    // whoever shows one also raises it.
    panelSimulationWarning = label(this, "panelSimulationWarning", "SIMULACIÓN");
    QFont warning("Verdana");
    warning.setStyleHint(QFont::SansSerif);
    warning.setPixelSize(27);
    warning.setBold(true);
    panelSimulationWarning->setFont(warning);
    // Needed for the background colour set below to be painted; a QLabel is otherwise transparent
    // over what lies behind it.
    panelSimulationWarning->setAutoFillBackground(true);
    QPalette warningColours = panelSimulationWarning->palette();
    warningColours.setColor(QPalette::Window, warningColours.color(QPalette::ToolTipBase));
    warningColours.setColor(QPalette::WindowText, Qt::red);
    panelSimulationWarning->setPalette(warningColours);
    panelSimulationWarning->setContentsMargins(8, 2, 8, 2);
    // Called once text, font and margins are settled, since no layout will size the label and
    // resizeEvent uses its width to align it to the right.
    panelSimulationWarning->adjustSize();
    panelSimulationWarning->hide();
    panelWaitMessage = label(this, "panelWaitMessage", "Espere...");
    panelWaitMessage->setFrameShape(QFrame::Box);
    panelWaitMessage->setAutoFillBackground(true);
    panelWaitMessage->setAlignment(Qt::AlignCenter);
    QFont waitFont = panelWaitMessage->font();
    waitFont.setPixelSize(20);
    panelWaitMessage->setFont(waitFont);
    panelWaitMessage->resize(200, 60);
    panelWaitMessage->hide();
}

void SessionMonitorsPanel::connectHandlers()
{
    // Ties a button to a member function through runCommand, with the unit and operation names it
    // is given. The slot copies operation and handler because it outlives this call.
    const auto on = [this](QToolButton* b, const char* operation, void (SessionMonitorsPanel::*handler)()) {
        connect(b, &QToolButton::clicked, this,
                [this, operation, handler] { runCommand(kUnit, operation, [&] { (this->*handler)(); }); });
    };
    const std::tuple<QToolButton*, const char*, const char*> filters[] = {
        {checkFilterLineNotch, "checkFilterLineNotchClick", "Click fSession.checkFilterLineNotch. Estado:"},
        {checkFilterLowPass, "checkFilterLowPassClick", "Click fSession.checkFilterLineLowPass. Estado:"},
        {checkFilterBaseline, "checkFilterBaselineClick", "Click fSession.checkFilterLineBaseline. Estado:"}};
    // The three filter buttons share filterClick and differ only in their trace text. The captures
    // copy the pointers out of the table, which is local and gone by the time a click comes.
    for (const auto& [b, operation, line] : filters)
        connect(b, &QToolButton::clicked, this, [this, b = b, operation = operation, line = line] {
            runCommand(kUnit, operation, [&] { filterClick(b, line); });
        });
    connect(btZoomIn, &QToolButton::clicked, this, [this] {
        runCommand(kUnit, "btZoomInClick", [this] {
            Traza::instancia()->imprimir(0, "Click fSession.btZoomIn");
            zoom(0.75);
        });
    });
    connect(btZoomOut, &QToolButton::clicked, this, [this] {
        runCommand(kUnit, "btZoomOutClick", [this] {
            Traza::instancia()->imprimir(0, "Click fSession.btZoomOut");
            zoom(1.5);
        });
    });
    on(tbBaselineRestore, "tbBaselineRestoreClick", &SessionMonitorsPanel::tbBaselineRestoreClick);
    on(checkPacemaker, "checkPacemakerClick", &SessionMonitorsPanel::checkPacemakerClick);
    on(tb3C, "tb3CClick", &SessionMonitorsPanel::tb3CClick);
    // Unlike clicked, currentTextChanged also fires when the program changes the text, and for
    // each character typed in the box.
    const auto onText = [this](QComboBox* c, const char* operation, void (SessionMonitorsPanel::*handler)()) {
        connect(c, &QComboBox::currentTextChanged, this,
                [this, operation, handler] { runCommand(kUnit, operation, [&] { (this->*handler)(); }); });
    };
    onText(cbScale, "cbScaleChange", &SessionMonitorsPanel::cbScaleChange);
    onText(cbTimeScale, "cbTimeScaleChange", &SessionMonitorsPanel::cbTimeScaleChange);
    // The switches whose work is the window's.
    connect(sbStrip, &QToolButton::clicked, this, &SessionMonitorsPanel::stripClicked);
    // Signal to signal, without runCommand: the panel does no work of its own here. checkAutoStep
    // and sbSndEnd have no connection at all, as their state is read on demand through autoStep
    // and beatBeep.
    connect(sbTables, &QToolButton::clicked, this, &SessionMonitorsPanel::tablesClicked);
    connect(tbPrint, &QToolButton::clicked, this, &SessionMonitorsPanel::printClicked);
    connect(sbSpeed, &QToolButton::clicked, this, &SessionMonitorsPanel::beltPauseClicked);
    connect(sbDerivation, &QToolButton::clicked, this, &SessionMonitorsPanel::leadsPictureClicked);
    for (TSignalMonitorDisplay* monitor : {ecgDisplay1, ecgDisplay2})
        connect(monitor, &TSignalMonitorDisplay::dblClick, this, &SessionMonitorsPanel::markEvent);
}

// ---- What the window shows the panel ------------------------------------------

void SessionMonitorsPanel::setUp(int protocolType, bool showCM5, bool pacemakerMarks)
{
    // Kept for later: loadSettings and saveSettings use both, and the configuration dialog is told
    // whether to offer CM5.
    protocolType_ = protocolType;
    showCM5_ = showCM5;
    lbHeight->setText("mm\nmV");
    lbWidth->setText("mm\n" + translatedText("seg"));
    // Moves the button only. setChecked emits no clicked, so checkPacemakerClick doesn't run and
    // no adapter is told.
    checkPacemaker->setChecked(pacemakerMarks);
    // The filter names in the hints depend on the protocol type, so they are looked up here and
    // not when the buttons are built. ergoDatabase must exist by now.
    const DisplayFilterTypes filterTypes(*ergoDatabase, protocolType);
    checkFilterLineNotch->setToolTip(translatedText("Filtro Notch de línea ") +
                                     QString::fromStdString(filterTypes.lineNotch()));
    checkFilterLowPass->setToolTip(translatedText("Filtro de ruido muscular ") +
                                   QString::fromStdString(filterTypes.shownLowPass()));
    for (TSignalMonitorDisplay* monitor : {ecgDisplay1, ecgDisplay2})
        monitor->setViewTime(5.0);
}

// The monitors share the present manager's filtered signal and its adapters.
void SessionMonitorsPanel::showManager(TErgoManager* manager, TPacemakerAdapterMonitor* pulses,
                                       TClippingAdapterMonitor* clipping)
{
    // Called with null before a manager is replaced and with the new one afterwards. The monitors
    // keep the raw pointers handed to them here, so the null call has to come while the old
    // manager is still alive.
    manager_ = manager;
    pulses_ = pulses;
    for (TSignalMonitorDisplay* monitor : {ecgDisplay1, ecgDisplay2}) {
        monitor->setSignal(manager ? manager->getFilteredSignal() : nullptr);
        // A new manager's averages aren't set here but by showTestAverages; letting go, however,
        // must include them, as they belong to the manager that is leaving.
        if (!manager) monitor->setAverage(nullptr);
        monitor->setPacemakerPulses(pulses);
        monitor->setClippingFinder(clipping);
    }
}

// Needs a manager already shown, and one whose beat averager is meant to be displayed; showManager
// alone leaves the averages as they were.
void SessionMonitorsPanel::showTestAverages()
{
    for (TSignalMonitorDisplay* monitor : {ecgDisplay1, ecgDisplay2})
        monitor->setAverage(manager_->getBeatAverager());
}

void SessionMonitorsPanel::switchAveragedStrips()
{
    for (TSignalMonitorDisplay* monitor : {ecgDisplay1, ecgDisplay2})
        monitor->setVisibleAverage(!monitor->visibleAverage());
}

void SessionMonitorsPanel::setColorCode(std::string_view name, TColor colour)
{
    ecgDisplay1->setColorCode(name, colour);
    ecgDisplay2->setColorCode(name, colour);
}

void SessionMonitorsPanel::loadTemplates()
{
    // Also deletes the menu's old actions and with them their connections, so loading again
    // doesn't make one click run twice.
    ppTemplates->clear();
    const std::vector<Ergo::AcqTemplateData>& table = ergoDatabase->getAcqTemplateTable();
    for (int index = 0; index < std::ssize(table); ++index) {
        QAction* item = ppTemplates->addAction(translatedText(QString::fromStdString(table[index].name)));
        item->setCheckable(true);
        item->setChecked(table[index].selected);
        // The action carries its position, not a pointer into the table, and miIIClick checks that
        // position again before using it. Menu and table must therefore keep the same order.
        connect(item, &QAction::triggered, this,
                [this, index] { runCommand(kUnit, "miIIClick", [this, index] { miIIClick(index); }); });
    }
}

void SessionMonitorsPanel::showSimulationWarning()
{
    panelSimulationWarning->show();
    panelSimulationWarning->raise();
}

void SessionMonitorsPanel::setRecordingControlsEnabled(bool enabled)
{
    for (QWidget* w : {tbPrint, sbSndEnd, sbSpeed})
        w->setEnabled(enabled);
}

void SessionMonitorsPanel::focusMonitor()
{
    ecgDisplay1->setFocus();
}

int SessionMonitorsPanel::monitorsTop() const
{
    return ecgDisplay1->y();
}

SessionMonitorsPanel::Filters SessionMonitorsPanel::filters() const
{
    return {checkFilterLineNotch->isChecked(), checkFilterLowPass->isChecked(), checkFilterBaseline->isChecked()};
}

bool SessionMonitorsPanel::autoStep() const
{
    return checkAutoStep->isChecked();
}

bool SessionMonitorsPanel::beatBeep() const
{
    return sbSndEnd->isChecked();
}

bool SessionMonitorsPanel::stripShown() const
{
    return sbStrip->isChecked();
}

bool SessionMonitorsPanel::tablesShown() const
{
    return sbTables->isChecked();
}

bool SessionMonitorsPanel::beltPaused() const
{
    return sbSpeed->isChecked();
}

double SessionMonitorsPanel::viewTime() const
{
    return ecgDisplay1->getViewTime();
}

// ---- Settings -------------------------------------------------------------------

int SessionMonitorsPanel::loadSettings(int defaultStripLead)
{
    // The defaults for the leads are what the monitors show at this moment, so a lead with no
    // stored value stays as it is.
    SessionSettings defaults;
    defaults.ecgDisplayChannel = defaultStripLead;
    for (int lead = 0; lead < SessionSettings::kLeadCount; ++lead) {
        defaults.showLead1[lead] = ecgDisplay1->getVisibleChannel(lead);
        defaults.showLead2[lead] = ecgDisplay2->getVisibleChannel(lead);
    }
    RegistryIniSection stored;
    // A failed read leaves the section empty: the defaults then apply and the window still opens.
    try {
        stored = RegistryIniFile(SessionSettings::kRegistryKey).ReadSection(SessionSettings::kSection);
    } catch (const Exception& failure) {
        Traza::instancia()->imprimir(
            0, "No se pudo leer la configuración de la ventana, se usan los valores por defecto: %s", failure.what());
    }
    const SessionSettings settings = SessionSettings::read(stored, defaults);
    // Only hiding is needed, as the second monitor is built visible. The layout then gives its
    // half of the width to the first.
    if (!settings.useMonitor2) {
        ecgDisplay2->hide();
        layoutMonitors();
    }
    // Sets the buttons without filtering anything, because setChecked runs no click handler. The
    // choice reaches the manager when applyFilters is called.
    checkFilterLineNotch->setChecked(settings.filterLineNotch);
    checkFilterLowPass->setChecked(settings.filterLowPass);
    checkFilterBaseline->setChecked(settings.filterBaseline);
    // A stored true leaves each of these as the form has it: the beeps start off at every test.
    for (const auto& [button, on] : {std::pair{checkAutoStep, settings.autoStep}, std::pair{sbSnd, settings.beepBeat},
                                     std::pair{sbSndEnd, settings.beepEndStage}, std::pair{sbStrip, settings.showStrip},
                                     std::pair{sbTables, settings.showTables}})
        if (!on) button->setChecked(false);
    // An ECG protocol starts without the strip and tables panels, whatever was stored.
    // saveSettings passes the same condition on when it forms the values to write.
    if (protocolType_ == TErgoProtocol::ECG) {
        sbStrip->setChecked(false);
        sbTables->setChecked(false);
    }
    for (int lead = 0; lead < SessionSettings::kLeadCount; ++lead) {
        // CM5 is shown only where setUp allowed it, even if a stored setting or a default asks for
        // it. The cleared state below goes to the manager for every lead, offered or not.
        const bool offered = lead != SessionSettings::kCM5 || showCM5_;
        ecgDisplay1->setVisibleChannel(lead, settings.showLead1[lead] && offered);
        ecgDisplay2->setVisibleChannel(lead, settings.showLead2[lead] && offered);
        manager_->setClearLead(lead, settings.clearLead[lead]);
    }
    return settings.ecgDisplayChannel;
}

void SessionMonitorsPanel::saveSettings(int stripLead) const
{
    SessionSettings settings;
    // isHidden and not isVisible: the latter is also false when the whole window is off screen,
    // which would record a monitor in use as switched off.
    settings.useMonitor2 = !ecgDisplay2->isHidden();
    settings.filterLineNotch = checkFilterLineNotch->isChecked();
    settings.filterLowPass = checkFilterLowPass->isChecked();
    settings.filterBaseline = checkFilterBaseline->isChecked();
    settings.autoStep = checkAutoStep->isChecked();
    settings.beepBeat = sbSnd->isChecked();
    settings.beepEndStage = sbSndEnd->isChecked();
    settings.showStrip = sbStrip->isChecked();
    settings.showTables = sbTables->isChecked();
    settings.ecgDisplayChannel = stripLead;
    for (int lead = 0; lead < SessionSettings::kLeadCount; ++lead) {
        settings.showLead1[lead] = ecgDisplay1->getVisibleChannel(lead);
        settings.showLead2[lead] = ecgDisplay2->getVisibleChannel(lead);
    }
    // The cleared leads live in the manager and not in a widget, so the settings must be saved
    // while it is still there.
    settings.clearLead = manager_->getClearLeads();
    try {
        RegistryIniFile(SessionSettings::kRegistryKey)
            .WriteValues(SessionSettings::kSection, settings.values(protocolType_ == TErgoProtocol::ECG, showCM5_));
    } catch (const Exception& failure) {
        // The window goes on closing: the main window still has the study to save.
        const std::string message =
            filledIn(translated("No se pudo guardar la configuración de la ventana: %s"), {failure.message()});
        Traza::instancia()->imprimir(0, message);
        notifier().showMessage(message, MessageType::Warning, MessageButtons::Ok);
    }
}

// ---- Operations ----------------------------------------------------------------

void SessionMonitorsPanel::applyFilters()
{
    // All three filters are sent together, whichever button was clicked. Setting them changes what
    // the manager gives as its filtered signal, so both monitors take it again afterwards; the
    // second copies the first's, which keeps the two on the same signal.
    const Filters chosen = filters();
    manager_->setDisplayFilter(chosen.lineNotch, chosen.lowPass, chosen.baseline);
    // Read right after the filter change: a switch made when the raw signal holds 5000 samples
    // gives the pulse adapter an offset of 5000.
    pulses_->setSampleOffset(manager_->getSignal()->getSampleCount());
    ecgDisplay1->setSignal(manager_->getFilteredSignal());
    ecgDisplay2->setSignal(ecgDisplay1->signal());
    emit filtersApplied();
    // Stays up until newData finds samples in the signal the first monitor now shows.
    panelWaitMessage->show();
    panelWaitMessage->raise();
}

void SessionMonitorsPanel::layoutMonitors()
{
    const int w = width();
    const int h = height();
    // isVisibleTo answers for the monitor's own state even while the panel isn't on screen yet, so
    // a resize before the first show already makes room for both.
    if (ecgDisplay2->isVisibleTo(this)) {
        // Leaves 2 pixels at each side and 4 between: at a width of 1000 each monitor takes 496,
        // the first from 2 to 498 and the second from 502 to 998. The height loses 42, the
        // toolbar's 40 and 2 below.
        const int half = (w - 8) / 2;
        ecgDisplay1->setGeometry(2, kToolBarHeight, half, h - 42);
        ecgDisplay2->setGeometry(half + 6, kToolBarHeight, half, h - 42);
    } else {
        ecgDisplay1->setGeometry(2, kToolBarHeight, w - 4, h - 42);
    }
}

void SessionMonitorsPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    sToolBar1->setGeometry(0, 0, width(), kToolBarHeight - 2);
    layoutMonitors();
    // Centred over the whole panel: a message 200 wide in a panel of 1000 starts at 400. The
    // simulation label sits at the right instead, 8 pixels from the edge and 4 under the toolbar.
    panelWaitMessage->move((width() - panelWaitMessage->width()) / 2, (height() - panelWaitMessage->height()) / 2);
    panelSimulationWarning->move(width() - panelSimulationWarning->width() - 8, kToolBarHeight + 4);
}

void SessionMonitorsPanel::newData()
{
    // One loose electrode on any channel is enough to change the button's picture. Once one is
    // found, the remaining leads are no longer asked.
    bool electrodeOff = false;
    for (int lead = 0; lead < manager_->getSignal()->getChannelCount(); ++lead)
        electrodeOff = electrodeOff || manager_->isElectrodeOff(lead);
    setBaselineIcon(electrodeOff);
    ecgDisplay1->updateGraphic();
    ecgDisplay2->updateGraphic();
    // The wait begun by applyFilters ends with the first samples of the filtered signal, not
    // merely with the next call.
    if (ecgDisplay1->signal() && ecgDisplay1->signal()->getSampleCount() > 0) panelWaitMessage->hide();
}

void SessionMonitorsPanel::showStLevels(TErgoResultSet& results)
{
    // The first monitor decides for both: without visible averages or a signal there, neither gets
    // new levels.
    if (!ecgDisplay1->visibleAverage() || !ecgDisplay1->signal()) return;
    for (int channel = 0; channel < ecgDisplay1->signal()->getChannelCount(); ++channel) {
        const TTrend& st = results.stLevelTrend(channel);
        // A trend with no value yet leaves the level shown before, and also keeps the index count
        // - 1 from becoming -1.
        if (st.getCount() == 0) continue;
        ecgDisplay1->setSTLevel(channel, st.getValue(st.getCount() - 1));
        ecgDisplay2->setSTLevel(channel, st.getValue(st.getCount() - 1));
    }
}

void SessionMonitorsPanel::setBaselineIcon(bool electrodeOff)
{
    // sessionIcon paints a new pixmap on each call and newData comes here each time, so the icon
    // is made only when the state turns.
    if (electrodeOff == electrodeOffIcon_) return;
    electrodeOffIcon_ = electrodeOff;
    tbBaselineRestore->setIcon(sessionIcon(electrodeOff ? SessionIcon::ElectrodeOff : SessionIcon::RestoreBaseline));
}

// ---- Handlers ------------------------------------------------------------------

void SessionMonitorsPanel::filterClick(QToolButton* b, const char* line)
{
    Traza::instancia()->imprimir(0, "%s%s", line, stateWord(b->isChecked()));
    applyFilters();
}

void SessionMonitorsPanel::cbScaleChange()
{
    Traza::instancia()->imprimir(0, "Click fSession.cbScale");
    const std::optional<double> value = positiveScale(cbScale->currentText());
    // Text that is no positive number, as when the box is emptied to type another, leaves the
    // present scale alone and keeps the division below from meeting zero.
    if (!value) return;
    // The unit is relative to 10 mm/mV and falls as the gain rises: 20 gives 0.5 and 5 gives 2.
    // The signal hands the same figure to whoever else draws at this scale.
    ecgDisplay1->setHeightUnit(10 / *value);
    ecgDisplay2->setHeightUnit(10 / *value);
    emit heightUnitChanged(10 / *value);
}

void SessionMonitorsPanel::cbTimeScaleChange()
{
    Traza::instancia()->imprimir(0, "Click fSession.cbTimeScale");
    const std::optional<double> value = positiveScale(cbTimeScale->currentText());
    if (!value) return;
    // Relative to 25 mm/s in the same way: 50 gives 0.5 and 12.5 gives 2.
    ecgDisplay1->setWidthUnit(25 / *value);
    ecgDisplay2->setWidthUnit(25 / *value);
    emit widthUnitChanged(25 / *value);
}

void SessionMonitorsPanel::zoom(double factor)
{
    // A factor under 1 shortens the time shown, one above 1 lengthens it. The limit is tested
    // before the step, on the first monitor only, so the last step may pass it. With a width unit
    // of 1, zooming in from 5 seconds gives 3.75, 2.81, 2.11 and 1.58, then stops; zooming out
    // ends at about 38.
    const double span = ecgDisplay1->getViewTime();
    if (factor < 1 ? span <= 2 : span >= 30) return;
    for (TSignalMonitorDisplay* monitor : {ecgDisplay1, ecgDisplay2})
        monitor->setViewTime(monitor->getViewTime() * factor / monitor->widthUnit());
}

void SessionMonitorsPanel::tb3CClick()
{
    Traza::instancia()->imprimir(0, "Click fSession.tb3CClick");
    TSessionConfig dialog(this, ecgDisplay2, ecgDisplay1, manager_);
    dialog.setCM5Visible(showCM5_);
    dialog.exec();
    // exec returns once the dialog is closed, whatever the answer. The dialog was given both
    // monitors, so the space is shared out again in case the second was shown or hidden.
    layoutMonitors();
}

void SessionMonitorsPanel::miIIClick(int index)
{
    std::vector<Ergo::AcqTemplateData>& table = ergoDatabase->getAcqTemplateTable();
    const QList<QAction*> items = ppTemplates->actions();
    if (index >= std::ssize(table) || index >= items.size()) return;
    // Asked before anything is touched, so a refusal leaves the manager, monitors and table as
    // they were. Only the menu mark has to go back, because Qt toggled the item on the click.
    if (!mayClearLeads(*manager_, table[index].ClearLead)) {
        items[index]->setChecked(table[index].selected);
        return;
    }
    // The menu doesn't make its items exclusive, so marks and table flags are all cleared and one
    // is set again at the end. Picking the template already in use, which the click has just
    // unmarked, thus leaves it marked.
    for (QAction* item : items)
        item->setChecked(false);
    for (Ergo::AcqTemplateData& acqTemplate : table)
        acqTemplate.selected = false;
    // As the template stands: a lead it clears and shows is shown flat.
    Ergo::AcqTemplateData& chosen = table[index];
    for (int lead = 0; lead < Ergo::AcqTemplateData::LEAD_COUNT; ++lead) {
        manager_->setClearLead(lead, chosen.ClearLead[lead]);
        ecgDisplay1->setVisibleChannel(lead, chosen.ShowLead_1[lead]);
        ecgDisplay2->setVisibleChannel(lead, chosen.ShowLead_2[lead]);
    }
    // Comes before layoutMonitors, which divides the width by whether the second monitor is
    // visible.
    ecgDisplay2->setVisible(chosen.UseMonitor2);
    chosen.selected = true;
    items[index]->setChecked(true);
    layoutMonitors();
}

void SessionMonitorsPanel::checkPacemakerClick()
{
    const bool down = checkPacemaker->isChecked();
    Traza::instancia()->imprimir(0, "Click fSession.checkPacemaker. Estado:%s", stateWord(down));
    // The monitors share one adapter.
    if (IPacemakerPulses* pulses = ecgDisplay1->pacemakerPulses()) pulses->setVisible(down);
    // Both are redrawn although only one was asked for its adapter, since the pulses appear on
    // each. The signal follows even when there is no adapter, so the window learns of the switch
    // either way.
    ecgDisplay1->updateGraphic();
    ecgDisplay2->updateGraphic();
    emit pacemakerSwitched(down);
}

void SessionMonitorsPanel::tbBaselineRestoreClick()
{
    Traza::instancia()->imprimir(0, "Click fSession.tbbaselineRestore");
    // The same command under either picture: the loose-electrode icon set by setBaselineIcon
    // changes how the button looks, not what it does.
    manager_->restoreBaseline();
}
