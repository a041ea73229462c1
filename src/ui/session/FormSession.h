#pragma once
// The window in which the operator runs one exercise test. From the moment
// it is built it monitors: a stress-test manager without beat detection
// feeds the two sweep monitors, the strip shows the study's signal, the
// trend graphics and the heart-rate panel show the study's results. The
// creator maximises it, shows it modally and deletes it after it closes,
// before it tears the acquisition chain down.
//
// The test itself (the manager, its listener, the strip filter, the
// displays' adapters over the manager and the study, the stage and reading
// rules, the close sequence) is the session controller's; the window shows
// it and asks the operator. Before the controller goes, every display lets
// go of what it points into. The source and the study stay the creator's;
// the study stays open.
//
// "Iniciar" replaces the monitoring manager by the test's, which detects the
// beats and, from the first beat with a rate, records the protocol; the
// stage commands, the readings, the events and the close then act on it.
// Every close (the buttons, Esc, the title bar, the protocol's end) runs one
// close sequence, which asks before it ends a protocol being recorded. A
// failure while it is built releases what was built the same way and reaches
// the creator unchanged. Main thread only.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "devices/controllers/MachineWorker.h"
#include "displays/ClearedLeads.h"
#include "session/ErgoManagerObserver.h"
#include "session/ErrorReport.h"
#include "session/StudyWriteReport.h"
#include "study/ErgoProtocol.h"
#include "study/StudyEdits.h"
#include "ui/session/SessionController.h"
#include "ui/session/SessionWindows.h"

class Gauge;
class HeartRateChart;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class TErgoProtocolStage;
class QCloseEvent;
class Source;
class TErgoStudy;
class TFrameConclusionView;
class TFrameSetBloodPressure;
class TFrameTableView;
class TLinearEcgDisplay;
class SessionAveragesPanel;
class SessionMonitorsPanel;
class SessionTrendsPanel;
class WindowKeys;

class TFormSession : public QDialog, private IErrorReport, private SessionController::View {
    Q_OBJECT

public:
    // Forwards the manager's notifications to the window.
    class TErgoEventListener final : public IErgoManagerObserver {
    public:
        explicit TErgoEventListener(TFormSession* window) : window_(window) {}

        void newData() override;
        void newBeat(const TBeat& beat) override;
        void protocolStart() override;
        void stageChange() override;
        void protocolEnd() override;
        void errorMessage(const char* text) override;

    private:
        TFormSession* window_;
    };

    // The protocol is copied and the machine kept for the test's manager; the rest is not owned. Throws the typed
    // Exception of whatever refused to be built (the manager's texts for a
    // source, study or protocol it cannot record).
    TFormSession(QWidget* parent, Source* source, TErgoStudy* study, const TErgoProtocol& protocol,
                 std::unique_ptr<MachineWorker> machine, const SessionWindows& windows);
    // A window without its source, study and protocol cannot exist.
    explicit TFormSession(QWidget* parent) = delete;
    ~TFormSession() override;

    // The manager's notifications (TErgoEventListener).
    void newData();
    void newBeat(const TBeat& beat);
    void protocolStart();
    void stageChange();
    void protocolEnd();
    void errorMessage(const char* text) override;

    // The operator's display choices from the user's registry, and back. The load applies the
    // switches' states without running their handlers; a save that fails is reported, never thrown.
    void loadSettings();
    void saveSettings();
    void placeHeartRateMarks();
    void showHeartRate(int bpm);
    void showBloodPressureFrame();
    // Asks the event editor about a span (day fractions from the recording's start) while recording; stores
    // the event ("Guardar", "Ambas") and prints the span (action "Imprimir", "Ambas") as the operator chose.
    void markEvent(const std::string& description, double from, double to, bool showInReport, int action);
    // Ends a test being recorded without a question and without the pane, then closes: a termination request.
    void terminateTest();

