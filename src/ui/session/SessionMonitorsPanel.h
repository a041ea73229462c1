#pragma once
// The live window's monitors: the toolbar over them and the two sweep
// monitors of the present manager's filtered signal. The panel builds its
// controls and handles what acts on the monitors: the screen layout and the
// acquisition templates (with the leads they clear), the display filters,
// the gain and sweep speed, the zoom, the averaged strips, the pacemaker
// marks, the baseline restore and its electrode-off sign. A lead the manager
// clears is labelled so on the monitors while it is cleared.
//
// What a switch of the toolbar does outside the monitors (the strip's scale
// and filter, the strip and tables panels, a print, the belt's pause, the
// leads' picture, the study's pacemaker factor) is told by a signal for the
// window to do; the states of the switches the window acts on are read
// through the functions below. The operator's display choices are kept from
// one test to the next in the user's registry, the window's strip lead among
// them. The window lays the panel out and shows it each manager it runs (and
// none before that manager goes). Main thread only.

#include <QFrame>
#include <memory>
#include <string_view>

#include "displays/ColorTable.h"

class LiveClearedLeads;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class TClippingAdapterMonitor;
class TErgoManager;
class TErgoResultSet;
class TPacemakerAdapterMonitor;
class TSignalMonitorDisplay;

class SessionMonitorsPanel : public QFrame {
    Q_OBJECT

public:
    struct Filters {
        bool lineNotch = false;
        bool lowPass = false;
        bool baseline = false;
    };

    explicit SessionMonitorsPanel(QWidget* parent);
    ~SessionMonitorsPanel() override;

    // Once the window's texts are translated: the filters' tips name the filters of the protocol's type, the
    // scales show their units, the pacemaker switch shows the study's factor (its handler not run) and both
    // monitors sweep 5 s. CM5 is offered on the monitors only when shown.
    void setUp(int protocolType, bool showCM5, bool pacemakerMarks);
    // The manager whose filtered signal the monitors sweep, with its adapters; null for each: none, before the
    // manager is replaced. Neither is owned.
    void showManager(TErgoManager* manager, TPacemakerAdapterMonitor* pulses, TClippingAdapterMonitor* clipping);
    // The test's averaged beats beside the sweeps, once the test's manager runs.
    void showTestAverages();
    // Shows or hides the averaged strips beside the sweeps.
    void switchAveragedStrips();
    void setColorCode(std::string_view name, TColor colour);
    // The acquisition templates of the database as the items of tb3C's menu.
    void loadTemplates();

    // The operator's display choices from the user's registry: the monitors' and the toolbar's are applied
    // without running their handlers; the strip's lead is returned as stored (the window checks its range),
    // defaultStripLead when none is. A section that cannot be read is traced and the defaults kept.
    int loadSettings(int defaultStripLead);
    // Stores the choices with the strip's lead; a save that fails is reported, never thrown.
    void saveSettings(int stripLead) const;

    // The manager's display filter from the switches; the sweeps start again (with a wait message) from the
    // filtered signal's first sample. filtersApplied tells the strip.
    void applyFilters();
    void layoutMonitors();
    // After every block: the electrode-off sign and both sweeps.
    void newData();
    // The last ST level of every lead, written in the averaged strips while they are shown.
    void showStLevels(TErgoResultSet& results);
    // The print, the end-of-stage beep and the belt's pause work only while a protocol is recorded.
    void setRecordingControlsEnabled(bool enabled);
    void showSimulationWarning();
    // The keys are the window's again: the first monitor takes the focus.
    void focusMonitor();
    // Where the sweeps begin, in the panel's coordinates.
    int monitorsTop() const;

    Filters filters() const;
    bool autoStep() const;
    bool beatBeep() const;
    bool stripShown() const;
    bool tablesShown() const;
    bool beltPaused() const;
    // The first monitor's span, seconds.
    double viewTime() const;

signals:
    void filtersApplied();
    // The strip follows the monitors' scales: 10 / (mm per mV), 25 / (mm per second).
    void heightUnitChanged(double unit);
    void widthUnitChanged(double unit);
    void stripClicked();
    void tablesClicked();
    void printClicked();
    void beltPauseClicked();
    void leadsPictureClicked();
    // After the monitors' marks: the strip's follow, and the study keeps the choice.
    void pacemakerSwitched(bool shown);
    // A double click on a monitor: an event over its span.
    void markEvent(TSignalMonitorDisplay* monitor);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolBar();
    void buildMonitors();
    void connectHandlers();
    void filterClick(QToolButton* button, const char* line);
    void cbScaleChange();
    void cbTimeScaleChange();
    void zoom(double factor);
    void tb3CClick();
    void miIIClick(int index);
    void checkPacemakerClick();
    void tbBaselineRestoreClick();
    void setBaselineIcon(bool electrodeOff);

    TErgoManager* manager_ = nullptr;
    TPacemakerAdapterMonitor* pulses_ = nullptr;
    int protocolType_ = 0;
    bool showCM5_ = false;
    bool electrodeOffIcon_ = false;
    std::unique_ptr<LiveClearedLeads> clearedLeads_;

    // The controls, named as the form names them (tests find them by name).
    QFrame* sToolBar1 = nullptr;
    QToolButton* tb3C = nullptr;
    QMenu* ppTemplates = nullptr;
    QToolButton* checkFilterLineNotch = nullptr;
    QToolButton* checkFilterLowPass = nullptr;
    QToolButton* checkFilterBaseline = nullptr;
    QToolButton* tbBaselineRestore = nullptr;
    QToolButton* checkAutoStep = nullptr;
    QToolButton* btZoomIn = nullptr;
    QToolButton* btZoomOut = nullptr;
    QComboBox* cbScale = nullptr;
    QLabel* lbHeight = nullptr;
    QComboBox* cbTimeScale = nullptr;
    QLabel* lbWidth = nullptr;
    QToolButton* sbStrip = nullptr;
    QToolButton* sbTables = nullptr;
    QToolButton* tbPrint = nullptr;
    QToolButton* checkPacemaker = nullptr;
    QToolButton* sbSnd = nullptr;
    QToolButton* sbSndEnd = nullptr;
    QToolButton* sbSpeed = nullptr;
    QToolButton* sbDerivation = nullptr;
    QLabel* sLabel1 = nullptr;
    TSignalMonitorDisplay* ecgDisplay1 = nullptr;
    TSignalMonitorDisplay* ecgDisplay2 = nullptr;
    QLabel* panelSimulationWarning = nullptr;
    QLabel* panelWaitMessage = nullptr;
};
