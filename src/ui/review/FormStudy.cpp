/*
 * Builds the panes of one study from a factory, places them in three panels and passes what the
 * user picks in one on to the others. A pane's signal carries no data: the handler asks the
 * sending pane for the beat, event or time and hands it to the receiver. Edits put pane keys on a
 * stale list, and showView, hideView and markStale refresh those in sight. closeEvent lets the
 * conclusion pane finish, deletes the panes and then closes the edits; when that fails and the run
 * goes on, buildPanes makes the panes again.
 */
#include "ui/review/FormStudy.h"

#include <QCloseEvent>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>

#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "study/ErgoStudyObserver.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/PaneOperations.h"

namespace {

// The beat data's panel, at least.
constexpr int kDataPanelWidth = 176;

// "Entrando a TFormStudy::<name>" now, "Saliendo de TFormStudy::<name>" on the way out.
// Runs one step of the close; what it throws is traced, and the close goes on.
void guarded(const char* step, const std::function<void()>& body)
{
    // Nothing thrown by the body leaves here, so a variable the body was to assign keeps the value
    // it had before the call; closeEvent relies on that for its reason text.
    try {
        body();
    } catch (const std::exception& failure) {
        Traza::instancia()->imprimir(0, "Error al cerrar la ventana del estudio (%s): %s", step, failure.what());
    } catch (...) {
        Traza::instancia()->imprimir(0, "Error al cerrar la ventana del estudio (%s)", step);
    }
}

// The leaving line is written by the destructor, so early returns and exceptions are traced too.
// Only the pointer to the name is kept, so the text must outlive the object, as the string
// literals passed here do.
class Traced {
public:
    explicit Traced(const char* name) : name_(name)
    {
        Traza::instancia()->imprimir(0, "Entrando a TFormStudy::%s", name_);
    }
    ~Traced() { Traza::instancia()->imprimir(0, "Saliendo de TFormStudy::%s", name_); }
    Traced(const Traced&) = delete;
    Traced& operator=(const Traced&) = delete;

private:
    const char* name_;
};

// An empty holder whose layout has no margins; buildPanes adds the panes through that layout, so a
// panel without one would break it.
QWidget* panel(const char* name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// Null both for a missing pane and for one that does not implement the interface asked for, so one
// test at the caller covers the two cases.
template <typename Operations>
Operations* offered(TFrameStudyView* pane)
{
    return dynamic_cast<Operations*>(pane);
}

}  // namespace

// Passes the study's notices on to the window. It is made anew with each set of panes, unlike the
// edits' listener, which the constructor makes once.
class TFormStudy::TErgoStudyEventListener : public IErgoStudyObserver {
public:
    explicit TErgoStudyEventListener(TFormStudy& window) : window_(window) {}
    void beatsChanged(TErgoStudy*) override { window_.beatsChanged(); }
    void resultsChanged(TErgoStudy*) override { window_.resultsChanged(); }

private:
    TFormStudy& window_;
};

class TFormStudy::EditsListener : public IStudyEditsObserver {
public:
    explicit EditsListener(TFormStudy& window) : window_(window) {}
    void changed(StudyAspect aspect) override { window_.editsChanged(aspect); }

private:
    TFormStudy& window_;
};

TFormStudy::TFormStudy(QWidget* owner, TErgoStudy* study, const PaneFactory& panes)
    : ReviewWindow(owner),
      panes_(panes),
      study(study),
      edits_(std::make_unique<StudyEdits>(*study, *ergoDatabase)),
      editsListener_(std::make_unique<EditsListener>(*this))
{
    // Attached here and not in buildPanes, which runs again after a failed close while these same
    // edits live on.
    edits_->attachObserver(editsListener_.get());
    Traced traced("TFormStudy (con parametros)");
    setObjectName("FormStudy");
    splitterData = new QSplitter(Qt::Horizontal, this);
    splitterData->setObjectName("splitterData");
    splitterECG = new QSplitter(Qt::Vertical, splitterData);
    splitterECG->setObjectName("splitterECG");
    panelView = panel("panelView", splitterECG);
    panelECG = panel("panelECG", splitterECG);
    panelData = panel("panelData", splitterData);
    panelData->setFixedWidth(kDataPanelWidth);
    splitterData->setChildrenCollapsible(false);
    splitterECG->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitterData);
    // Only the splitter is hidden below; the panes are still built, so the handlers and view
    // commands find them as in any other study.
    if (study->getSignal()->getSampleCount() == 0) {
        // A test closed before anything was recorded: every pane would be empty, which reads as a fault.
        auto* notice = new QLabel(translatedText("El estudio no tiene señal grabada."), this);
        notice->setObjectName("lbNoSignal");
        notice->setAlignment(Qt::AlignCenter);
        layout->addWidget(notice);
        splitterData->hide();
    }