    TErgoManager* getManager() const { return &controller_->manager(); }
    TFrameTableView* getTableView() const { return tableView; }
    TFrameConclusionView* getConclusionView() const { return conclusionView; }
    int getPredictedMaxBPM() const { return predictedMaxBPM; }
    int getPredictedSubMaxBPM() const { return predictedSubMaxBPM; }
    bool getShowCM5() const { return showCM5; }
    const std::string& getSpeedUnits() const { return controller_->speedUnits(); }
    const std::string& getInclineUnits() const { return controller_->inclineUnits(); }
    const std::string& getWorkloadUnits() const { return controller_->workloadUnits(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    QFrame* buildTopPanel();
    QFrame* buildStripPanel();
    QFrame* buildTablesPanel();
    void connectHandlers();
    void construct(const TErgoProtocol& givenProtocol);
    void applyColours();
    void fillLeadLists();
    void showProtocolLabels();
    void showHeartRateTargets();
    void showStripChannel(int channel);
    void release();

    // The controller's view.
    void releaseManager() override;
    void showManager() override;
    bool readingEntryOpen() const override;
    void openReadingEntry() override;
    void holdReadingEntryForEnd() override;
    void cancelReadingEntry() override;
    void addReadingComment(const std::string& comment) override;
    void testEnded() override;
    void closeStarts() override;
    bool confirmEnd() override;
    void closeLater() override;

    // The live test.
    TErgoManager& manager() const { return controller_->manager(); }
    void btStartClick();
    void stageCommand(bool recovery);
    void btEndClick();
    void bbPressureClick();
    void sbSpeedClick();
    void btCommentUpdateClick();
    // True when the key was one of the window's commands.
    bool keyCommand(const QKeyEvent& key);
    void connectTestHandlers();
    void countStage(int phase);
    void showStage(const TErgoProtocolStage& stage);
    void showStageComment(const TErgoProtocolStage& stage);
    QString stageLabel(int phase) const;
    QString endedStageLabel() const;
    void autoPrintStrip();
    void printStrip(double start, const std::string& description);
    // True when the window may close.
    bool formClose();

    // Handlers.
    void comboEcgDisplayChannelChange();
    void sbTablesClick();
    void sbStripClick();
    void Barras1Click(QAction* clicked);
    void sbDerivationClick();
    void Button1Click();
    // The strip's marks follow the monitors', and the study keeps the choice.
    void pacemakerSwitched(bool shown);
    void FormCreate();
    void FormShow();
    void placeBloodPressureFrame();

    // The form's controls, named as the form names them (tests find them by name).
    QFrame* Panel8 = nullptr;
    QFrame* panelCommand = nullptr;
    QPushButton* btStart = nullptr;
    QPushButton* btNextStage = nullptr;
    QPushButton* btEnd = nullptr;
    QPushButton* btRecovery = nullptr;
    QFrame* pnErgo = nullptr;
    QLabel* lbProtocol = nullptr;
    QLabel* lbStage = nullptr;
    QLabel* lbSpeedName = nullptr;
    QLabel* lbSpeed = nullptr;
    QLabel* lbInclineName = nullptr;
    QLabel* lbIncline = nullptr;
    QLabel* lbWorkloadName = nullptr;
    QLabel* lbWorkload = nullptr;
    QFrame* panelCronometer = nullptr;
    QLabel* lbProtocolTimer = nullptr;
    QLabel* lbStageTimer = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* lbStageDuration = nullptr;
    Gauge* gaugeStageProgress = nullptr;
    QFrame* pnPressure = nullptr;
    QPlainTextEdit* memoComment = nullptr;
    QPushButton* btCommentUpdate = nullptr;
    QFrame* panelFC = nullptr;
    QLabel* lbBPM = nullptr;
    QStackedWidget* pcFC = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    HeartRateChart* Chart1 = nullptr;
    QLabel* lbSubMaxBPM = nullptr;
    QLabel* lbMaxBPM = nullptr;
    Gauge* gaugeMaxBPM = nullptr;
    Gauge* gaugeSubMaxBPM = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Barras1 = nullptr;
    QAction* Progreso1 = nullptr;

    SessionMonitorsPanel* monitors_ = nullptr;  // "panelMonitor": the toolbar and the two sweep monitors

    QSplitter* splitter = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel1 = nullptr;
    TLinearEcgDisplay* ecgDisplay0 = nullptr;
    QComboBox* comboEcgDisplayChannel = nullptr;
    QFrame* Panel5 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    SessionTrendsPanel* tabSheetTrends = nullptr;
    QWidget* tabSheetTables = nullptr;
    SessionAveragesPanel* averages_ = nullptr;  // the pages "Latidos promediados" and "Cursores"
    QWidget* tabSheetConclusion = nullptr;
    TFrameSetBloodPressure* FrameSetBloodPressure1 = nullptr;

    // The window's own fields, in the order the window's behaviour describes them.
    bool showCM5 = false;
    bool protocolStarted = false;
    int predictedMaxBPM = 0;
    int predictedSubMaxBPM = 0;
    Source* source = nullptr;
    TErgoStudy* study = nullptr;
    // The conclusion and the stage readings edited during the test go through it, as in the review.
    std::unique_ptr<StudyEdits> edits_;
    TErgoProtocol protocol;
    // Until the controller takes it.
    std::unique_ptr<MachineWorker> machine;
    TErgoEventListener listener_{this};
    std::unique_ptr<SessionController> controller_;
    int restStageCount = 0;
    int exerciseStageCount = 0;
    int recoveryStageCount = 0;
    TFrameTableView* tableView = nullptr;
    TFrameConclusionView* conclusionView = nullptr;
    // A lead recorded flat is labelled so on the strip where stored flat (the monitors label it while cleared).
    std::unique_ptr<StoredClearedLeads> storedClearedLeads_;

    const SessionWindows windows_;
    // The saves of the stage table's edits, told as the test's other writes to its study.
    WriteFailureRun tableSaveFailures_;
    StudyWriteReport tableSaves_{*this, tableSaveFailures_};
    std::unique_ptr<WindowKeys> keys_;
};
