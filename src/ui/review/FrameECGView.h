#pragma once
// The ECG pane: the study's recording as a scrollable paper strip through the
// off-line display filter, its leads, amplitude and speed chosen by the user,
// a jump to a time, steps from stage to stage and an event over the shown
// stretch. Its popup corrects beats (false, recovered, relabelled alone or
// with their class), each correction saved at once. The side panel shows the
// stage values and heart rate at the selected beat, or the electrical axis of
// a resting ECG.

#include <QMenu>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Gauge;
class StudyEdits;
class StoredClearedLeads;
class TClippingAdapter;
class TECGFilter;
class TFormEventEditor;
class TLinearEcgDisplay;
class TPacemakerAdapter;

class TFrameECGView : public TFrameStudyView, public IEcgPane {
    Q_OBJECT

public:
    static constexpr int leadCount = 13;

    TFrameECGView(QWidget* owner, TErgoStudy* study, TFormEventEditor* eventEditor);
    ~TFrameECGView() override;

    // The pacemaker marks follow the study; the strip is redrawn.
    void updateView() override;

    int selectedBeatId() const override { return selectedBeatId_; }
    void showBeat(int beatId) override;
    void centerTime(double timeSec, double spanSec) override;
    void showTime(double timeSec, double spanSec) override;
    void showStretch(double fromSec, double toSec) override;
    double stripStartTime() const override;
    double stripEndTime() const override;
    void setHighlight(double fromSec, double toSec) override;
    double amplitude() const override;

    // The channel of each lead I, II, III, aVR, aVL, aVF, V1..V6, CM5; -1 when the signal has none.
    std::array<int, leadCount> leadChannels{};
    const std::string speedUnits;
    const std::string inclineUnits;
    const std::string workloadUnits;
    const bool showCM5;

    QToolButton* btChannels;
    QFrame* panelLeads;
    QComboBox* cbChannels;
    std::array<QCheckBox*, leadCount> leadChecks{};
    QLineEdit* edJumpToTime;
    QPushButton* btJumpToTime;
    QComboBox* cbScale;
    QComboBox* cbTimeScale;
    QToolButton* sbAnnotations;
    QToolButton* checkFilterLineNotch;
    QToolButton* checkFilterLowPass;
    QToolButton* checkFilterBaseline;
    QToolButton* sbStageInfo;
    QToolButton* sbCalibrators;
    QPushButton* btPreviousStage;
    QPushButton* btNextStage;
    QPushButton* Button1;
    QToolButton* checkPacemaker;
    TLinearEcgDisplay* ecgDisplay;
    QFrame* panelWaitMessage;
    QFrame* panelStageInfo;
    QLabel* lbSpeed;
    QLabel* lbIncline;
    QLabel* lbWorkload;
    QLabel* lbBPM;
    QLabel* lbMaxBPM;
    QLabel* lbSubMaxBPM;
    Gauge* gaugeMaxBPM;
    Gauge* gaugeSubMaxBPM;
    QLineEdit* edHeartAxis;
    QPushButton* btSaveElec;
    QMenu* PopupMenu1;
    QMenu* miReclassifyClass;
    QMenu* miReclassifyBeat;
    QAction* ActionDeleteBeat;
    QAction* ActionUndeleteBeat;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void writeCommandsChanged() override;

private:
    void buildToolBar();
    void buildLeadPanel();
    void buildStageInfo();
    void buildPopup();
    void setFilterHints();
    void applyColours();
    void findLeads();
    void hideStageControls();
    void applyFilters();
    void cbChannelsChange();
    void updateLeadChecks();
    void btChannelsClick();
    void checkLeadClick(int lead);
    void cbScaleChange();
    void cbTimeScaleChange();
    void btJumpToTimeClick();
    void stepStage(int direction);
    void ecgDisplaySelectBeat();
    void ecgDisplayDblClick();
    void ecgDisplayScrollChange();
    void updateStageInfo();
    void Button1Click();
    void PopupMenu1Popup();
    void miReclassifyClassClick(const QString& label);
    void miReclassifyBeatClick(const QString& label);
    void ActionDeleteBeatExecute();
    void ActionUndeleteBeatExecute();
    void checkPacemakerClick();
    void edHeartAxisChange();
    void btSaveElecClick();
    void centreWaitMessage();
    bool pacemakerFactorStated() const;
    // The display's selected beat, its validity and class: false when the list does not hold it.
    bool selectedBeat(bool& valid, int& classId) const;
    void edit(const std::function<std::string(StudyEdits&)>& change);
    std::function<void()> command(const char* name, void (TFrameECGView::*handler)());

    TFormEventEditor* eventEditor_;
    std::unique_ptr<TECGFilter> filter_;
    std::unique_ptr<TPacemakerAdapter> pacemaker_;
    std::unique_ptr<TClippingAdapter> clipping_;
    std::unique_ptr<StoredClearedLeads> clearedLeads_;  // read from the stored, unfiltered signal
    QWidget* stageValuesBlock_;
    QWidget* heartRateBlock_;
    QWidget* axisBlock_;
    QWidget* emptyBlock_;
    // The stage steps and "Evento...", with their separators.
    QWidget* stageControls_;
    int selectedBeatId_ = 0;
};