    buildPanes();
}

// The listener, the panes and their routes, the ECG over the whole window.
void TFormStudy::buildPanes()
{
    listener = std::make_unique<TErgoStudyEventListener>(*this);
    study->attachObserver(listener.get());

    // Panes that share panelView enter its layout in this order. The views map sorts by key
    // instead, so loops over it run alphabetically.
    const std::pair<const char*, QWidget*> table[] = {{"ecg", panelECG},
                                                      {"data", panelData},
                                                      {"compressedEcg", panelView},
                                                      {"classification", panelView},
                                                      {"arrhythmia", panelView},
                                                      {"tables", panelView},
                                                      {"graphics", panelView},
                                                      {"events", panelView},
                                                      {"averages", panelView},
                                                      {"conclusion", panelView},
                                                      {"report", panelView}};
    for (const auto& [key, holder] : table) {
        // Only the ECG pane is made with the window as its owner; setParent then puts every pane
        // under its panel, from where Qt would delete it with the window.
        TFrameStudyView* view = panes_.make(key, holder == panelECG ? this : nullptr, study);
        view->setEdits(*edits_);
        views[key] = view;
        view->setParent(holder);
        holder->layout()->addWidget(view);
        // The nine middle panes start hidden, and showView reveals one of them. The ECG and data
        // panes stay shown inside their panels, which are hidden or shown in their place.
        view->setVisible(holder != panelView);
    }
    // Ties a pane's signal to a window method run through runCommand under the method's name. The
    // handler and name are captured by value because the connection outlives this call.
    const auto route = [this](const char* key, void (TFrameStudyView::*signal)(), void (TFormStudy::*handler)(),
                              const char* name) {
        connect(pane(key), signal, this,
                [this, handler, name] { runCommand("TFormStudy", name, [&] { (this->*handler)(); }); });
    };
    route("ecg", &TFrameStudyView::selectBeat, &TFormStudy::ECGSelectBeat, "ECGSelectBeat");
    route("ecg", &TFrameStudyView::addEvent, &TFormStudy::ECGAddEvent, "ECGAddEvent");
    route("ecg", &TFrameStudyView::dblClickBeat, &TFormStudy::ECGDblClickBeat, "ECGDblClickBeat");
    route("ecg", &TFrameStudyView::pacemakerChanged, &TFormStudy::ECGPacemakerChanged, "ECGPacemakerChanged");
    route("compressedEcg", &TFrameStudyView::selectBeat, &TFormStudy::compressedECGSelectBeat,
          "compressedECGSelectBeat");
    route("classification", &TFrameStudyView::selectBeat, &TFormStudy::classificationSelectBeat,
          "classificationSelectBeat");
    route("arrhythmia", &TFrameStudyView::selectEvent, &TFormStudy::arrhythmiaSelectEvent, "arrhythmiaSelectEvent");
    route("tables", &TFrameStudyView::selectTime, &TFormStudy::tableSelectTime, "tableSelectTime");
    route("tables", &TFrameStudyView::stageEdit, &TFormStudy::tableStageEdit, "tableStageEdit");
    route("graphics", &TFrameStudyView::selectTime, &TFormStudy::graphicSelectTime, "graphicSelectTime");
    route("events", &TFrameStudyView::selectEvent, &TFormStudy::eventListSelectEvent, "eventListSelectEvent");
    // The events pane gets a function and not two numbers, so each call reads the strip the ECG
    // shows at that moment; without an ECG pane the stretch is 0 to 0.
    if (auto* events = offered<IEventPane>(pane("events")))
        events->setShownStretch([this] {
            const auto* ecg = offered<IEcgPane>(pane("ecg"));
            return ecg ? std::pair{ecg->stripStartTime(), ecg->stripEndTime()} : std::pair{0.0, 0.0};
        });
    connect(splitterECG, &QSplitter::splitterMoved, this, [this] { splitterECGMoved(); });

    // The beat data as wide as its lines need, so no measurement is cut.
    if (offered<IDataPane>(pane("data")))
        panelData->setFixedWidth(std::max(kDataPanelWidth, pane("data")->sizeHint().width()));
    fillEcgPanel();
    FormCreate();
    enableWriteCommands();
}

