#pragma once
// The per-stage tables pane of a study: a summary of the test's predicted and
// maximal values and three tables behind page buttons (the stages with their
// loads and readings, the ST level and the ST slope per lead). A row picks its
// stage's start time; "Editar etapa" opens the stage summary editor and writes
// the correction into the study and saves it. The live session window shows
// the same pane while the test runs, with the readings' comments.

#include <QStringList>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "study/StageRows.h"
#include "ui/dialogs/WorkingUnits.h"
#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TErgoProtocol;
class TFormSummaryEdit;

class TFrameTableView : public TFrameStudyView, public ITimePickPane, public ITablePane {
    Q_OBJECT

public:
    // The protocol is read only for its type (the columns); everything else
    // comes from the study's protocol copy. Without an editor "Editar etapa" does nothing.
    TFrameTableView(QWidget* owner, const TErgoProtocol& protocol, TErgoStudy* study,
                    TFormSummaryEdit* summaryEdit = nullptr);

    double selectedTime() const override { return selectedTime_; }
    // A live test offers no stage editing: its stages are still being recorded.
    void setLiveSession(bool live) override;
    bool isLiveSession() const { return liveSession_; }
    // updateView, then the stages page.
    void refresh() override;
    void updateView() override;

    // Where a live test sends the outcome of every save of an edit (the failure's reason when it failed), so the
    // operator hears of it as of the test's other writes; without one a failure is shown here.
    using SaveOutcome = std::function<void(bool saved, const std::string& failure)>;
    void setSaveOutcome(SaveOutcome outcome) { saveOutcome_ = std::move(outcome); }

    void addComment(const QString& text) { comments_.append(text); }
    const QStringList& comments() const { return comments_; }

    QWidget* pnEdit;
    QPushButton* Button1;
    QAction* ActionEdit;
    QLabel* lbPredictedBPM;
    QLabel* lbMaxBPM;
    QLabel* lbMaxSysBP;
    QLabel* lbMaxDiaBP;
    QLabel* lbMaxMETS;
    QLabel* lbMaxDP;
    QLabel* lbMaxVO2;
    QToolButton* btGeneral;
    QToolButton* btSTSlope;
    QToolButton* btSTLevel;
    QTreeWidget* lvGeneral;
    QTreeWidget* lvSTLevel;
    QTreeWidget* lvSTSlope;

protected:
    void writeCommandsChanged() override;

private:
    enum Page { general, stLevel, stSlope, pageCount };

    void btGeneralClick() { showPage(general); }
    void btSTLevelClick() { showPage(stLevel); }
    void btSTSlopeClick() { showPage(stSlope); }
    void showPage(int page);
    void buildColumns(int protocolType);
    void updateSummary();
    void fillGeneral();
    void fillST(int page);
    void colourRow(QTreeWidgetItem* item, int stage) const;
    void lvGeneralSelectItem(int page);
    void ActionEditExecute();
    void loadEditor(const StageRow& row);
    void storeEdit(const StageRow& row);
    void saveStudy();

    QTreeWidget* list(int page) const;

    TFormSummaryEdit* summaryEdit_;
    WorkingUnits units_;
    int protocolType_;
    std::vector<int> leads_;
    std::array<std::vector<StageRow>, pageCount> rows_;
    int page_ = general;
    double selectedTime_ = 0;
    QStringList comments_;
    bool liveSession_ = false;
    SaveOutcome saveOutcome_;
};
