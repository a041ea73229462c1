#pragma once
// The window in which one open study is reviewed: eleven panes by view key in
// three panels (the ECG at the bottom or over the whole window, the beat data
// at the right, one of the other nine in the middle), the routing of one
// pane's pick to the others, the panes' refresh after beat edits and new
// results, and the study closed through the database when the window closes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "study/StudyEditsObserver.h"

#include "ui/review/ReviewWindow.h"

class QSplitter;
class IEcgPane;
class PaneFactory;
class TFrameStudyView;

class TFormStudy : public ReviewWindow {
    Q_OBJECT

public:
    // The study is open in the database; the window makes the study's
    // edits, hands them to its panes, and closes the study through them when
    // it closes. A study whose edits cannot all be written then is told to
    // the user with the reason, and the window stays open with it (with new
    // panes, the one the user was on in sight), so the user can free space
    // and close again; a window that ends with the run traces the failure and
    // closes. The pane factory outlives the window. A pane shows what an edit
    // changed when it is next shown; only the panes in sight refresh at once.
    TFormStudy(QWidget* owner, TErgoStudy* study, const PaneFactory& panes);
    explicit TFormStudy(QWidget* owner) = delete;
    ~TFormStudy() override;

    bool isViewVisible(const std::string& key) const override;
    void showView(const std::string& key) override;
    void hideView(const std::string& key) override;
    void updateView(const std::string& key) override;
    void doCommand(const std::string& command) override;
    TErgoStudy* getStudy() const override { return study; }
    StudyEdits& getEdits() const override { return *edits_; }
    // None for a key the window has no pane for.
    TFrameStudyView* getView(const std::string& key);

    QWidget* panelView;
    QWidget* panelData;
    QWidget* panelECG;
    QSplitter* splitterData;  // the beat data at the right of the rest
    QSplitter* splitterECG;   // the ECG below the middle pane
    int ecgPanelHeight = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class TErgoStudyEventListener;
    class EditsListener;
    void editsChanged(StudyAspect aspect);
    // The panes of the keys show their study anew when next in sight.
    void markStale(std::initializer_list<const char*> keys);
    void refreshStaleInSight();
    void buildPanes();
    void removePanes();
    void FormCreate();
    void createPane(const std::string& key, QWidget* panel, bool visible);
    TFrameStudyView* pane(const std::string& key) const;
    // The key of the pane shown in the middle panel; empty while the ECG fills the window.
    std::string middlePaneKey() const;
    void fillEcgPanel();
    void dockEcgPanel();
    void rebuildEventCheckBoxes();
    void enableWriteCommands();
    void beatsChanged();
    void resultsChanged();
    void splitterECGMoved();
    void ECGSelectBeat();
    void ECGAddEvent();
    void compressedECGSelectBeat();
    void classificationSelectBeat();
    void eventListSelectEvent();
    void arrhythmiaSelectEvent();
    void graphicSelectTime();
    void tableSelectTime();
    void tableStageEdit();
    void ECGDblClickBeat();
    void ECGPacemakerChanged();
    // The ECG placed at the time the pane picked, then the first beat after it shown.
    void followPickedTime(const char* key, void (IEcgPane::*position)(double, double));
    void showBeatAfter(double timeSec);

    const PaneFactory& panes_;
    TErgoStudy* study;
    std::unique_ptr<TErgoStudyEventListener> listener;
    std::unique_ptr<StudyEdits> edits_;
    std::unique_ptr<EditsListener> editsListener_;
    std::vector<std::string> stale_;  // in the order they went stale
    std::map<std::string, TFrameStudyView*> views;
    bool closed_ = false;
};