// A study open read-only is shown whole, with no command that would change it.
void TFormStudy::enableWriteCommands()
{
    // Runs at the end of buildPanes, so panes rebuilt after a failed close get the same setting as
    // the first ones.
    for (const auto& [key, view] : views)
        view->enableWriteCommands(!study->isReadOnly());
}

// Defaulted here because the unique_ptr members need the full listener classes to delete them, and
// the header only declares those.
TFormStudy::~TFormStudy() = default;

void TFormStudy::FormCreate()
{
    Traced traced("FormCreate");
    if (auto* tables = offered<ITablePane>(pane("tables"))) {
        tables->setLiveSession(false);
        tables->refresh();
    }
}

void TFormStudy::showEvent(QShowEvent* event)
{
    Traced traced("FormShow");
    ReviewWindow::showEvent(event);
}

TFrameStudyView* TFormStudy::pane(const std::string& key) const
{
    const auto found = views.find(key);
    return found == views.end() ? nullptr : found->second;
}

TFrameStudyView* TFormStudy::getView(const std::string& key)
{
    Traced traced("getView");
    return pane(key);
}

void TFormStudy::updateView(const std::string& key)
{
    if (TFrameStudyView* view = getView(key)) view->updateView();
}

bool TFormStudy::isViewVisible(const std::string& key) const
{
    // isHidden tells whether the widget itself was hidden, not whether it is on screen, so the
    // answer holds even while the window is not yet shown.
    if (key == "ecg") return !panelECG->isHidden();
    if (key == "data") return !panelData->isHidden();
    const TFrameStudyView* view = pane(key);
    // Both tests are needed: fillEcgPanel hides the panel but leaves the pane inside it marked as
    // shown.
    return view && !panelView->isHidden() && !view->isHidden();
}

std::string TFormStudy::middlePaneKey() const
{
    if (panelView->isHidden()) return {};
    // showView leaves at most one middle pane unhidden, so the first match is the answer.
    for (const auto& [key, view] : views)
        if (view->parentWidget() == panelView && !view->isHidden()) return key;
    return {};
}

void TFormStudy::fillEcgPanel()
{
    // Hides the panel and not its pane, and gives the splitter's whole height to the ECG.
    panelView->hide();
    splitterECG->setSizes({0, splitterECG->height()});
}

void TFormStudy::dockEcgPanel()
{
    const int height = splitterECG->height();
    // Zero means no height was chosen yet, so the first docking takes half: 800 gives 400 and 400.
    // After a drag to 250 the split is 550 and 250. The max below keeps the upper size from going
    // negative when the window has become lower than the remembered height.
    if (ecgPanelHeight == 0) ecgPanelHeight = height / 2;
    splitterECG->setSizes({std::max(height - ecgPanelHeight, 0), ecgPanelHeight});
}

void TFormStudy::rebuildEventCheckBoxes()
{
    if (auto* events = offered<IEventPane>(pane("events"))) events->rebuildCheckBoxes(0);
}

void TFormStudy::showView(const std::string& key)
{
    Traced traced("showView");
    // The strip's start is stored before the report pane is updated, since the report reads it
    // from the options. Hiding the conclusion also hides the middle panel, which the last branch
    // further down shows again.
    if (key == "report") {
        const auto* ecg = offered<IEcgPane>(pane("ecg"));
        // Stored for the report, which reads it in the C locale.
        const std::string start = numberformat::formatPrintf(".", "%.2f", ecg ? ecg->stripStartTime() : 0.0);
        study->getReportData()->setOption("ecgStripStartTime", start.c_str());
        hideView("conclusion");
        hideView("ecg");
        hideView("data");
        TFrameStudyView* report = pane("report");
        // The report's event strips take the amplitude the ECG pane shows (10 mm/mV without one).
        if (auto* operations = offered<IReportPane>(report)) operations->setEcgAmplitude(ecg ? ecg->amplitude() : 10);
        report->show();
        report->initView();
        report->updateView();
    }
    if (key == "ecg") {
        panelECG->show();
        if (isViewVisible("events")) rebuildEventCheckBoxes();
    } else if (key == "data") {
        panelData->show();
    } else {
        panelView->show();
        // Showing the wanted pane and hiding the other middle ones in one pass keeps a single pane
        // in the panel. A key without a pane would leave them all hidden.
        for (const auto& [viewKey, view] : views) {
            if (viewKey == "ecg" || viewKey == "data") continue;
            view->setVisible(viewKey == key);
            if (viewKey == key) view->setFocus();
        }
        rebuildEventCheckBoxes();
        dockEcgPanel();
    }
    // Comes after the panels and panes have their new visibility, because that decides which stale
    // panes are refreshed now.
    refreshStaleInSight();
    emit viewsChanged();
}

void TFormStudy::hideView(const std::string& key)
{
    Traced traced("hideView");
    if (key == "ecg") {
        panelECG->hide();
        if (isViewVisible("events")) rebuildEventCheckBoxes();
    } else if (key == "data") {
        panelData->hide();
    } else if (key == "report") {
        // Showing the report had hidden the ECG, so its panel must be shown again before it is
        // given the whole height.
        panelECG->show();
        fillEcgPanel();
    } else if (pane(key)) {
        // Any key of a middle pane empties the middle panel, whichever pane is in it; an unknown
        // key changes no panel.
        fillEcgPanel();
    }
    refreshStaleInSight();
    emit viewsChanged();
}

void TFormStudy::doCommand(const std::string& command)
{
    Traced traced("doCommand");
    auto* report = offered<IReportPane>(pane("report"));
    // Without a report pane the command is dropped, as is any command other than the two below.
    if (!report) return;
    if (command == "saveReport")
        report->savePdf();
    else if (command == "printReport")
        report->print();
}

void TFormStudy::beatsChanged()
{
    Traced traced("beatsChanged");
    markStale({"ecg", "data", "classification", "compressedEcg"});
    emit studyBeatsChanged();
}

void TFormStudy::editsChanged(StudyAspect aspect)
{
    // Chooses which panes show something the edit touched; an edit to the events, for example,
    // marks the event list, the ECG and the report.
    switch (aspect) {
        case StudyAspect::Beats:
            break;  // the study tells of its beats itself, also of an edit taken back
        case StudyAspect::Events:
            markStale({"events", "ecg", "report"});
            break;
        case StudyAspect::StudyData:
            markStale({"ecg", "compressedEcg", "report"});
            break;
        case StudyAspect::Conclusion:
        case StudyAspect::ReportData:
            markStale({"report"});
            break;
        case StudyAspect::Stages:
            markStale({"tables", "graphics", "report"});
            break;
    }
}

void TFormStudy::markStale(std::initializer_list<const char*> keys)
{
    // A key already waiting is not added twice, so several edits to a hidden pane cost one refresh
    // when it is next shown.
    for (const char* key : keys)
        if (std::find(stale_.begin(), stale_.end(), key) == stale_.end()) stale_.push_back(key);
    refreshStaleInSight();
}

void TFormStudy::refreshStaleInSight()
{
    // Keys leave the stale list before any pane is updated, so an update that marks panes stale
    // again cannot disturb the loop. With events, ecg and report stale while the tables are shown,
    // only the ECG is refreshed and the other two wait.
    std::vector<std::string> inSight;
    std::erase_if(stale_, [&](const std::string& key) {
        // A key is kept only while its pane exists out of sight; one without a pane is dropped,
        // and the second loop skips it.
        if (pane(key) && !isViewVisible(key)) return false;
        inSight.push_back(key);
        return true;
    });
    for (const std::string& key : inSight)
        if (TFrameStudyView* view = pane(key)) view->updateView();
}

void TFormStudy::resultsChanged()
{
    Traced traced("resultsChanged");
    // Updated at once, in sight or not; new results do not go through the stale list.
    pane("arrhythmia")->updateView();
    emit studyResultsChanged();
}

void TFormStudy::splitterECGMoved()
{
    Traced traced("splitterECGMoved");
    // Remembered so that the next dockEcgPanel restores the height the user dragged to.
    ecgPanelHeight = panelECG->height();
}

void TFormStudy::ECGSelectBeat()
{
    Traced traced("ECGSelectBeat");
    const auto* ecg = offered<IEcgPane>(pane("ecg"));
    if (!ecg) return;
    // The beat data shows the picked beat, and the report is told of it as well.
    if (auto* data = offered<IDataPane>(pane("data"))) data->setBeat(ecg->selectedBeatId());
    if (auto* report = offered<IReportPane>(pane("report"))) report->setSelectedBeat(ecg->selectedBeatId());
}

void TFormStudy::ECGAddEvent()
{
    Traced traced("ECGAddEvent");
    pane("events")->updateView();
}

void TFormStudy::compressedECGSelectBeat()
{
    Traced traced("compressedECGSelectBeat");
    const auto* picked = offered<IBeatPickPane>(pane("compressedEcg"));
    if (auto* ecg = offered<IEcgPane>(pane("ecg")); ecg && picked) ecg->showBeat(picked->selectedBeatId());
}

void TFormStudy::classificationSelectBeat()
{
    Traced traced("classificationSelectBeat");
    const auto* picked = offered<IBeatPickPane>(pane("classification"));
    if (auto* ecg = offered<IEcgPane>(pane("ecg")); ecg && picked) ecg->showBeat(picked->selectedBeatId());
}

void TFormStudy::eventListSelectEvent()
{
    Traced traced("eventListSelectEvent");
    const auto* events = offered<IEventPane>(pane("events"));
    auto* ecg = offered<IEcgPane>(pane("ecg"));
    // The event list can be null, and the index may match no event, which the next test catches;
    // in both cases the ECG stays where it is.
    if (!events || !ecg || !study->getEventList()) return;
    const TErgoEvent* event = study->getEventList()->getEvent(events->selectedEventIndex());
    if (!event) return;
    // The middle of the event is centred and its full length highlighted: position 100 with
    // duration 8 centres 104 and marks 100 to 108.
    ecg->centerTime(event->getPosition() + event->getDuration() / 2, 0);
    ecg->setHighlight(event->getPosition(), event->getPosition() + event->getDuration());
}

void TFormStudy::arrhythmiaSelectEvent()
{
    Traced traced("arrhythmiaSelectEvent");
    const auto* arrhythmia = offered<IArrhythmiaPane>(pane("arrhythmia"));
    auto* ecg = offered<IEcgPane>(pane("ecg"));
    if (!arrhythmia || !ecg) return;
    ecg->showStretch(arrhythmia->episodeStart(), arrhythmia->episodeEnd());
    ecg->setHighlight(arrhythmia->episodeStart(), arrhythmia->episodeEnd());
}

void TFormStudy::showBeatAfter(double timeSec)
{
    const TRawFileBeatList* beats = study->getBeatList();
    auto* ecg = offered<IEcgPane>(pane("ecg"));
    // An empty list has no beat to fall back on, so the ECG keeps what it shows.
    if (!beats || !ecg || beats->getCount() == 0) return;
    // A miss leaves the last beat probed, the list's last one.
    TBeat beat;
    beats->findNextBeat(timeSec, beat);
    ecg->showBeat(beat.getId());
}

void TFormStudy::graphicSelectTime()
{
    Traced traced("graphicSelectTime");
    // A time picked in a graphic is centred in the ECG, while tableSelectTime passes showTime; the
    // rest of the work is shared.
    followPickedTime("graphics", &IEcgPane::centerTime);
}

void TFormStudy::tableSelectTime()
{
    Traced traced("tableSelectTime");
    followPickedTime("tables", &IEcgPane::showTime);
}

void TFormStudy::followPickedTime(const char* key, void (IEcgPane::*position)(double, double))
{
    const auto* picker = offered<ITimePickPane>(pane(key));
    auto* ecg = offered<IEcgPane>(pane("ecg"));
    if (!picker || !ecg) return;
    // Panes give the picked time in days and the ECG takes seconds: 0.25 becomes 21600.
    const double timeSec = displayformat::daysToSeconds(picker->selectedTime());
    (ecg->*position)(timeSec, 0);
    // Runs after the ECG is positioned, so the beat is shown last.
    showBeatAfter(timeSec);
}

void TFormStudy::tableStageEdit()
{
    Traced traced("tableStageEdit");
    // The graphics follow a stage edited in the tables at once, without waiting to be shown.
    pane("graphics")->updateView();
}

void TFormStudy::ECGDblClickBeat()
{
    Traced traced("ECGDblClickBeat");
    // Shown first, because showView may refresh a stale classification pane; the beat is then
    // selected in the refreshed pane.
    showView("classification");
    const auto* ecg = offered<IEcgPane>(pane("ecg"));
    if (auto* classification = offered<IClassificationPane>(pane("classification")); classification && ecg)
        classification->selectBeat(ecg->selectedBeatId());
}

void TFormStudy::ECGPacemakerChanged()
{
    Traced traced("ECGPacemakerChanged");
    pane("compressedEcg")->updateView();
}

void TFormStudy::closeEvent(QCloseEvent* event)
{
    Traced traced("FormClose");
    event->accept();
    // A second close event finds the study closed and the panes gone, so it is accepted with no
    // further work.
    if (closed_) return;
    // Each step is guarded, so whatever a pane throws the study is still written and closed.
    guarded("leave", [this] {
        // This step and the next need the conclusion pane, so both come before removePanes.
        if (auto* conclusion = offered<IConclusionPane>(pane("conclusion"))) conclusion->leave();
    });
    guarded("savePhrases", [this] {
        if (auto* conclusion = offered<IConclusionPane>(pane("conclusion"))) conclusion->savePhrases();
    });
    // Read before the panes go, since afterwards there is no view left to ask.
    const std::string shown = middlePaneKey();
    // The panes go while the study they show is still open.
    guarded("removePanes", [this] { removePanes(); });
    const int studyId = study->getId();
    // Preset to a failure text: close returns an empty string on success, and if it throws, this
    // text remains and the close counts as failed.
    std::string reason = translated("No se pudo cerrar el estudio.");
    guarded("closeStudy", [this, &reason] { reason = edits_->close(); });
    const bool written = reason.empty();
    if (!written) {
        Traza::instancia()->imprimir(0, "No se pudo guardar el estudio %d al cerrarlo: %s", studyId, reason.c_str());
        // A window that ends with the run skips this block, so the failure is only traced and the
        // window closes.
        if (!endsWithTheRun()) {
            // Still open with its edits, on the pane the user was on: space can be freed and the window closed again.
            event->ignore();
            guarded("buildPanes", [this, &shown] {
                buildPanes();
                // With no middle pane before, nothing is shown here, as buildPanes already leaves
                // the ECG over the whole window.
                if (!shown.empty()) showView(shown);
            });
            // The message comes after the rebuild, so the user reads it with the study back in the
            // window.
            notifier().showMessage(reason, MessageType::Error, MessageButtons::Ok);
            return;
        }
    }
    closed_ = true;
    if (written) Traza::instancia()->imprimir(0, "Estudio cerrado Id: %d", studyId);
}

void TFormStudy::removePanes()
{
    for (auto& [key, view] : views) {
        delete view;
        // The key stays in the map until clear, so pane() gives null for a deleted pane while the
        // remaining ones are being destroyed.
        view = nullptr;
    }
    views.clear();
    listener.reset();
}
